/*
 * Tests the installer's registry helpers under HKEY_CURRENT_USER: storing, reading and removing
 * string values under a key path, and the Browser* variants bound to the browser's key in the
 * 32-bit view. The tests expect each call to write one INFO line that names the operation, the
 * full location and, for stores and reads, the value in UTF-8. The fixture captures those lines
 * and compares them word for word. Reads accept only REG_SZ values and stop at the first null.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "installer/util/install_paths.h"
#include "installer/util/registry_util_win.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace installer {
namespace {

// Every test works under a key of its own, deleted at the end.
class RegistryUtilTest : public testing::Test {
 protected:
  // A unique subkey keeps repeated runs from sharing state; RegDeleteKeyW removes only a key
  // without subkeys, so the tests leave none behind.
  RegistryUtilTest() : key_path_(L"Software\\KorvelTests\\" + test::UniqueName(L"registry_")) {}
  ~RegistryUtilTest() override { ::RegDeleteKeyW(HKEY_CURRENT_USER, key_path_.c_str()); }

  // Gives the suffix the log lines end with: a leading space, the root name, the key path and the
  // value name, joined by backslashes in UTF-8.
  std::string Location(const std::wstring& name) const {
    return " HKEY_CURRENT_USER\\" + base::WideToUtf8(key_path_) + "\\" + base::WideToUtf8(name);
  }

  const std::wstring key_path_;
  test::ScopedLogCapture log_;
};

TEST_F(RegistryUtilTest, StoresReadsAndRemovesWithOneLineEach) {
  // The é shows the UTF-8 conversion in the log, where it appears as the bytes C3 A9.
  const std::wstring value = L"ru-RU \u00e9";
  EXPECT_TRUE(StoreValueInRegistry(key_path_, L"lang", value));
  std::wstring read;
  EXPECT_TRUE(ReadValueFromRegistry(key_path_, L"lang", &read));
  EXPECT_EQ(read, value);
  EXPECT_TRUE(RemoveValueFromRegistry(key_path_, L"lang"));
  // The output is filled beforehand to show that a failed read leaves it unchanged.
  read = L"untouched";
  EXPECT_FALSE(ReadValueFromRegistry(key_path_, L"lang", &read));
  EXPECT_EQ(read, L"untouched");
  // A second remove finds nothing, returns false and logs "No value to remove".
  EXPECT_FALSE(RemoveValueFromRegistry(key_path_, L"lang"));

  const std::vector<std::string> expected = {
      "Stored" + Location(L"lang") + " = ru-RU \xc3\xa9",
      "Read" + Location(L"lang") + " which is \"ru-RU \xc3\xa9\"",
      "Removed" + Location(L"lang"),
      "No value to read:" + Location(L"lang"),
      "No value to remove:" + Location(L"lang"),
  };
  EXPECT_EQ(log_.messages(), expected);
  const char* functions[] = {"installer::StoreValueInRegistry", "installer::ReadValueFromRegistry",
                             "installer::RemoveValueFromRegistry", "installer::ReadValueFromRegistry",
                             "installer::RemoveValueFromRegistry"};
  // Checks the function name and severity of each line, in the order the calls were made.
  ASSERT_EQ(log_.lines().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(log_.lines()[i].function, functions[i]);
    EXPECT_EQ(log_.lines()[i].severity, base::LOG_INFO);
  }
}

// A read of a missing key fails without creating it, but a remove leaves the key in place even
// though it finds no value.
TEST_F(RegistryUtilTest, MissingKeyFailsToReadButIsCreatedByRemove) {
  std::wstring read;
  EXPECT_FALSE(ReadValueFromRegistry(key_path_, L"brand", &read));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, key_path_));
  EXPECT_FALSE(RemoveValueFromRegistry(key_path_, L"brand"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, key_path_));
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{"Failed to read" + Location(L"brand"),
                                                       "No value to remove:" + Location(L"brand")}));
}

TEST_F(RegistryUtilTest, ReadsOnlyStrings) {
  const wchar_t unterminated[] = {L'a', L'b', L'c'};
  const wchar_t embedded_zero[] = {L'a', L'\0', L'b', L'\0'};
  const DWORD number = 1;
  // The sizes are in bytes: the version string is 10 characters plus a null, 11 * 2 = 22. Six
  // bytes without a null still read as "abc", and five bytes drop the half character to give "ab".
  // An embedded null ends the string at "a". DWORD and expandable values fail to read.
  struct Case {
    const wchar_t* name;
    DWORD type;
    const void* data;
    DWORD size;
    bool read;
    const wchar_t* value;
  } cases[] = {
      {L"text", REG_SZ, L"25.2.5.956", 22, true, L"25.2.5.956"},
      {L"empty", REG_SZ, L"", 2, true, L""},
      {L"no_bytes", REG_SZ, nullptr, 0, true, L""},
      {L"unterminated", REG_SZ, unterminated, sizeof(unterminated), true, L"abc"},
      {L"odd_size", REG_SZ, unterminated, sizeof(unterminated) - 1, true, L"ab"},
      {L"embedded_zero", REG_SZ, embedded_zero, sizeof(embedded_zero), true, L"a"},
      {L"number", REG_DWORD, &number, sizeof(number), false, nullptr},
      {L"expandable", REG_EXPAND_SZ, L"%TEMP%", 14, false, nullptr},
  };
  for (const Case& c : cases) {
    // The log is cleared for each case, so each case can be checked for exactly one line.
    log_.Clear();
    ASSERT_TRUE(test::SetRegistryValue(HKEY_CURRENT_USER, key_path_, c.name, c.type, c.data, c.size)) << c.name;
    std::wstring read = L"untouched";
    EXPECT_EQ(ReadValueFromRegistry(key_path_, c.name, &read), c.read) << c.name;
    EXPECT_EQ(read, c.read ? c.value : L"untouched") << c.name;
    ASSERT_EQ(log_.messages().size(), 1u) << c.name;
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the expected prefix.
    EXPECT_EQ(log_.messages()[0].rfind(c.read ? "Read" : "Failed to read", 0), 0u) << log_.messages()[0];
    test::DeleteRegistryValue(HKEY_CURRENT_USER, key_path_, c.name);
  }
}

TEST_F(RegistryUtilTest, FailureToStoreIsLogged) {
  // Key names are limited to 255 characters.
  const std::wstring bad_path = key_path_ + L"\\" + std::wstring(300, L'k');
  // The logged failure still includes the value that could not be stored.
  EXPECT_FALSE(StoreValueInRegistry(bad_path, L"lang", L"en"));
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"Failed to store HKEY_CURRENT_USER\\" +
                                                      base::WideToUtf8(bad_path) + "\\lang = en"});
}

TEST(BrowserRegistryValues, LiveUnderTheBrowserKeyInThe32BitView) {
  const std::wstring name = test::UniqueName(L"test_value_");
  // The guard removes any earlier value of this name for the test and puts it back afterwards.
  test::ScopedRegistryValueReset reset(HKEY_CURRENT_USER, BrowserKeyPath(), name, KEY_WOW64_32KEY);
  test::ScopedLogCapture log;
  EXPECT_TRUE(StoreBrowserValue(name, L"partner.cab"));
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // The direct read in the 32-bit view shows that StoreBrowserValue wrote a REG_SZ under the
  // browser key.
  ASSERT_TRUE(test::GetRegistryValue(HKEY_CURRENT_USER, L"Software\\Korvel\\KorvelBrowser", name, &type, &data,
                                     KEY_WOW64_32KEY));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(ReadBrowserValue(name), L"partner.cab");
  EXPECT_TRUE(RemoveBrowserValue(name));
  // A missing value reads as an empty string, and that read is logged as "No value to read".
  EXPECT_EQ(ReadBrowserValue(name), L"");

  const std::string location = " HKEY_CURRENT_USER\\Software\\Korvel\\KorvelBrowser\\" + base::WideToUtf8(name);
  const std::vector<std::string> expected = {
      "Stored" + location + " = partner.cab",
      "Read" + location + " which is \"partner.cab\"",
      "Removed" + location,
      "No value to read:" + location,
  };
  EXPECT_EQ(log.messages(), expected);
}

}  // namespace
}  // namespace installer
