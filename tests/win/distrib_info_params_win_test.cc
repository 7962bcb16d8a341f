/*
 * Checks how DistribInfoParams::Init gets its parameter text and hands it on. The text comes from
 * the command-line switch if present, or else from a tag in the installer file: a tag certificate
 * first, then an appended block. Successful parsing stores the raw text in the browser's registry
 * value and writes JSON to "distrib_info" in the given temporary directory. The fixture resets
 * that registry value and captures logs, so each test can check the value, the files and the exact
 * log lines.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/pe_tag_fixtures.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "install_util/tag_extractor.h"
#include "installer/util/install_paths.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/contract.h"
#include "lite_installer/switches.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// Reads the tag from a file of the test's choosing instead of the test program.
class TestDistribInfoParams : public DistribInfoParams {
 public:
  explicit TestDistribInfoParams(std::wstring installer_path) : installer_path_(std::move(installer_path)) {}
  // Init reads the tag from this path, so tests can point it at a crafted or missing file.
  std::wstring GetInstallerFilePath() const override { return installer_path_; }

 private:
  const std::wstring installer_path_;
};

// Returns the names sorted, without "." and "..", and empty if the directory cannot be listed. The
// directory must end in a backslash, because "*" is appended directly.
std::vector<std::wstring> ListFiles(const std::wstring& directory) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((directory + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

class DistribInfoParamsInitTest : public testing::Test {
 protected:
  // dir_ is declared before temp_dir_ and info_path_, so it exists when their initializers use its
  // path.
  DistribInfoParamsInitTest()
      : registry_value_(HKEY_CURRENT_USER, installer::BrowserKeyPath(), contract::kValueDistribInfoParams,
                        KEY_WOW64_32KEY),
        temp_dir_(dir_.path() + L"temp\\"),
        info_path_(temp_dir_ + L"distrib_info") {
    ::CreateDirectoryW(temp_dir_.c_str(), nullptr);
  }

  // For example, "a=1" gives "Stored HKEY_CURRENT_USER\<browser key>\DistribInfoParams = a=1".
  static std::string StoredLine(const std::string& raw_text) {
    return "Stored HKEY_CURRENT_USER\\" + base::WideToUtf8(installer::BrowserKeyPath()) +
           "\\DistribInfoParams = " + raw_text;
  }

  bool RegistryValueExists() const {
    DWORD type = 0;
    std::vector<BYTE> data;
    return test::GetRegistryValue(HKEY_CURRENT_USER, installer::BrowserKeyPath(), contract::kValueDistribInfoParams,
                                  &type, &data, KEY_WOW64_32KEY);
  }

  // The parameters were stored and written for setup exactly as parsed.
  void ExpectHandedOver(const DistribInfoParams& params, const std::string& raw_text) {
    EXPECT_EQ(params.raw_text(), raw_text);
    EXPECT_EQ(params.info_file_path(), info_path_);
    // Only the final file may remain, so no temporary file is left behind.
    EXPECT_EQ(ListFiles(temp_dir_), std::vector<std::wstring>{L"distrib_info"});
    // The file must hold the JSON form of the raw text parsed again.
    EXPECT_EQ(test::ReadFileBytes(info_path_), DistribInfoParamsToJson(ParseDistribInfoParams(raw_text)));
    EXPECT_EQ(installer::ReadBrowserValue(contract::kValueDistribInfoParams), base::Utf8ToWide(raw_text));
  }

  test::ScopedRegistryValueReset registry_value_;
  test::ScopedTempDir dir_;
  const std::wstring temp_dir_;
  const std::wstring info_path_;
  test::ScopedLogCapture log_;
};

TEST_F(DistribInfoParamsInitTest, SwitchWinsAndTheFileIsNotRead) {
  TestDistribInfoParams params(dir_.path() + L"missing.exe");
  CommandLine command_line;
  // The value contains '=' inside a value, a quote and a non-ASCII letter, which must reach the
  // registry and the file as UTF-8 (\xc3\xa9).
  command_line.AppendSwitchNative(switches::kDistrInfoParams, L"lang=ru&testids=1/2&c=x=y&name=\u00e9\"");
  EXPECT_TRUE(params.Init(command_line, temp_dir_));
  // Storing is the only thing logged: reading the missing file would have logged its failure.
  EXPECT_EQ(log_.messages(), std::vector<std::string>{StoredLine("lang=ru&testids=1/2&c=x=y&name=\xc3\xa9\"")});
  ExpectHandedOver(params, "lang=ru&testids=1/2&c=x=y&name=\xc3\xa9\"");

  // A second run replaces the file.
  command_line.AppendSwitchNative(switches::kDistrInfoParams, L"b=2");
  EXPECT_TRUE(params.Init(command_line, temp_dir_));
  ExpectHandedOver(params, "b=2");
}

TEST_F(DistribInfoParamsInitTest, TagOfTheInstallerFile) {
  const std::wstring tagged = dir_.path() + L"tagged.exe";
  test::WriteFileBytes(tagged,
                       test::PeImage(true, test::CertificateEntry(test::SignedDataBlob(
                                               {test::PlainCertificate(), test::TagCertificate("lang=tr&uac=2")}))));
  TestDistribInfoParams params(tagged);
  EXPECT_TRUE(params.Init(CommandLine(), temp_dir_));
  ExpectHandedOver(params, "lang=tr&uac=2");

  // Without a tag certificate the appended block serves.
  const std::wstring appended = dir_.path() + L"appended.exe";
  test::WriteFileBytes(appended,
                       test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({test::PlainCertificate()})),
                                     test::AppendedTagBlock(std::string("def=1\0", 6))));
  TestDistribInfoParams from_block(appended);
  EXPECT_TRUE(from_block.Init(CommandLine(), temp_dir_));
  ExpectHandedOver(from_block, "def=1");
  // The first file has no appended block, so its text must have come from the certificate.
  EXPECT_EQ(install_util::ExtractTagFromAppendedBlock(tagged), "");
}

TEST_F(DistribInfoParamsInitTest, NoParametersNoValueNoFile) {
  CommandLine command_line;
  // A switch with no value gives no parameters. It logs nothing, so the installer file was not
  // read either.
  command_line.AppendSwitch(switches::kDistrInfoParams);
  TestDistribInfoParams params(dir_.path() + L"missing.exe");
  EXPECT_FALSE(params.Init(command_line, temp_dir_));
  EXPECT_TRUE(log_.lines().empty());

  // An unreadable installer file gives no parameters either, and says why.
  EXPECT_FALSE(params.Init(CommandLine(), temp_dir_));
  const std::string missing = base::WideToUtf8(dir_.path()) + "missing.exe";
  ASSERT_EQ(log_.lines().size(), 2u);
  // Two lines are expected: the open failure with the system error 2 (file not found), then the
  // extractor's summary.
  EXPECT_EQ(log_.lines()[0].function, "install_util::(anonymous namespace)::ReadAllBytesFromFile");
  EXPECT_EQ(log_.lines()[0].message.rfind("Can't open file " + missing + " - 2, ", 0), 0u) << log_.lines()[0].message;
  EXPECT_EQ(log_.lines()[1].function, "install_util::ExtractTagFromFakeCertificate");
  EXPECT_EQ(log_.lines()[1].message, "Failed to read file " + missing);

  // A file without any tag.
  const std::wstring untagged = dir_.path() + L"untagged.exe";
  test::WriteFileBytes(untagged,
                       test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({test::PlainCertificate()}))));
  log_.Clear();
  TestDistribInfoParams plain(untagged);
  EXPECT_FALSE(plain.Init(CommandLine(), temp_dir_));
  EXPECT_TRUE(log_.lines().empty());

  // None of the failed runs may leave a path, text, registry value or file.
  EXPECT_TRUE(params.info_file_path().empty());
  EXPECT_TRUE(plain.raw_text().empty());
  EXPECT_FALSE(RegistryValueExists());
  EXPECT_TRUE(ListFiles(temp_dir_).empty());
}

TEST_F(DistribInfoParamsInitTest, FailedWriteLeavesNoPartialFile) {
  test::WriteFileBytes(info_path_, "earlier");
  {
    // Nobody can replace or delete the file while this handle lives.
    base::ScopedHandle holder(
        ::CreateFileW(info_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.IsValid());
    TestDistribInfoParams params(dir_.path() + L"missing.exe");
    CommandLine command_line;
    command_line.AppendSwitchNative(switches::kDistrInfoParams, L"a=1");
    // Init still succeeds, because the registry store worked; only the JSON write fails, and it is
    // logged as an error.
    EXPECT_TRUE(params.Init(command_line, temp_dir_));
    EXPECT_EQ(params.info_file_path(), info_path_);
    ASSERT_EQ(log_.lines().size(), 2u);
    EXPECT_EQ(log_.lines()[0].message, StoredLine("a=1"));
    EXPECT_EQ(log_.lines()[1].function, "(anonymous namespace)::CreateJsonFromDistribParams");
    EXPECT_EQ(log_.lines()[1].severity, base::LOG_ERROR);
    EXPECT_EQ(log_.lines()[1].message.rfind("Write json to file error - ", 0), 0u) << log_.lines()[1].message;
  }
  EXPECT_EQ(ListFiles(temp_dir_), std::vector<std::wstring>{L"distrib_info"});
  // The earlier file is unchanged, while the registry already holds the new text.
  EXPECT_EQ(test::ReadFileBytes(info_path_), "earlier");
  EXPECT_EQ(installer::ReadBrowserValue(contract::kValueDistribInfoParams), L"a=1");

  // A directory that does not exist fails the same way; the path is still handed over.
  log_.Clear();
  TestDistribInfoParams params(dir_.path() + L"missing.exe");
  CommandLine command_line;
  command_line.AppendSwitchNative(switches::kDistrInfoParams, L"a=2");
  // This directory does not exist, so the write fails, yet the path is still reported.
  EXPECT_TRUE(params.Init(command_line, dir_.path() + L"nowhere\\"));
  EXPECT_EQ(params.info_file_path(), dir_.path() + L"nowhere\\distrib_info");
  ASSERT_EQ(log_.lines().size(), 2u);
  EXPECT_EQ(log_.lines()[1].message.rfind("Write json to file error - ", 0), 0u);
}

}  // namespace
}  // namespace lite_installer
