/*
 * Parses and formats test ids: Parse splits on slashes, trims blanks and drops empty pieces, and
 * ToString and FormatTestIds write ids back with the separator the caller chooses.
 */
#include "lite_installer/config/test_id.h"

namespace lite_installer {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<TestId> TestId::Parse(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // "<=" lets a text ending in '/', or an empty one, still yield its last piece. Then start passes
  // the size and the loop ends. "/45//" gives only "45", and "1/2/3" gives three pieces and is
  // rejected.
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = Trim(text.substr(start, slash - start));
    if (!part.empty()) parts.push_back(part);
    start = slash + 1;
  }
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  TestId parsed{std::string(parts[0]), std::string()};
  // "45/-1" parses with an empty value and formats back as "45".
  if (parts.size() == 2 && parts[1] != "-1") parsed.value = std::string(parts[1]);
  return parsed;
}

std::string TestId::ToString() const { return value.empty() ? id : id + "/" + value; }

std::string FormatTestIds(const std::vector<TestId>& ids, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) {
    // The separator goes only between ids, so an empty vector gives an empty string.
    if (i > 0) text += separator;
    text += ids[i].ToString();
  }
  return text;
}

}  // namespace lite_installer
