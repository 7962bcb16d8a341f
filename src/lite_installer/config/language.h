// The installer's 16 interface languages: Windows language identifiers and their codes.
#ifndef LITE_INSTALLER_CONFIG_LANGUAGE_H_
#define LITE_INSTALLER_CONFIG_LANGUAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace lite_installer {

constexpr uint16_t kEnglishLanguageId = 1033;

// The code of a language identifier from the table; "en" for any other identifier.
std::string LanguageIdToCode(uint16_t language_id);

// The identifier of a code from the table (exact, case-sensitive); 1033 for any other code.
uint16_t LanguageCodeToLangId(std::string_view code);

// The code of the user's default interface language ("en" when it is not one of ours).
std::string GetUserInterfaceLanguageCode();

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_LANGUAGE_H_
