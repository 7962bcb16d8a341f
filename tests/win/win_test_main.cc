// The Windows test program. Started with "--child=<role> ..." it plays the other process of a
// cross-process test instead of running tests.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/delay_load_handler_win.h"
#include "lite_installer/master_installer_id.h"
#include "lite_installer/system_helpers_win.h"
#include "zovuzerivo/file_logger.h"

// Delay-imported from a library no system has, and from version.dll, which lacks it.
extern "C" void WINAPI KorvelAbsentFunction();
extern "C" void WINAPI KorvelNoSuchFunction();

int GuardDelayLoadChild(const std::vector<std::wstring>& args);
int RaiseOutsideGuardChild(const std::vector<std::wstring>& args);
int ElevatedCopyChild(const std::vector<std::wstring>& args);
int SecureEnvironmentChild(const std::vector<std::wstring>& args);
int ExecuteAsAdminChild(const std::vector<std::wstring>& args);
int UserIdChild(const std::vector<std::wstring>& args);
int HungInstallThreadChild(const std::vector<std::wstring>& args);
int ScaleFactorChild(const std::vector<std::wstring>& args);
int ThemeFacesChild(const std::vector<std::wstring>& args);
int UncaughtExceptionChild(const std::vector<std::wstring>& args);

namespace {

constexpr int kChildBadArguments = 2;
constexpr int kChildFailed = 3;

void Signal(const std::wstring& event_name) {
  base::ScopedHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
  if (event.IsValid()) ::SetEvent(event.Get());
}

// Owns the named mutex, tells the parent, holds it for |hold_ms|, then releases it.
int HoldMutex(const std::vector<std::wstring>& args) {
  if (args.size() != 3) return kChildBadArguments;
  base::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, args[0].c_str()));
  if (!mutex.IsValid() || ::WaitForSingleObject(mutex.Get(), 5000) != WAIT_OBJECT_0) return kChildFailed;
  Signal(args[2]);
  ::Sleep(static_cast<DWORD>(std::stoul(args[1])));
  ::ReleaseMutex(mutex.Get());
  return 0;
}

// Owns the named mutex and ends without releasing it, leaving it abandoned.
int AbandonMutex(const std::vector<std::wstring>& args) {
  if (args.size() != 1) return kChildBadArguments;
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, args[0].c_str());
  if (!mutex || ::WaitForSingleObject(mutex, 5000) != WAIT_OBJECT_0) return kChildFailed;
  ::ExitProcess(0);
}

// Keeps a file open without delete sharing, so nobody can move another file over it.
int HoldFile(const std::vector<std::wstring>& args) {
  if (args.size() != 3) return kChildBadArguments;
  base::ScopedHandle file(
      ::CreateFileW(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!file.IsValid()) return kChildFailed;
  Signal(args[1]);
  base::ScopedHandle release(::OpenEventW(SYNCHRONIZE, FALSE, args[2].c_str()));
  if (!release.IsValid()) return kChildFailed;
  ::WaitForSingleObject(release.Get(), 60000);
  return 0;
}

// Logs COUNT numbered lines tagged TAG into PATH through the real file logger.
int LogLines(const std::vector<std::wstring>& args) {
  if (args.size() != 3) return kChildBadArguments;
  base::InstallLogSink(std::make_unique<zovuzerivo::FileLogger>(args[0], zovuzerivo::kLogFileMaxSize));
  const unsigned long count = std::stoul(args[1]);
  for (unsigned long i = 0; i < count; ++i) LOG(INFO) << args[2] << " line " << i;
  return 0;
}

int WriteMasterId(const std::vector<std::wstring>& args) {
  if (args.size() != 1) return kChildBadArguments;
  lite_installer::SetMasterInstallerId(static_cast<uint32_t>(std::stoul(args[0])));
  return 0;
}

// Exit code 0 when the installer's lock on the named mutex is obtained, 1 when not.
int TryMutex(const std::vector<std::wstring>& args) {
  if (args.size() != 1) return kChildBadArguments;
  lite_installer::InstanceLock lock(args[0].c_str());
  return lock.Acquire() ? 0 : 1;
}

// Shows a top-level window, tells the parent, and keeps it until the parent releases it.
int ShowWindow(const std::vector<std::wstring>& args) {
  if (args.size() != 2) return kChildBadArguments;
  HWND window = ::CreateWindowExW(0, L"STATIC", L"korvel child", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr,
                                  nullptr, nullptr, nullptr);
  if (!window) return kChildFailed;
  base::ScopedHandle release(::OpenEventW(SYNCHRONIZE, FALSE, args[1].c_str()));
  if (!release.IsValid()) return kChildFailed;
  Signal(args[0]);
  HANDLE handle = release.Get();
  const DWORD deadline = ::GetTickCount() + 60000;
  while (::MsgWaitForMultipleObjects(1, &handle, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0 &&
         ::GetTickCount() < deadline) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  ::DestroyWindow(window);
  return 0;
}

int IsSilent(const std::vector<std::wstring>&) { return lite_installer::IsSilentCommandLine() ? 1 : 0; }

// Where the delay-load failure text goes when the process dies of it.
std::wstring g_delay_load_report_path;

LONG WINAPI WriteDelayLoadReport(EXCEPTION_POINTERS*) {
  HANDLE file = ::CreateFileW(g_delay_load_report_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, lite_installer::g_delay_load_failure_text,
                static_cast<DWORD>(strlen(lite_installer::g_delay_load_failure_text)), &written, nullptr);
    ::CloseHandle(file);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

// Calls a delay-loaded function whose library, or which itself, does not exist.
int CallMissing(const std::vector<std::wstring>& args, void (*call)()) {
  if (args.empty()) return kChildBadArguments;
  g_delay_load_report_path = args[0];
  ::SetUnhandledExceptionFilter(&WriteDelayLoadReport);
  call();
  return kChildFailed;
}

int RunChildRole(const std::wstring& role, const std::vector<std::wstring>& args) {
  if (role == L"hold-mutex") return HoldMutex(args);
  if (role == L"abandon-mutex") return AbandonMutex(args);
  if (role == L"hold-file") return HoldFile(args);
  if (role == L"log-lines") return LogLines(args);
  if (role == L"write-master-id") return WriteMasterId(args);
  if (role == L"try-mutex") return TryMutex(args);
  if (role == L"show-window") return ShowWindow(args);
  if (role == L"is-silent") return IsSilent(args);
  if (role == L"delay-missing-library") return CallMissing(args, [] { KorvelAbsentFunction(); });
  if (role == L"guard-delay-load") return GuardDelayLoadChild(args);
  if (role == L"raise-outside-guard") return RaiseOutsideGuardChild(args);
  if (role == L"elevated-copy") return ElevatedCopyChild(args);
  if (role == L"secure-environment") return SecureEnvironmentChild(args);
  if (role == L"execute-as-admin") return ExecuteAsAdminChild(args);
  if (role == L"user-id") return UserIdChild(args);
  if (role == L"hung-install-thread") return HungInstallThreadChild(args);
  if (role == L"scale-factor") return ScaleFactorChild(args);
  if (role == L"theme-faces") return ThemeFacesChild(args);
  if (role == L"uncaught-exception") return UncaughtExceptionChild(args);
  if (role == L"delay-missing-function") return CallMissing(args, [] { KorvelNoSuchFunction(); });
  return kChildBadArguments;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring child_switch = L"--child=";
  if (argc >= 2 && std::wstring(argv[1]).compare(0, child_switch.size(), child_switch) == 0) {
    return RunChildRole(std::wstring(argv[1]).substr(child_switch.size()),
                        std::vector<std::wstring>(argv + 2, argv + argc));
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
