#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/product_version.h"
#include "resource_ids.h"
#include "test_support_win.h"

namespace {

std::wstring InstallerPath() { return test::SelfDirectory() + L"lite_installer.exe"; }

std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

struct InstallerRun {
  DWORD exit_code = STILL_ACTIVE;
  // Only the entry point's own INFO lines.
  std::vector<std::string> EntryPointMessages() const {
    std::vector<std::string> own;
    for (const std::string& message : messages) {
      if (message.rfind("INFO ", 0) != 0 && message.rfind("ERROR ", 0) != 0 && message.rfind("WARNING ", 0) != 0) {
        own.push_back(message);
      }
    }
    return own;
  }
  // Each statement of the log: the bare message for the entry point's INFO lines, else
  // "<SEVERITY> <function>: <message>". Error texts keep their line breaks.
  std::vector<std::string> messages;
};

// Splits a log into statements: a statement starts with its time stamp and runs until the next one.
std::vector<std::string> LogMessages(const std::string& log) {
  const std::regex format(
      R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d{2,}:\d{2,} )(INFO|ERROR|WARNING): ([\s\S]*) \(([^()]+):\d+\)\n?)");
  const std::regex start(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d{2,}:\d{2,} )");
  std::vector<std::string> records;
  size_t line_start = 0;
  while (line_start < log.size()) {
    size_t line_end = log.find('\n', line_start);
    line_end = line_end == std::string::npos ? log.size() : line_end + 1;
    const std::string line = log.substr(line_start, line_end - line_start);
    if (records.empty() || std::regex_search(line, start, std::regex_constants::match_continuous)) {
      records.push_back(line);
    } else {
      records.back() += line;
    }
    line_start = line_end;
  }
  std::vector<std::string> messages;
  for (const std::string& record : records) {
    std::smatch match;
    if (!std::regex_match(record, match, format)) {
      ADD_FAILURE() << "malformed log statement: " << record;
      continue;
    }
    if (match[2] == "INFO" && match[4] == "wWinMain") {
      messages.push_back(match[3]);
    } else {
      messages.push_back(match[2].str() + " " + match[4].str() + ": " + match[3].str());
    }
  }
  return messages;
}

// A silent run with nobody serving the setup archive: every download attempt fails at once and the
// pause between attempts is cut to nothing, so the installation ends quickly with 401.
constexpr wchar_t kSilent[] = L"--silent --test-retry-delay-ms=0";

// Runs the installer with its temporary directory (and so its log) in a fresh directory.
// |exe| is the installer or a copy of it.
// With |close_window| the installer's window is closed as the system's close command does, once
// it shows.
InstallerRun RunInstaller(const test::ScopedTempDir& temp, const std::wstring& arguments,
                          const std::wstring& exe = InstallerPath(), bool close_window = false) {
  std::wstring dir = temp.path();
  dir.pop_back();
  base::ScopedHandle process = test::StartProcess(exe, arguments, {L"TMP=" + dir, L"TEMP=" + dir});
  InstallerRun run;
  if (!process.IsValid()) {
    ADD_FAILURE() << "can't start the installer";
    return run;
  }
  if (close_window) {
    test::ScopedProcessEnd end(process.Get());
    const DWORD id = test::ProcessIdOf(process.Get());
    HWND window = nullptr;
    test::WaitUntil([&] { return (window = test::FindVisibleDialogOf(id)) != nullptr; }, 30000);
    if (!window) {
      ADD_FAILURE() << "the installer showed no window";
      return run;
    }
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the installer did not end after its window was closed";
      return run;
    }
  }
  run.exit_code = test::WaitForExitCode(process.Get());
  run.messages = LogMessages(test::ReadFileBytes(temp.path() + L"lite_installer.log"));
  return run;
}

// Compares the entry point's lines with |expected|, where a line starting with '~' is matched as a prefix.
void ExpectMessages(const std::vector<std::string>& own, const std::vector<std::string>& expected) {
  ASSERT_EQ(own.size(), expected.size()) << testing::PrintToString(own);
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& want = expected[i];
    if (want[0] == '~') {
      EXPECT_EQ(own[i].rfind(want.substr(1), 0), 0u) << own[i];
    } else {
      EXPECT_EQ(own[i], want);
    }
  }
}

// The entry point's lines of a silent run that nobody serves the archive to.
const std::vector<std::string> kSilentRunLines = {"-------------------------------------- Start install.",
                                                  "Runned in secure environment.",
                                                  "Lite installer mode.",
                                                  "~Installer process id: ",
                                                  "~Temporary path is: ",
                                                  "Installing in silent mode.",
                                                  "Installer exit with code: 401"};

TEST(EntryPoint, RolesFollowTheStartUpOrder) {
  struct Case {
    const wchar_t* arguments;
    bool window;  // the run shows the window, which the test closes
    DWORD exit_code;
    std::vector<std::string> expected;  // a line starting with '~' is matched as a prefix
  } cases[] = {
      {kSilent, false, 401, kSilentRunLines},
      {L"--test-retry-delay-ms=0",
       true,
       500,
       {"-------------------------------------- Start install.", "Runned in secure environment.",
        "Lite installer mode.", "~Installer process id: ", "~Temporary path is: ", "User cancelled installation.",
        "Installer exit with code: 500"}},
      // The elevated copy never reaches the window system or the single-instance lock.
      {L"--run-as-admin",
       false,
       static_cast<DWORD>(-1),
       {"-------------------------------------- Start install.", "Runned in secure environment."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arguments: " << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    test::ScopedTempDir temp;
    const InstallerRun run = RunInstaller(temp, c.arguments, InstallerPath(), c.window);
    EXPECT_EQ(run.exit_code, c.exit_code);
    ExpectMessages(run.EntryPointMessages(), c.expected);
  }
}

constexpr wchar_t kInstanceMutex[] = L"Local\\KorvelBrowserLiteInstallerMutex-E523E369-4A72-4B13-AD57-5B956174172A";

// A second installer, started while another one holds the single-instance lock, names the master
// and exits with 600. The test holds the lock itself, as the running master would, and keeps the
// installer's image mapped so that the id the first run wrote into the shared section survives it.
TEST(EntryPoint, SecondInstanceDefersToTheMaster) {
  HMODULE image = ::LoadLibraryExW(InstallerPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(image, nullptr);
  // Unmapped on every way out, so that no later test sees this run's id.
  const std::unique_ptr<HINSTANCE__, decltype(&::FreeLibrary)> mapped(image, &::FreeLibrary);
  test::ScopedTempDir first_temp;
  const InstallerRun first = RunInstaller(first_temp, kSilent);
  const auto own_id_line = std::find_if(first.messages.begin(), first.messages.end(), [](const std::string& line) {
    return line.rfind("Installer process id: ", 0) == 0;
  });
  ASSERT_NE(own_id_line, first.messages.end());
  const std::string master_id = own_id_line->substr(own_id_line->find(": ") + 2);

  base::ScopedHandle lock(::CreateMutexW(nullptr, TRUE, kInstanceMutex));
  ASSERT_TRUE(lock.IsValid());
  test::ScopedTempDir second_temp;
  const InstallerRun second = RunInstaller(second_temp, kSilent);
  ::ReleaseMutex(lock.Get());
  EXPECT_EQ(second.exit_code, 600u);
  EXPECT_EQ(second.messages, (std::vector<std::string>{"-------------------------------------- Start install.",
                                                       "Runned in secure environment.", "Lite installer mode.",
                                                       "Another installer instance is already running.",
                                                       "Master installer process id: " + master_id}));
}

TEST(EntryPoint, AbandonedLockCountsAsAnotherInstance) {
  base::ScopedHandle keep(::CreateMutexW(nullptr, FALSE, kInstanceMutex));
  ASSERT_TRUE(keep.IsValid());
  base::ScopedHandle abandoner = test::StartChild(std::wstring(L"abandon-mutex ") + kInstanceMutex);
  ASSERT_EQ(test::WaitForExitCode(abandoner.Get()), 0u);
  test::ScopedTempDir temp;
  const InstallerRun refused = RunInstaller(temp, kSilent);
  EXPECT_EQ(refused.exit_code, 600u);
  // Nobody wrote a master id this time.
  ASSERT_EQ(refused.messages.size(), 6u);
  EXPECT_EQ(refused.messages[4], "Master installer process id: 0");
  EXPECT_EQ(refused.messages[5].rfind("ERROR BringProcessWindowToTop: Failed to bring process window to top: "
                                      "wrong process id - ",
                                      0),
            0u)
      << refused.messages[5];
  // The refused start gave the lock back: the next one installs.
  test::ScopedTempDir next_temp;
  EXPECT_EQ(RunInstaller(next_temp, kSilent).exit_code, 401u);
}

TEST(EntryPoint, SuccessiveRunsAppendToTheSameLog) {
  test::ScopedTempDir temp;
  RunInstaller(temp, kSilent);
  const InstallerRun second = RunInstaller(temp, kSilent);
  EXPECT_EQ(second.EntryPointMessages().size(), 14u);
}

// On a system too old to restrict the DLL search path (forced by a test-build switch), the installer
// runs a copy of itself from a fresh directory and ends with the copy's code, whatever lies beside it;
// the copy refuses to run beside a DLL.
TEST(EntryPoint, OldSystemRunsACopyFromAFreshDirectory) {
  struct Case {
    const wchar_t* arguments;
    DWORD exit_code;
    std::vector<std::string> expected;  // a line starting with '~' is matched as a prefix
  } cases[] = {
      // The copy's whole run, then the first process's start, which ends with the copy's code.
      {L"--silent --test-retry-delay-ms=0 --test-old-system", 401, kSilentRunLines},
      // A relaunched copy itself, beside the DLL.
      {L"--silent --test-retry-delay-ms=0 --test-old-system --spawned_in_protected_dir",
       static_cast<DWORD>(-200),
       {"-------------------------------------- Start install.", "Exiting, DLL files found in working directory"}},
  };
  cases[0].expected.push_back("-------------------------------------- Start install.");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "arguments: " << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    test::ScopedTempDir home;
    const std::wstring exe = home.path() + L"lite_installer.exe";
    ASSERT_TRUE(::CopyFileW(InstallerPath().c_str(), exe.c_str(), FALSE));
    test::WriteFileBytes(home.path() + L"helper.dll", "MZ");
    test::ScopedTempDir temp;
    const InstallerRun run = RunInstaller(temp, c.arguments, exe);
    EXPECT_EQ(run.exit_code, c.exit_code);
    ExpectMessages(run.EntryPointMessages(), c.expected);
    // The fresh directory went away with the copy: the temporary directory holds files only.
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((temp.path() + L"*").c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") {
        EXPECT_FALSE(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) << Narrow(name);
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
}

// The elevated copy, as the real installer: it waits for its parent's go and gives up, with -1, when
// the parent ends first or cancels.
TEST(EntryPoint, ElevatedCopyGivesUpWhenItsParentEndsOrCancels) {
  const base::ScopedHandle go(
      ::CreateEventA(nullptr, FALSE, FALSE, lite_installer::Installer::ElevatedProcessHolder::kGoEventName));
  const base::ScopedHandle cancel(
      ::CreateEventA(nullptr, FALSE, FALSE, lite_installer::Installer::ElevatedProcessHolder::kCancelEventName));
  ASSERT_TRUE(go.IsValid() && cancel.IsValid());
  for (const bool parent_ends : {true, false}) {
    SCOPED_TRACE(parent_ends ? "parent ends" : "cancel");
    base::ScopedHandle parent = test::StartChild(L"hold-mutex " + test::UniqueName(L"korvel-elev-parent") + L" 60000 " +
                                                 test::UniqueName(L"korvel-elev-unused"));
    ASSERT_TRUE(parent.IsValid());
    const test::ScopedProcessEnd end_parent(parent.Get());
    test::ScopedTempDir temp;
    std::wstring dir = temp.path();
    dir.pop_back();
    base::ScopedHandle copy =
        test::StartProcess(InstallerPath(),
                           L"--run-as-admin --parent-installer-process-id=" +
                               std::to_wstring(::GetProcessId(parent.Get())) + L" --setup-cmd-line=fake_browser_arc",
                           {L"TMP=" + dir, L"TEMP=" + dir});
    ASSERT_TRUE(copy.IsValid());
    const test::ScopedProcessEnd end_copy(copy.Get());
    const std::wstring log_path = temp.path() + L"lite_installer.log";
    const bool waiting = test::WaitUntil(
        [&] { return test::ReadFileBytes(log_path).find("Start installer as admin") != std::string::npos; }, 30000);
    ASSERT_TRUE(waiting) << test::ReadFileBytes(log_path);
    if (parent_ends) {
      ::TerminateProcess(parent.Get(), 0);
    } else {
      ::SetEvent(cancel.Get());
    }
    EXPECT_EQ(test::WaitForExitCode(copy.Get()), static_cast<DWORD>(-1));
    ::TerminateProcess(parent.Get(), 0);
    const std::string log = test::ReadFileBytes(log_path);
    EXPECT_NE(log.find(std::string("Installer started as admin has been unexpectedly synced, wr=") +
                       (parent_ends ? "2" : "1")),
              std::string::npos)
        << log;
  }
}

// The messages from |first| up to |last| (the first lines starting so), inclusive.
std::vector<std::string> Excerpt(const std::vector<std::string>& messages, const std::string& first,
                                 const std::string& last) {
  std::vector<std::string> excerpt;
  bool inside = false;
  for (const std::string& message : messages) {
    if (!inside && message.rfind(first, 0) == 0) inside = true;
    if (inside) excerpt.push_back(message);
    if (inside && message.rfind(last, 0) == 0) break;
  }
  return excerpt;
}

// The packages of the installer's resources reach the temporary directory unchanged, and the brand
// info of the run is logged after the defaults were filled.
TEST(EntryPoint, BrandPackagesAreExtractedAndLogged) {
  // A failed installation leaves its brand values for the next run; start without them.
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Korvel\\KorvelBrowser", 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                      &key) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key, L"brand");
    ::RegCloseKey(key);
  }
  test::ScopedTempDir temp;
  const InstallerRun run = RunInstaller(temp, kSilent);
  EXPECT_EQ(run.exit_code, 401u);
  const std::string dir = Narrow(temp.path());
  const std::string brand = "INFO BrandPackageInfo::";
  HMODULE image = ::LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  auto resource = [image](const wchar_t* name) {
    HRSRC found = ::FindResourceW(image, name, L"BIN");
    return found ? std::string(static_cast<const char*>(::LockResource(::LoadResource(image, found))),
                               ::SizeofResource(image, found))
                 : std::string();
  };
  const std::string partner = resource(MAKEINTRESOURCEW(320));
  const std::string default_brand = resource(MAKEINTRESOURCEW(319));
  ::FreeLibrary(image);
  ASSERT_FALSE(partner.empty());
  ASSERT_FALSE(default_brand.empty());
  EXPECT_EQ(test::ReadFileBytes(temp.path() + L"PartnerFile"), partner);
  EXPECT_EQ(test::ReadFileBytes(temp.path() + L"BrandFile"), default_brand);

  // The previous run's values go first; there are none now.
  const std::vector<std::string> start = Excerpt(
      run.messages, "INFO virtual BrandPackageInfo::Clear: Reset brand info.", brand + "GetInfo: Brand package path: ");
  ASSERT_EQ(start.size(), 5u);
  EXPECT_EQ(start[1],
            "INFO installer::RemoveValueFromRegistry: No value to remove: "
            "HKEY_CURRENT_USER\\Software\\Korvel\\KorvelBrowser\\brand");
  EXPECT_NE(
      std::find(run.messages.begin(), run.messages.end(), brand + "GetInfo: Brand package path: " + dir + "BrandFile"),
      run.messages.end());
  EXPECT_NE(std::find(run.messages.begin(), run.messages.end(),
                      brand + "GetInfoFromResources: Extract Partner package: " + dir + "PartnerFile [" +
                          std::to_string(partner.size()) + "B]"),
            run.messages.end());
  EXPECT_NE(
      std::find(run.messages.begin(), run.messages.end(), brand + "GetInfoFromResources: Fetching default package"),
      run.messages.end());

  // The final brand info: the default brand with the example partner's values.
  const auto last_info =
      std::find(run.messages.rbegin(), run.messages.rend(), brand + "LogBrandInfo: Brand id: korvel");
  ASSERT_NE(last_info, run.messages.rend());
  // The block's 18 lines and the line after it.
  ASSERT_GE(std::distance(last_info.base() - 1, run.messages.end()), 19);
  const std::vector<std::string> final_info(last_info.base() - 1, last_info.base() + 17);
  EXPECT_EQ(final_info[17].rfind(brand + "LogBrandInfo: ", 0), 0u);
  EXPECT_NE(last_info.base()[17].rfind(brand + "LogBrandInfo: ", 0), 0u) << "the brand info block goes on";
  EXPECT_EQ(final_info[0], brand + "LogBrandInfo: Brand id: korvel");
  EXPECT_EQ(final_info[1], brand + "LogBrandInfo: Brand name: korvel");
  EXPECT_EQ(final_info[2].rfind(brand + "LogBrandInfo: Setup url: http://127.0.0.1:", 0), 0u) << final_info[2];
  EXPECT_EQ(final_info[8], brand + "LogBrandInfo: Default language: en");
  EXPECT_EQ(final_info[17], brand + "LogBrandInfo: Test ids: 123, 45/2");
  EXPECT_EQ(run.messages.back(), "Installer exit with code: 401");
}

TEST(EntryPoint, BrandNameSwitchSelectsThePackage) {
  struct Case {
    const wchar_t* arguments;
    std::vector<const char*> wanted;  // in this order, among the run's lines
  } cases[] = {
      {L"--silent --test-retry-delay-ms=0 --brand-name=ua_ru",
       {"GetInfoFromResources: Fetching defined ua_ru package", "LogBrandInfo: Brand name: ua_ru",
        "LogBrandInfo: Default language: ru"}},
      {L"--silent --test-retry-delay-ms=0 --BRAND-NAME=nosuch",
       {"GetInfoFromResources: Fetching defined nosuch package", "GetInfoFromResources: Fetching default package",
        "LogBrandInfo: Brand name: korvel"}},
  };
  for (const Case& c : cases) {
    test::ScopedTempDir temp;
    const InstallerRun run = RunInstaller(temp, c.arguments);
    auto position = run.messages.begin();
    for (const char* wanted : c.wanted) {
      position = std::find(position, run.messages.end(), std::string("INFO BrandPackageInfo::") + wanted);
      EXPECT_NE(position, run.messages.end()) << wanted;
    }
  }
}

TEST(LiteInstallerExecutable, CarriesVersionManifestAndIcon) {
  const std::wstring path = InstallerPath();
  DWORD ignored = 0;
  std::vector<char> info(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (25u << 16) | 2u);
  EXPECT_EQ(fixed->dwFileVersionLS, (5u << 16) | 956u);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  // The texts, the numbers and the manifest all carry the one version the build was given.
  const WORD parts[] = {KORVEL_VERSION_NUMBERS};
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(parts[0] << 16 | parts[1]));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(parts[2] << 16 | parts[3]));
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), (std::wstring(L"\\StringFileInfo\\040904b0\\") + name).c_str(),
                                 reinterpret_cast<void**>(&value), &chars))
        << name;
    EXPECT_EQ(std::wstring(value), L"" KORVEL_VERSION_TEXT) << name;
  }

  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(IDI_KORVEL_INSTALLER), MAKEINTRESOURCEW(14)), nullptr)
      << "icon group 900";
  HRSRC manifest = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(::LockResource(::LoadResource(module, manifest)));
  const std::string manifest_text(text, ::SizeofResource(module, manifest));
  EXPECT_NE(manifest_text.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest_text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest_text.find("<dpiAware"), std::string::npos);
  EXPECT_NE(manifest_text.find("name=\"Korvel.Browser.LiteInstaller\" version=\"" KORVEL_VERSION_TEXT "\""),
            std::string::npos)
      << manifest_text;
  ::FreeLibrary(module);
}

}  // namespace
