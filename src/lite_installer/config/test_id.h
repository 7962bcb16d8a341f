// A forced experiment: an id with an optional value ("123", "45/2").
#ifndef LITE_INSTALLER_CONFIG_TEST_ID_H_
#define LITE_INSTALLER_CONFIG_TEST_ID_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lite_installer {

struct TestId {
  std::string id;
  std::string value;

  // "id" or "id/value" with blanks around the parts trimmed and empty parts dropped; a value of
  // exactly "-1" means none. Anything without parts or with more than two gives nothing.
  static std::optional<TestId> Parse(std::string_view text);
  // "id/value", or "id" alone when the value is empty.
  std::string ToString() const;

  bool operator==(const TestId& other) const { return id == other.id && value == other.value; }
};

std::string FormatTestIds(const std::vector<TestId>& ids, std::string_view separator);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_TEST_ID_H_
