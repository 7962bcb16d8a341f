#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

constexpr wchar_t kBehaviourVariable[] = L"KORVEL_STANDIN_BEHAVIOUR";

// Records the progress and cancel-button calls in order, as strings, so the sequence can be
// compared as a whole.
class RecordingUi : public test::NullInstallerUi {
 public:
  void SetProgress(int32_t percent) override { calls.push_back("progress " + std::to_string(percent)); }
  void HideCancelButton() override { calls.push_back("hide cancel"); }

  std::vector<std::string> calls;
};

// What the last process creation was asked for.
struct CreationRequest {
  // Each default is the opposite of what a correct launch asks for, so a hook that never ran or a
  // wrong argument makes the checks fail.
  bool made = false;
  bool had_application_name = false;
  BOOL inherit_handles = TRUE;
  DWORD flags = 0;
  bool had_environment = true;
  bool had_directory = true;
  DWORD startup_size = 0;
};
// Reset before each case and filled by RecordAndCreate.
CreationRequest g_request;

BOOL WINAPI RecordAndCreate(LPCWSTR application_name, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                            LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                            LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                            LPPROCESS_INFORMATION information) {
  g_request = {true,       application_name != nullptr, inherit_handles,
               flags,      environment != nullptr,      directory != nullptr,
               startup->cb};
  return ::CreateProcessW(application_name, command_line, process_attributes, thread_attributes, inherit_handles, flags,
                          environment, directory, startup, information);
}

// What the system answers for a setup built for another processor.
BOOL WINAPI FailWithMachineTypeMismatch(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                        LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
  ::SetLastError(ERROR_EXE_MACHINE_TYPE_MISMATCH);
  return FALSE;
}

class SetupLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = test::SelfDirectory() + L"standin\\standin_setup.exe";
    ASSERT_TRUE(test::FileExists(standin_));
    behaviour_ = temp_.path() + L"behaviour.txt";
    record_ = temp_.path() + L"command_line.txt";
    ::SetEnvironmentVariableW(kBehaviourVariable, behaviour_.c_str());
    // The setup error kind outlives any installer, so a value left by an earlier test would be
    // read here.
    SetSetupErrorKind(SetupErrorKind::kNone);
  }
  void TearDown() override {
    ::SetEnvironmentVariableW(kBehaviourVariable, nullptr);
    SetSetupErrorKind(SetupErrorKind::kNone);
  }

  void WriteBehaviour(uint32_t exit_code) {
    test::WriteFileBytes(behaviour_,
                         "record=" + base::WideToUtf8(record_) + "\nexit_code=" + std::to_string(exit_code) + "\n");
  }

  test::ScopedTempDir temp_;
  std::wstring standin_;
  std::wstring behaviour_;
  std::wstring record_;
};

// Exit codes 0 and 1 count as a launch; 7 and 8 return false and set their error kinds. In every
// case the installer's result is the exit code.
TEST_F(SetupLaunchTest, SetupRunsHiddenWithSourceLiteAndItsExitCodeIsJudged) {
  const struct {
    uint32_t exit_code;
    bool launched;
    SetupErrorKind kind;
  } cases[] = {
      {0, true, SetupErrorKind::kNone},
      {1, true, SetupErrorKind::kNone},
      {7, false, SetupErrorKind::kSetupExitCode7},
      {8, false, SetupErrorKind::kSetupExitCode8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit_code);
    SetSetupErrorKind(SetupErrorKind::kNone);
    g_request = CreationRequest();
    WriteBehaviour(c.exit_code);
    ::DeleteFileW(record_.c_str());
    RecordingUi ui;
    Installer installer(CommandLine(L"lite.exe"), &ui, nullptr, nullptr, /*start_tasks=*/false);
    installer.setup_launcher().set_create_process_for_testing(&RecordAndCreate);
    CommandLine own = CommandLine::FromString(L"lite_installer.exe --silent --brand-name=acme");
    test::ScopedLogCapture log;

    EXPECT_EQ(installer.RunModule(standin_, own), c.launched);

    EXPECT_EQ(installer.result(), static_cast<int32_t>(c.exit_code));
    EXPECT_EQ(GetSetupErrorKind(), c.kind);
    CommandLine expected = own;
    expected.SetProgram(standin_);
    expected.AppendSwitchASCII(switches::kSource, "lite");
    const std::wstring expected_line = expected.GetCommandLineString();
    EXPECT_NE(expected_line.find(L" --source=lite"), std::wstring::npos);
    EXPECT_EQ(test::ReadFileBytes(record_), base::WideToUtf8(expected_line));

    // Setup is started with no application name, no inherited handles, no window, the parent's
    // environment and directory, and a plain STARTUPINFOW.
    ASSERT_TRUE(g_request.made);
    EXPECT_FALSE(g_request.had_application_name);
    EXPECT_EQ(g_request.inherit_handles, FALSE);
    EXPECT_EQ(g_request.flags, static_cast<DWORD>(CREATE_NO_WINDOW));
    EXPECT_FALSE(g_request.had_environment);
    EXPECT_FALSE(g_request.had_directory);
    EXPECT_EQ(g_request.startup_size, sizeof(STARTUPINFOW));

    // Progress moves to 40 before the cancel button is hidden.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"progress 40", "hide cancel"}));
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Run: " + base::WideToUtf8(expected_line));
    EXPECT_EQ(messages[1].rfind("Process created: ", 0), 0u);
    // 17 is the length of "Process created: "; the rest must parse as a non-zero number.
    EXPECT_GT(std::stoul(messages[1].substr(17)), 0u);
    EXPECT_EQ(messages[2], "Wait for process finish.");
    // The wording is fixed; only the number after "error: " follows the exit code.
    EXPECT_EQ(messages[3], "Setup process exit with code: SUCCESS_EXIT_CODE(0); error: " + std::to_string(c.exit_code));
    EXPECT_EQ(log.lines()[0].function, "SetupLauncher::RunAndWait");
  }
}

// When creation fails with ERROR_EXE_MACHINE_TYPE_MISMATCH (216), the error kind records it, the
// result is 400, the UI is never touched, and the second log line is an error.
TEST_F(SetupLaunchTest, SetupForAnotherProcessorIsRecordedForTheWindow) {
  RecordingUi ui;
  Installer installer(CommandLine(L"lite.exe"), &ui, nullptr, nullptr, /*start_tasks=*/false);
  installer.setup_launcher().set_create_process_for_testing(&FailWithMachineTypeMismatch);
  test::ScopedLogCapture log;

  EXPECT_FALSE(installer.RunModule(standin_, CommandLine(L"lite_installer.exe")));

  EXPECT_EQ(GetSetupErrorKind(), SetupErrorKind::kMachineTypeMismatch);
  EXPECT_EQ(installer.result(), 400);
  EXPECT_TRUE(ui.calls.empty());
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].severity, base::LOG_ERROR);
  EXPECT_EQ(log.lines()[1].message.rfind("Create process failed. - 216, ", 0), 0u) << log.lines()[1].message;
}

// A missing executable makes the real CreateProcessW fail; the result is still 400, but no error
// kind is set.
TEST_F(SetupLaunchTest, OtherCreationFailuresAreNoErrorKind) {
  Installer installer(CommandLine(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
  test::ScopedLogCapture log;
  EXPECT_FALSE(installer.RunModule(temp_.path() + L"no such setup.exe", CommandLine(L"lite_installer.exe")));
  EXPECT_EQ(GetSetupErrorKind(), SetupErrorKind::kNone);
  EXPECT_EQ(installer.result(), 400);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].message.rfind("Create process failed.", 0), 0u);
}

TEST_F(SetupLaunchTest, WithoutExitCodeOutputAnEndedProcessCountsAsRun) {
  WriteBehaviour(7);
  Installer installer(CommandLine(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
  const std::wstring line = CommandLine(standin_).GetCommandLineString();
  EXPECT_TRUE(installer.setup_launcher().RunAndWait(nullptr, nullptr, line, nullptr));
  EXPECT_EQ(GetSetupErrorKind(), SetupErrorKind::kNone);
  EXPECT_EQ(installer.result(), 400);
  EXPECT_EQ(test::ReadFileBytes(record_), base::WideToUtf8(line));
}

}  // namespace
}  // namespace lite_installer
