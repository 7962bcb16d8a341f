#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/switches.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

using Holder = Installer::ElevatedProcessHolder;

constexpr wchar_t kBehaviourVariable[] = L"KORVEL_STANDIN_BEHAVIOUR";
// The child returns 100 plus its wait result, with the handles in go, cancel, parent order: 101 is
// a cancel, 102 the parent's end.
constexpr DWORD kCopyCancelled = 101;
constexpr DWORD kCopyParentGone = 102;

// The section headers of a PE file on disk.
std::string SectionOf(const std::string& image, const char* name, IMAGE_SECTION_HEADER* found) {
  if (image.size() < sizeof(IMAGE_DOS_HEADER)) return "no DOS header";
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, image.data(), sizeof(dos));
  // e_lfanew is the file offset of the four-byte PE signature, which the file header follows.
  const size_t nt = static_cast<size_t>(dos.e_lfanew);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt + 4 + sizeof(IMAGE_FILE_HEADER) > image.size()) return "no PE header";
  IMAGE_FILE_HEADER file;
  std::memcpy(&file, image.data() + nt + 4, sizeof(file));
  // The section table starts right after the optional header, whose size the file header gives.
  const size_t sections = nt + 4 + sizeof(IMAGE_FILE_HEADER) + file.SizeOfOptionalHeader;
  int matches = 0;
  for (size_t i = 0; i < file.NumberOfSections; ++i) {
    // Each header is bounds-checked before it is copied, so a truncated file reports instead of
    // reading past the end.
    if (sections + (i + 1) * sizeof(IMAGE_SECTION_HEADER) > image.size()) return "section table cut";
    IMAGE_SECTION_HEADER header;
    std::memcpy(&header, image.data() + sections + i * sizeof(header), sizeof(header));
    // Section names fill 8 bytes and need not end in a NUL, so the comparison stops at
    // IMAGE_SIZEOF_SHORT_NAME.
    if (std::strncmp(reinterpret_cast<const char*>(header.Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0) {
      *found = header;
      ++matches;
    }
  }
  // Zero or several matches fail, for example "2 sections named " followed by the name.
  return matches == 1 ? "" : std::to_string(matches) + " sections named " + name;
}

// Both the shipped installer and this test program carry the block in a section of its own, shared
// between every process of the file, holding exactly the block, all zero on disk.
TEST(DelayedParamsSection, IsASharedSectionHoldingExactlyTheBlock) {
  // The shipped installer beside the test binary, and this test program itself.
  for (const std::wstring& path : {test::SelfDirectory() + L"lite_installer.exe", test::SelfPath()}) {
    SCOPED_TRACE(base::WideToUtf8(path));
    const std::string image = test::ReadFileBytes(path);
    IMAGE_SECTION_HEADER header = {};
    ASSERT_EQ(SectionOf(image, kDelayedParamsSectionName, &header), "");
    EXPECT_EQ(header.Misc.VirtualSize, sizeof(DelayedParams));
    // IMAGE_SCN_MEM_SHARED makes the loader map one copy of the section for every process of the
    // file, so a parent's writes are seen by the copy.
    EXPECT_EQ(header.Characteristics, static_cast<DWORD>(IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ |
                                                         IMAGE_SCN_MEM_WRITE | IMAGE_SCN_MEM_SHARED));
    // Raw data may be padded up to the file alignment, so only a lower bound is required.
    ASSERT_GE(header.SizeOfRawData, sizeof(DelayedParams));
    ASSERT_LE(header.PointerToRawData + sizeof(DelayedParams), image.size());
    // All zero on disk, so every fresh mapping starts with an empty block.
    EXPECT_EQ(image.substr(header.PointerToRawData, sizeof(DelayedParams)), std::string(sizeof(DelayedParams), '\0'));
  }
}

// Drives a child playing the elevated copy (the "elevated-copy" role of win_tests).
class ElevatedProcessHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = test::SelfDirectory() + L"standin\\standin_setup.exe";
    behaviour_ = temp_.path() + L"behaviour.txt";
    record_ = temp_.path() + L"setup_command_line.txt";
    applied_ = temp_.path() + L"applied_command_line.txt";
    ::SetEnvironmentVariableW(kBehaviourVariable, behaviour_.c_str());
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }
  void TearDown() override {
    ::SetEnvironmentVariableW(kBehaviourVariable, nullptr);
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }

  // Starts the copy; |copy| gets a handle of the test's own, the holder gets another.
  void StartCopy(Holder* holder, const wchar_t* mode, base::ScopedHandle* copy,
                 DWORD parent = ::GetCurrentProcessId()) {
    *copy = test::StartChild(L"elevated-copy " + std::to_wstring(parent) + L" \"" + applied_ + L"\" " + mode);
    ASSERT_TRUE(copy->IsValid());
    // The holder gets its own duplicate, so its closing of the handle leaves |copy| usable for the
    // test's waits.
    HANDLE for_holder = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), copy->Get(), ::GetCurrentProcess(), &for_holder, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS));
    // No prompt window here; only the process is handed over.
    holder->SetProcess(for_holder, nullptr);
  }

  // Gives |installer| a holder whose destruction waits |finish_timeout_ms| for the copy, and starts
  // the copy in |mode| under it.
  Holder* HoldCopy(Installer* installer, DWORD finish_timeout_ms, const wchar_t* mode, base::ScopedHandle* copy) {
    // The installer owns the holder; the returned pointer stays valid until SetHolder replaces it.
    installer->elevation().SetHolder(std::make_unique<Holder>(
        Holder::CreateNamedEvent(Holder::kGoEventName), Holder::CreateNamedEvent(Holder::kCancelEventName),
        finish_timeout_ms));
    Holder* holder = installer->elevation().holder();
    StartCopy(holder, mode, copy);
    return holder;
  }

  // An installer with a stop event the test can set.
  class TestInstaller : public Installer {
   public:
    // Tasks are not started, so only the elevation path under test runs.
    TestInstaller() : Installer(CommandLine(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false) {}
    using Installer::stop_event;
  };

  test::ScopedTempDir temp_;
  std::wstring standin_;
  std::wstring behaviour_;
  std::wstring record_;
  std::wstring applied_;
};

TEST_F(ElevatedProcessHolderTest, ReleasedCopyReadsTheBlockWholeAndRunsSetup) {
  test::WriteFileBytes(behaviour_, "record=" + base::WideToUtf8(record_) + "\nexit_code=0\n");
  const std::wstring icon = temp_.path() + L"icon.ico";
  test::WriteFileBytes(icon, "icon");
  // A path of exactly 260 characters and a time of exactly 32 fit their slots whole.
  const std::wstring clids = temp_.path() + std::wstring(260 - temp_.path().size() - 4, L'c') + L".xml";
  ASSERT_EQ(clids.size(), 260u);
  // "-" plus 31 sevens makes exactly 32 characters.
  const std::wstring start_time = L"-" + std::wstring(31, L'7');
  DelayedParamsValues values;
  values.archive_path = standin_;
  values.clids_path = clids;
  values.icon_path = icon;
  values.installer_data_path = L"C:\\d\\master_preferences";
  values.partner_package_path = L"C:\\d\\p.cab";
  values.download_time = L"42";
  values.start_time = start_time;
  values.send_statistics = 1;
  ASSERT_TRUE(Holder::WriteDelayedParams(values));

  TestInstaller installer;
  // Holder::Create makes the go and cancel events the child opens by name.
  installer.elevation().SetHolder(Holder::Create());
  base::ScopedHandle copy;
  StartCopy(installer.elevation().holder(), L"run", &copy);
  test::ScopedLogCapture log;

  // Signals go, then waits for the copy's end.
  EXPECT_TRUE(installer.RunModuleInElevatedProcess());

  EXPECT_TRUE(installer.elevation().holder()->go_signalled());
  EXPECT_EQ(installer.elevation().holder()->exit_code(), 0u);
  // 400 is the installer's result before this call, unchanged by the copy's setup.
  EXPECT_EQ(installer.result(), 400) << "the copy's setup does not make this installer's result";
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Started waiting the elevated installer has finished its work.",
                                                      "The elevated installer has finished, success=1"}));

  const CommandLine applied = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(applied_)));
  EXPECT_EQ(applied.GetProgram(), standin_);
  // install_kvpin is left 0 here, which adds the disable switch; the unset brand, override and
  // full time add nothing.
  const CommandLine::SwitchMap expected = {
      {switches::kClidsFile, clids},
      {switches::kDisableKvpin, L""},
      {switches::kHistogramDownloadTime, L"42"},
      {switches::kInstallStartTimeNoUac, start_time},
      {switches::kInstallerData, L"C:\\d\\master_preferences"},
      {switches::kKorvelWebsiteIconFile, icon},
      {switches::kPartnerPackage, L"C:\\d\\p.cab"},
      {switches::kSendStatistics, L""},
      {switches::kVerboseLogging, L""},
  };
  // The whole map is compared, so any extra switch fails the test too.
  EXPECT_EQ(applied.GetSwitches(), expected);
  // Setup got the copy's command line with the source added.
  CommandLine setup = applied;
  setup.AppendSwitchASCII(switches::kSource, "lite");
  EXPECT_EQ(test::ReadFileBytes(record_), base::WideToUtf8(setup.GetCommandLineString()));

  // Dropping the holder lets the copy end; exit 0 shows setup ran.
  installer.elevation().SetHolder(nullptr);
  EXPECT_EQ(test::WaitForExitCode(copy.Get(), 0), 0u);
}

TEST_F(ElevatedProcessHolderTest, SetupFailureInTheCopyReachesTheParentThroughTheBlock) {
  test::WriteFileBytes(behaviour_, "exit_code=7\n");
  const std::wstring empty_icon = temp_.path() + L"empty.ico";
  test::WriteFileBytes(empty_icon, "");
  DelayedParamsValues values;
  values.archive_path = standin_;
  values.icon_path = empty_icon;
  values.make_default = 1;
  values.install_kvpin = 1;
  ASSERT_TRUE(Holder::WriteDelayedParams(values));
  TestInstaller installer;
  installer.elevation().SetHolder(Holder::Create());
  base::ScopedHandle copy;
  StartCopy(installer.elevation().holder(), L"run", &copy);

  // The holder sees the copy's exit code 1 and reports failure.
  EXPECT_FALSE(installer.RunModuleInElevatedProcess());

  EXPECT_EQ(installer.elevation().holder()->exit_code(), 1u);
  // The setup's own exit code 7 is known here only through the shared block.
  EXPECT_EQ(GetSetupErrorKind(), SetupErrorKind::kSetupExitCode7);
  const CommandLine applied = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(applied_)));
  const CommandLine::SwitchMap expected = {
      {switches::kHistogramDownloadTime, L""},
      {switches::kMakeBrowserDefaultAfterImport, L""},
      {switches::kVerboseLogging, L""},
  };
  // The download-time switch appears with an empty value because download_time was left unset;
  // make_default adds the import switch.
  EXPECT_EQ(applied.GetSwitches(), expected) << "an empty icon file is not handed on";
}

TEST_F(ElevatedProcessHolderTest, TooLongTextIsRefusedWithEveryValueLogged) {
  DelayedParamsValues fitting;
  fitting.archive_path = L"a.arc";
  fitting.download_time = L"1";
  fitting.start_time = L"2";
  ASSERT_TRUE(Holder::WriteDelayedParams(fitting));
  // Snapshot of the block, to show below that the refused write left no byte changed.
  const DelayedParams before = *SharedDelayedParams();
  test::ScopedLogCapture log;
  // "C:\" plus 258 characters is 261, one over the 260 a path slot holds.
  const std::wstring long_path = L"C:\\" + std::wstring(258, L'x');
  ASSERT_EQ(long_path.size(), 261u);

  // Fields in the order the log names them: seven paths, two times, then send_statistics,
  // make_default and install_kvpin.
  const DelayedParamsValues too_long = {L"b.arc", L"c", L"i", L"d", L"b", L"p", long_path, L"5", L"6", 1, 1, 0};
  EXPECT_FALSE(Holder::WriteDelayedParams(too_long));

  EXPECT_EQ(std::memcmp(SharedDelayedParams(), &before, sizeof(before)), 0) << "nothing is written";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].severity, base::LOG_ERROR);
  EXPECT_EQ(log.lines()[0].function, "static Installer::ElevatedProcessHolder::WriteDelayedParams");
  const std::string expected =
      "Too large string length, browser_arc_path=b.arc clids_file_path=c korvel_website_icon_file_path=i "
      "installer_data_path=d brand_package_path=b partner_package_path=p partner_package_override_path=" +
      base::WideToUtf8(long_path) +
      " histogram_download_time=5 histogram_full_time=6 send_statistics=1 make_default=1 install_kvpin=0 - ";
  // Only the prefix up to " - " is checked; the text after it is not fixed here.
  EXPECT_EQ(log.lines()[0].message.substr(0, expected.size()), expected);
}

TEST_F(ElevatedProcessHolderTest, NeverReleasedCopyIsCancelledAndEndsByItself) {
  base::ScopedHandle copy;
  {
    // Leaving the scope destroys the holder without go, which cancels the copy and waits for it.
    auto holder = Holder::Create();
    StartCopy(holder.get(), L"run", &copy);
  }
  // 101 is the child's cancel result.
  EXPECT_EQ(test::WaitForExitCode(copy.Get(), 0), kCopyCancelled) << "the holder waited for the copy to end";
  EXPECT_FALSE(test::FileExists(applied_));
}

TEST_F(ElevatedProcessHolderTest, CopyGivesUpWhenItsParentEnds) {
  // A stand-in parent: a child that idles until it is terminated.
  const std::wstring idle_release = test::UniqueName(L"idle-release");
  // Manual-reset events with unique names, so the child can open them and parallel runs do not
  // collide.
  base::ScopedHandle release(::CreateEventW(nullptr, TRUE, FALSE, idle_release.c_str()));
  const std::wstring idle_ready = test::UniqueName(L"idle-ready");
  base::ScopedHandle ready(::CreateEventW(nullptr, TRUE, FALSE, idle_ready.c_str()));
  base::ScopedHandle parent =
      test::StartChild(L"hold-file \"" + temp_.path() + L"held\" " + idle_ready + L" " + idle_release);
  ASSERT_TRUE(test::WaitForNamedEvent(ready.Get()));

  auto holder = Holder::Create();
  base::ScopedHandle copy;
  StartCopy(holder.get(), L"run", &copy, ::GetProcessId(parent.Get()));
  ::TerminateProcess(parent.Get(), 9);

  // 102 is the child's result when its parent ends first.
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kCopyParentGone);
  holder.reset();
  EXPECT_FALSE(test::FileExists(applied_));
}

// Sets the event after 300 ms, so a stop lands while RunModuleInElevatedProcess is already
// waiting.
DWORD WINAPI SetEventSoon(void* event) {
  ::Sleep(300);
  ::SetEvent(event);
  return 0;
}

// A stop ends the wait for the copy; a stop that came first means the copy is never released. A
// copy that then hangs is terminated, with an exit code that does not read as success.
TEST_F(ElevatedProcessHolderTest, StopEventEndsTheWaitAndAHangingCopyIsTerminated) {
  for (const bool stopped_first : {true, false}) {
    SCOPED_TRACE(stopped_first ? "stopped before the release" : "stopped during the wait");
    TestInstaller installer;
    base::ScopedHandle copy;
    // A 300 ms finish limit; in hang mode a released copy writes its applied line and then sleeps
    // for 120 s.
    Holder* holder = HoldCopy(&installer, 300, L"hang", &copy);
    base::ScopedHandle setter;
    // A stop set before the call means go is never signalled.
    if (stopped_first) {
      ::SetEvent(installer.stop_event());
    } else {
      setter.Reset(::CreateThread(nullptr, 0, &SetEventSoon, installer.stop_event(), 0, nullptr));
    }
    test::ScopedLogCapture log;

    // Fails either way, and the exit code stays unset while the copy still runs.
    EXPECT_FALSE(installer.RunModuleInElevatedProcess());
    EXPECT_EQ(holder->go_signalled(), !stopped_first);
    EXPECT_EQ(holder->exit_code(), Holder::kNoExitCode);
    // Waits the holder's 300 ms limit, then terminates the hanging copy.
    holder->EnsureProcessFinished();

    EXPECT_TRUE(holder->forcibly_terminated());
    EXPECT_EQ(test::WaitForExitCode(copy.Get()), Holder::kTerminatedExitCode);
    // The applied file exists only if the copy was released.
    EXPECT_EQ(test::FileExists(applied_), !stopped_first);
    std::vector<std::string> messages = log.messages();
    // Four messages; the first is not checked, only the stop, the finish and the termination
    // messages.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].rfind(stopped_first ? "The elevated installer was not released due to stop event."
                                              : "The elevated installer was terminated due to stop event.",
                                0),
              0u);
    EXPECT_EQ(messages[2], "The elevated installer has finished, success=0");
    EXPECT_EQ(messages[3].rfind("The elevated installer hangs and must be forcibly terminated.", 0), 0u);
    EXPECT_EQ(log.lines()[3].function, "virtual Installer::ElevatedProcessHolder::EnsureProcessFinished");
    // Joins the setter and deletes the applied file, so the next pass starts from nothing.
    if (setter.IsValid()) ::WaitForSingleObject(setter.Get(), INFINITE);
    ::DeleteFileW(applied_.c_str());
  }
}

// A stop while the released copy runs setup (the window closing on setup's own request) does not
// end setup: the copy's own end, within the holder's limit, still tells how setup went, whichever
// came first.
TEST_F(ElevatedProcessHolderTest, AReleasedCopyStoppedDuringTheWaitStillGivesSetupsResult) {
  // Setup's exit 0 gives the copy 0 and success; exit 7 gives the copy 1 and failure.
  struct Case {
    const char* setup_exit;
    bool succeeded;
    uint32_t copy_exit;
  } const cases[] = {{"0", true, 0}, {"7", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup_exit);
    test::WriteFileBytes(behaviour_, std::string("delay_ms=1500\nexit_code=") + c.setup_exit + "\n");
    DelayedParamsValues values;
    values.archive_path = standin_;
    ASSERT_TRUE(Holder::WriteDelayedParams(values));
    TestInstaller installer;
    base::ScopedHandle copy;
    // A 20 s limit leaves room for setup to end on its own.
    Holder* holder = HoldCopy(&installer, 20000, L"run", &copy);
    base::ScopedHandle setter(::CreateThread(nullptr, 0, &SetEventSoon, installer.stop_event(), 0, nullptr));

    EXPECT_FALSE(installer.RunModuleInElevatedProcess());
    EXPECT_EQ(holder->exit_code(), Holder::kNoExitCode) << "the stop came before setup's end";
    // Waits within the limit for the copy's end and reports how setup went.
    EXPECT_EQ(holder->FinishReleasedCopy(), c.succeeded);

    EXPECT_FALSE(holder->forcibly_terminated());
    EXPECT_EQ(holder->exit_code(), c.copy_exit);
    EXPECT_EQ(test::WaitForExitCode(copy.Get()), c.copy_exit);
    // The holder has let the copy go after the first call, so there is nothing left to finish.
    EXPECT_FALSE(holder->FinishReleasedCopy()) << "asked again, after the holder let the copy go";
    ::WaitForSingleObject(setter.Get(), INFINITE);
    ::DeleteFileW(applied_.c_str());
  }
}

// A copy that was never released has no result to wait for.
TEST_F(ElevatedProcessHolderTest, ACopyNeverReleasedHasNoResultToFinish) {
  TestInstaller installer;
  base::ScopedHandle copy;
  Holder* holder = HoldCopy(&installer, 300, L"hang", &copy);
  ::SetEvent(installer.stop_event());
  EXPECT_FALSE(installer.RunModuleInElevatedProcess());
  // Without go there is no result, so this returns false at once.
  EXPECT_FALSE(holder->FinishReleasedCopy());
  EXPECT_FALSE(holder->forcibly_terminated()) << "not waited for, not ended: the holder's destruction does that";
  // Destroying the holder is what ends the never-released copy; its exit code is not 0.
  installer.elevation().SetHolder(nullptr);
  EXPECT_NE(test::WaitForExitCode(copy.Get()), 0u);
}

// A copy that cannot be terminated (here: a handle without the right to) is reported, not taken for gone.
TEST_F(ElevatedProcessHolderTest, AFailedTerminationIsReported) {
  TestInstaller installer;
  base::ScopedHandle copy;
  Holder* holder = HoldCopy(&installer, 300, L"hang", &copy);
  // SYNCHRONIZE only: enough to wait on the copy, not to terminate it.
  HANDLE weak = nullptr;
  ASSERT_TRUE(
      ::DuplicateHandle(::GetCurrentProcess(), copy.Get(), ::GetCurrentProcess(), &weak, SYNCHRONIZE, FALSE, 0));
  holder->SetProcess(weak, nullptr);
  test::ScopedLogCapture log;
  // After the 300 ms limit the termination fails; it is still counted as forced, and logged.
  holder->EnsureProcessFinished();
  EXPECT_TRUE(holder->forcibly_terminated());
  EXPECT_TRUE(log.Logged("The elevated installer could not be terminated."));
  ::TerminateProcess(copy.Get(), 1);
}

// Creates a window and serves its messages until the window is gone (or 20 s have passed).
struct WindowThread {
  // Runs on its own thread, creating the window there and pumping messages so a destroy sent from
  // another thread can be handled.
  static DWORD WINAPI Run(void* context) {
    WindowThread* self = static_cast<WindowThread*>(context);
    self->window =
        ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ::SetEvent(self->created.Get());
    const DWORD deadline = ::GetTickCount() + 20000;
    // Serves messages in 100 ms waits until the window is gone or 20 s have passed.
    while (self->window && ::IsWindow(self->window) && ::GetTickCount() < deadline) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    // True only if a window was made and no longer exists.
    self->destroyed = self->window && !::IsWindow(self->window);
    return 0;
  }

  base::ScopedHandle created;
  HWND window = nullptr;
  bool destroyed = false;
};

TEST_F(ElevatedProcessHolderTest, PromptWindowIsDestroyedWithTheHolderFromAnyThread) {
  // Destroyed on the window's own thread.
  HWND window =
      ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  auto holder = Holder::Create();
  // Only a window, with no process.
  holder->SetProcess(nullptr, window);
  holder.reset();
  // Destroyed by the holder on this same thread.
  EXPECT_FALSE(::IsWindow(window));

  // Owned by another thread, as the window thread owns the prompt while the install thread ends the holder.
  WindowThread owner;
  owner.created.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // DestroyWindow cannot destroy a window of another thread, so the holder must reach the owner
  // thread, whose loop here handles it.
  base::ScopedHandle thread(::CreateThread(nullptr, 0, &WindowThread::Run, &owner, 0, nullptr));
  ASSERT_TRUE(thread.IsValid());
  ASSERT_TRUE(test::WaitForNamedEvent(owner.created.Get()));
  ASSERT_TRUE(owner.window);
  holder = Holder::Create();
  holder->SetProcess(nullptr, owner.window);
  holder.reset();
  // The thread ends once the window is gone, or at its 20 s deadline.
  ASSERT_EQ(::WaitForSingleObject(thread.Get(), 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(owner.destroyed);
}

}  // namespace
}  // namespace lite_installer
