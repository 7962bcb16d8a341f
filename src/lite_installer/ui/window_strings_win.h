// The window's texts from this program's string tables: in the brand's language, and in English
// where that language's table lacks one, so that no button is ever left without its text.
#ifndef LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_
#define LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_

#include <windows.h>

#include <string>

namespace lite_installer {

inline constexpr WORD kEnglishLanguageId = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::wstring WindowString(WORD language, UINT id);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_WINDOW_STRINGS_WIN_H_
