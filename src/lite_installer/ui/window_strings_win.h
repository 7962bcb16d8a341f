// The window's texts from this program's string tables: in the brand's language, and in English
// where that language's table lacks one, so that no button is ever left without its text.
#ifndef LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_
#define LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_

#include <windows.h>

#include <string>

#include "lite_installer/config/language.h"

namespace lite_installer {

std::wstring WindowString(WORD language, UINT id);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_
