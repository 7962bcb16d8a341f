// The system's answers about the user: administrator membership and whether prompts show.
#include <windows.h>

#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/temp_path.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_installer_ui_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/elevation/uac_util_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/secure_environment_win.h"
#include "lite_installer/switches.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// The first call expects the test process's own token to count as administrators-group membership;
// capture starts only afterwards, so the single captured line can come only from the null-handle
// call.
TEST(InstallUACUtil, WineUserIsAnAdministratorAndABadProcessIsNot) {
  EXPECT_TRUE(InstallUACUtil::IsUserAnAdminGroup(::GetCurrentProcess()));

  test::ScopedLogCapture log;
  // Token opening fails on a null process handle; the helper logs that failure from
  // GetProcessToken and answers false rather than failing the test.
  EXPECT_FALSE(InstallUACUtil::IsUserAnAdminGroup(nullptr));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].function, "(anonymous namespace)::GetProcessToken");
  // rfind(text, 0) == 0 is a prefix test: the message must begin with the text, and the failure
  // detail after the dash is left unchecked.
  EXPECT_EQ(log.lines()[0].message.rfind("OpenProcessToken fail - ", 0), 0u) << log.lines()[0].message;
}

TEST(InstallUACUtil, ConsentPromptBehaviorAdminDecidesWhetherPromptsShow) {
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  const std::string prefix =
      "Read HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\"
      "ConsentPromptBehaviorAdmin which is ";
  // The reset puts ConsentPromptBehaviorAdmin back as it was once the test ends, so the machine
  // policy written below does not outlive the test.
  test::ScopedRegistryValueReset reset(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin");
  struct Case {
    int value;  // -1: absent
    bool enabled;
    const char* logged;
  } cases[] = {{-1, false, "\"0\""}, {0, false, "\"0\""}, {5, true, "\"5\""}, {2, true, "\"2\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.value < 0) {
      test::DeleteRegistryValue(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin");
    } else {
      ASSERT_TRUE(test::SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin", c.value));
    }
    // A new capture per case makes the check below see exactly one line, from this case's call
    // alone.
    test::ScopedLogCapture log;
    EXPECT_EQ(InstallUACUtil::AreUACNotificationsEnabled(), c.enabled);
    EXPECT_EQ(log.messages(), std::vector<std::string>{prefix + c.logged});
  }
}

}  // namespace
}  // namespace lite_installer
