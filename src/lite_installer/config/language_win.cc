/*
 * Maps the user's default UI language to a table code.
 */
#include <windows.h>

#include "lite_installer/config/language.h"

namespace lite_installer {

std::string GetUserInterfaceLanguageCode() { return LanguageIdToCode(::GetUserDefaultUILanguage()); }

}  // namespace lite_installer
