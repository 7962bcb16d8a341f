// The clock of the install-button and start times.
#include <windows.h>
// The JSON value's accessor, not the GDI function.
#undef GetObject

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/json_value.h"
#include "base/temp_path.h"
#include "base/unbiased_interrupt_time_win.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_data_files_win.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/setup_command_line.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

TEST(UnbiasedInterruptTime, FallsBackToTheTickCounts) {
  const int64_t now = base::UnbiasedInterruptTimeMicros();
  EXPECT_GT(now, 0);
  EXPECT_GE(base::UnbiasedInterruptTimeMicros(), now);
  // Without the unbiased time (before Windows 7): the 64-bit tick count, else the 32-bit one (XP).
  // (Not declared for the oldest target systems, so looked up like the installer does.)
  const auto tick_count64 = reinterpret_cast<base::GetTickCount64Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  ASSERT_NE(tick_count64, nullptr);
  const int64_t before64 = static_cast<int64_t>(tick_count64()) * 1000;
  const int64_t from64 = base::UnbiasedInterruptTimeMicrosWith(nullptr, tick_count64);
  EXPECT_GE(from64, before64);
  EXPECT_LE(from64, static_cast<int64_t>(tick_count64()) * 1000);
  const int64_t before32 = static_cast<int64_t>(::GetTickCount()) * 1000;
  const int64_t from32 = base::UnbiasedInterruptTimeMicrosWith(nullptr, nullptr);
  EXPECT_GE(from32, before32);
  EXPECT_LE(from32, static_cast<int64_t>(::GetTickCount()) * 1000);
  EXPECT_EQ(from32 % 1000, 0);
  // The installer's real clock reaches the button time.
  Installer installer(CommandLine::FromString(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
  installer.OnInstallButtonPressed();
  EXPECT_GT(installer.choices().install_button_time, 0);
}

}  // namespace
}  // namespace lite_installer
