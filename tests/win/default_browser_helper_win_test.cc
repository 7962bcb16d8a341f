#include "win10_default_browser/default_browser_helper_win.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/switches.h"
#include "test_support_win.h"

namespace installer {
namespace win10_default_browser {
namespace {

// The full name the log capture records for the check's function, anonymous namespace included;
// ExpectSafeCheckLine compares it exactly, so renaming or moving the function breaks every check
// test.
constexpr char kSafeCheckName[] =
    "installer::win10_default_browser::(anonymous namespace)::IsInternalInterfaceAvailableSafeCheck";

// The Windows 10 build whose private interface only a probe can judge.
constexpr base::OsVersionNumbers kBuildThatNeedsTheProbe = {10, 0, 17134, 318};

std::wstring ProbeChildPath() { return test::SelfDirectory() + L"default_browser_probe_child.exe"; }

std::wstring HelperSwitch() {
  const std::string text = std::string("--") + lite_installer::switches::kCheckTheInterface;
  // Widens one char per wchar_t, which gives the right text only while the switch is plain ASCII.
  return std::wstring(text.begin(), text.end());
}

// Sets an environment variable for one scope; the destructor deletes it instead of restoring an
// earlier value, and copying is barred so it is deleted once.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    ::SetEnvironmentVariableW(name_, value.c_str());
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Not owned: every caller passes a string literal, which outlives the object.
  const wchar_t* name_;
};

class SupportCheckTest : public testing::Test {
 protected:
  // The one line the safe check writes: its function, severity and text. A warning carries the
  // system error after " - ".
  void ExpectSafeCheckLine(base::LogSeverity severity, const std::string& text) {
    const std::vector<test::CapturedLine>& lines_ = capture_.lines();
    // Exactly one line, so any extra line the check writes fails the test.
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].function, kSafeCheckName);
    EXPECT_EQ(lines_[0].severity, severity);
    if (severity == base::LOG_INFO) {
      EXPECT_EQ(lines_[0].message, text);
    } else {
      // A prefix test: rfind at position 0 returns 0 only when the message starts with the text
      // and " - ", since the system error after it varies.
      EXPECT_EQ(lines_[0].message.rfind(text + " - ", 0), 0u) << lines_[0].message;
    }
  }

  test::ScopedLogCapture capture_;
};

TEST_F(SupportCheckTest, VersionDecidesWithoutAChildWhereItCan) {
  // Each child answers the opposite of the expected result, so a child asked where none should be
  // shows in the result as well as in the log.
  struct Case {
    const char* what;
    base::OsVersionNumbers numbers;
    const wchar_t* child;
    bool expected;
    bool child_asked;
  } cases[] = {
      {"Windows 7", {6, 1, 7601, 0}, L"exit:701", true, false},
      {"Windows 8.1", {6, 3, 9600, 0}, L"exit:700", false, false},
      {"April 2018 update, revision 318", kBuildThatNeedsTheProbe, L"exit:700", true, true},
      {"April 2018 update, revision 319", {10, 0, 17134, 319}, L"exit:701", true, false},
      {"Windows 11", {10, 0, 22000, 0}, L"exit:701", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    capture_.Clear();
    // Scoped to one iteration, so each case sees only its own version.
    const base::ScopedOsVersionOverride version(c.numbers);
    const ScopedVariable child(L"KORVEL_PROBE_CHILD", c.child);
    // For revision 318 the child answers exit:700 and the result is true with one info line; for
    // revision 319 a child asked would answer exit:701 and turn the result false.
    EXPECT_EQ(IsDefaultBrowserSupportedWithProbe(ProbeChildPath()), c.expected);
    if (c.child_asked) {
      ExpectSafeCheckLine(base::LOG_INFO, "Successfuly checked Win10 internal interface availability: availability: 1");
    } else {
      EXPECT_TRUE(capture_.lines().empty());
    }
  }
}

TEST_F(SupportCheckTest, ChildAnswerDecides) {
  const test::ScopedTempDir temp;
  const std::wstring not_a_program = temp.path() + L"not_a_program.exe";
  test::WriteFileBytes(not_a_program, "This is not a program.\r\n");
  const std::string not_a_program_utf8(not_a_program.begin(), not_a_program.end());
  const std::string helper_switch = std::string("--") + lite_installer::switches::kCheckTheInterface;

  struct Case {
    std::wstring program;
    const wchar_t* child;
    bool expected;
    base::LogSeverity severity;
    std::string text;
  } cases[] = {
      {ProbeChildPath(), L"exit:700", true, base::LOG_INFO,
       "Successfuly checked Win10 internal interface availability: availability: 1"},
      {ProbeChildPath(), L"exit:701", false, base::LOG_INFO,
       "Successfuly checked Win10 internal interface availability: availability: 0"},
      {ProbeChildPath(), L"exit:42", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability, unknown ret code: 42"},
      {ProbeChildPath(), L"exit:0", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability, unknown ret code: 0"},
      {ProbeChildPath(), L"crash", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability, ret code: -1073741819, installer crashed"},
      {temp.path() + L"missing.exe", L"exit:700", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability: can't get installer exe path."},
      {temp.path(), L"exit:700", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability: can't get installer exe path."},
      {not_a_program, L"exit:700", false, base::LOG_WARNING,
       "Failed to check Win10 internal interface availability: can't run installer: \"" + not_a_program_utf8 + "\" " +
           helper_switch},
  };
  // Set once for all cases so that every case reaches the child.
  const base::ScopedOsVersionOverride version(kBuildThatNeedsTheProbe);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.child, c.child + wcslen(c.child)) << " " << c.text);
    capture_.Clear();
    const ScopedVariable child(L"KORVEL_PROBE_CHILD", c.child);
    EXPECT_EQ(IsDefaultBrowserSupportedWithProbe(c.program), c.expected);
    ExpectSafeCheckLine(c.severity, c.text);
  }
}

struct CheckRun {
  std::wstring program;
  // Starts true so that the later EXPECT_FALSE passes only if the check itself returned false.
  bool result = true;
};

DWORD WINAPI RunSupportCheck(void* parameter) {
  CheckRun* run = static_cast<CheckRun*>(parameter);
  run->result = IsDefaultBrowserSupportedWithProbe(run->program);
  return 0;
}

TEST_F(SupportCheckTest, HangingChildIsCutOffAndTerminatedWith22) {
  const base::ScopedOsVersionOverride version(kBuildThatNeedsTheProbe);
  const test::ScopedTempDir temp;
  // A unique name keeps concurrent runs from signalling each other's event.
  const std::wstring started_name = test::UniqueName(L"korvel_probe_started_");
  // Manual-reset and unsignalled; the hanging child opens it by name and sets it once its pid is
  // written.
  const base::ScopedHandle started(::CreateEventW(nullptr, TRUE, FALSE, started_name.c_str()));
  ASSERT_TRUE(started.IsValid());
  const ScopedVariable behaviour(L"KORVEL_PROBE_CHILD", L"hang");
  const ScopedVariable pid_file(L"KORVEL_PROBE_CHILD_PID_FILE", temp.path() + L"pid");
  const ScopedVariable started_event(L"KORVEL_PROBE_CHILD_STARTED", started_name);

  // The check runs on its own thread so that this one can get hold of the child before the check
  // lets go of it.
  CheckRun run{ProbeChildPath()};
  const base::ScopedHandle thread(::CreateThread(nullptr, 0, RunSupportCheck, &run, 0, nullptr));
  ASSERT_TRUE(thread.IsValid());
  base::ScopedHandle child;
  // Should the child never signal, child stays invalid and the test fails below, after the check's
  // thread has been joined.
  if (test::WaitForNamedEvent(started.Get())) {
    const DWORD pid = std::stoul(test::ReadFileBytes(temp.path() + L"pid"));
    // Opened while the check still holds the child, so its exit code can be read after the check
    // has let it go; SYNCHRONIZE allows the wait, PROCESS_QUERY_INFORMATION the code.
    child.Reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
  }
  // The child sleeps as long as this wait, so the check must give up well before it.
  ASSERT_EQ(::WaitForSingleObject(thread.Get(), 60000), WAIT_OBJECT_0);

  EXPECT_FALSE(run.result);
  ASSERT_TRUE(child.IsValid()) << "the child never started";
  // 22 shows the check ended the child; waking after its minute, the child would return 0.
  EXPECT_EQ(test::WaitForExitCode(child.Get(), 10000), 22u);
  ExpectSafeCheckLine(base::LOG_WARNING,
                      "Failed to check Win10 internal interface availability,  installer was terminated by timeout.");
}

TEST(DefaultBrowserHelperRole, AnswersUnusableWhereTheShellLacksThePrivateInterface) {
  // Wine's shell knows none of the private interface identifiers.
  SystemAssociationShell shell;
  lite_installer::CommandLine command_line(test::SelfPath());
  command_line.AppendSwitch(lite_installer::switches::kCheckTheInterface);
  int exit_code = 0;
  // True means the helper role took the command line; 701 reports the interface unusable.
  EXPECT_TRUE(HandleNonInstallCommandLineWithShell(command_line, &shell, &exit_code));
  EXPECT_EQ(exit_code, 701);
}

// Answers no to every request, and notes how COM stands on the calling thread each time the probe
// turns to the shell: S_OK from CoInitializeEx means nobody had started COM there.
class ComStateShell : public AssociationShell {
 public:
  HRESULT CreateRegistration(const IID&, IUnknown** registration) override {
    *registration = nullptr;
    // S_OK here means COM had not been started on this thread; S_FALSE would mean it had.
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_states.push_back(result);
    // Undone on any success, S_FALSE included, so the probe's own COM state is left as found.
    if (SUCCEEDED(result)) ::CoUninitialize();
    // Refusing every identifier makes the probe try each candidate in turn.
    return E_NOINTERFACE;
  }
  HRESULT EnumHandlersForProtocol(const wchar_t*, IEnumAssocHandlers**) override { return E_NOTIMPL; }
  HRESULT EnumHandlersForExtension(const wchar_t*, IEnumAssocHandlers**) override { return E_NOTIMPL; }
  bool SuppressAssociationToast(const std::wstring&) override { return false; }

  std::vector<HRESULT> com_states;
};

struct HelperRun {
  ComStateShell shell;
  int exit_code = 0;
  bool handled = false;
};

DWORD WINAPI RunHelperRole(void* parameter) {
  HelperRun* run = static_cast<HelperRun*>(parameter);
  lite_installer::CommandLine command_line(test::SelfPath());
  command_line.AppendSwitch(lite_installer::switches::kCheckTheInterface);
  run->handled = HandleNonInstallCommandLineWithShell(command_line, &run->shell, &run->exit_code);
  return 0;
}

TEST(DefaultBrowserHelperRole, ProbesWithoutStartingCom) {
  // A thread of its own starts without COM, as the helper child's main thread does.
  HelperRun run;
  const base::ScopedHandle thread(::CreateThread(nullptr, 0, RunHelperRole, &run, 0, nullptr));
  ASSERT_TRUE(thread.IsValid());
  ASSERT_EQ(::WaitForSingleObject(thread.Get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(run.handled);
  EXPECT_EQ(run.exit_code, 701);
  // One creation attempt per candidate identifier, none of them with COM started.
  EXPECT_EQ(run.shell.com_states, std::vector<HRESULT>(5, S_OK));
}

// Needs the installer's entry point to offer its command line to the helper role first.
TEST(LiteInstallerHelperRole, CheckTheInterfaceExitsWith701) {
  const test::ScopedTempDir temp;
  std::wstring temp_dir = temp.path();
  // Drops the trailing separator so TMP and TEMP hold a plain directory, where the installer
  // writes the log read below.
  temp_dir.pop_back();
  const base::ScopedHandle installer = test::StartProcess(test::SelfDirectory() + L"lite_installer.exe", HelperSwitch(),
                                                          {L"TMP=" + temp_dir, L"TEMP=" + temp_dir});
  ASSERT_TRUE(installer.IsValid());
  EXPECT_EQ(test::WaitForExitCode(installer.Get()), 701u);

  const std::string log = test::ReadFileBytes(temp.path() + L"lite_installer.log");
  EXPECT_NE(log.find("Handled non install cmd line option by win10 default browser helper, ret code: 701"),
            std::string::npos)
      << log;
  // The installer must stop after the helper role and never go on into its install mode.
  EXPECT_EQ(log.find("Lite installer mode."), std::string::npos) << log;
}

}  // namespace
}  // namespace win10_default_browser
}  // namespace installer
