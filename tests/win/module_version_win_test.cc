// Reading a module's version resource, which the crash transport's user agent and the dump's
// module list rely on.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/utf_string.h"
#include "crash/module_version_win.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

TEST(ModuleVersion, ReadsTheRootBlockOrWarns) {
  wchar_t system[MAX_PATH];
  ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  VS_FIXEDFILEINFO info = {};
  ASSERT_TRUE(GetModuleVersionAndType(std::wstring(system) + L"\\winhttp.dll", &info));
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_TRUE(std::regex_match(FormatFileVersion(info), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));

  test::ScopedLogCapture log;
  const std::wstring missing = std::wstring(system) + L"\\no_such_module.dll";
  EXPECT_FALSE(GetModuleVersionAndType(missing, &info));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
  EXPECT_EQ(log.lines()[0].message, "GetFileVersionInfo: " + base::WideToUtf8(missing));
}

}  // namespace
}  // namespace upload_file_minicrashpad
