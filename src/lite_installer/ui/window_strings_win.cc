#include "lite_installer/ui/window_strings_win.h"

#include "lite_installer/system_helpers_win.h"

namespace lite_installer {

std::wstring WindowString(WORD language, UINT id) {
  std::wstring text = LoadLocalizedString(nullptr, language, id);
  if (text.empty() && language != kEnglishLanguageId) text = LoadLocalizedString(nullptr, kEnglishLanguageId, id);
  return text;
}

}  // namespace lite_installer
