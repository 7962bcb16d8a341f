/*
 * Two linear lookups over one table translate language identifiers and codes in either direction,
 * and anything missing from the table maps to English both ways.
 */
#include "lite_installer/config/language.h"

namespace lite_installer {

namespace {

struct Language {
  uint16_t id;
  const char* code;
};

// Each identifier and each code appears once, so the two lookups invert each other.
constexpr Language kLanguages[] = {
    {1028, "zh-TW"}, {1029, "cs"},    {1031, "de"},    {1033, "en"}, {1036, "fr"}, {1040, "it"},
    {1041, "ja"},    {1046, "pt-BR"}, {1049, "ru"},    {1055, "tr"}, {1058, "uk"}, {1087, "kk"},
    {1091, "uz"},    {2052, "zh-CN"}, {2070, "pt-PT"}, {3082, "es"},
};

}  // namespace

std::string LanguageIdToCode(uint16_t language_id) {
  for (const Language& language : kLanguages) {
    if (language.id == language_id) return language.code;
  }
  return "en";
}

uint16_t LanguageCodeToLangId(std::string_view code) {
  for (const Language& language : kLanguages) {
    if (code == language.code) return language.id;
  }
  return kEnglishLanguageId;
}

}  // namespace lite_installer
