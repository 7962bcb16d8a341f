/*
 * Wraps the system-free helpers with system calls. It holds a named mutex that keeps one installer
 * instance per session, and the processor check. It loads strings from string-table resources in a
 * chosen language and shows the localized error box. It brings another process's first visible
 * window to the foreground, opens a window to a message from less privileged processes, and
 * applies the silent-run test to the raw command line.
 */
#include "lite_installer/system_helpers_win.h"

#include "base/log_statement.h"
#include "base/windows_version.h"
#include "lite_installer/system_helpers.h"

namespace lite_installer {

const wchar_t kInstanceMutexName[] = L"Local\\KorvelBrowserLiteInstallerMutex-E523E369-4A72-4B13-AD57-5B956174172A";

namespace {

constexpr UINT kCaptionTextId = 484;
constexpr UINT kFirstLineTextId = 485;

bool SystemProcessorFeature(DWORD feature) { return ::IsProcessorFeaturePresent(feature) != FALSE; }

// Passed to EnumWindows through its LPARAM: the process id goes in, and the first visible window
// of that process comes out, or null when there is none.
struct FirstWindowSearch {
  DWORD process_id;
  HWND window;
};

BOOL CALLBACK FindFirstProcessWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<FirstWindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // Hidden helper windows (GDI+, COM) belong to the process too; only a visible one can come forward.
  if (owner != search->process_id || !::IsWindowVisible(window)) return TRUE;
  search->window = window;
  // Returning FALSE stops the enumeration at this window.
  return FALSE;
}

void ActivateWindow(HWND window) {
  ::BringWindowToTop(window);
  ::SetForegroundWindow(window);
}

}  // namespace

// The mutex is created unowned; if creation fails the handle stays invalid and Acquire refuses.
InstanceLock::InstanceLock(const wchar_t* name) : mutex_(::CreateMutexW(nullptr, FALSE, name)) {}

InstanceLock::~InstanceLock() {
  if (acquired_) ::ReleaseMutex(mutex_.Get());
}

bool InstanceLock::Acquire() {
  if (!mutex_.IsValid()) return false;
  // A zero time-out only tests the mutex: while another instance owns it the result is a time-out
  // and Acquire returns false.
  const DWORD result = ::WaitForSingleObject(mutex_.Get(), 0);
  if (result == WAIT_ABANDONED) {
    // The wait made us the owner all the same; give it back so it stays usable for the next owner.
    ::ReleaseMutex(mutex_.Get());
    return false;
  }
  acquired_ = result == WAIT_OBJECT_0;
  return acquired_;
}

bool IsCpuSupported(int* text_id, ProcessorFeatureQuery query) {
  if (!query) query = &SystemProcessorFeature;
  return EvaluateCpuFeatures(query(PF_XMMI64_INSTRUCTIONS_AVAILABLE), query(PF_SSE3_INSTRUCTIONS_AVAILABLE), text_id);
}

std::wstring LoadLocalizedString(HMODULE module, WORD language, UINT id) {
  if (!module) module = ::GetModuleHandleW(nullptr);
  // Strings are stored sixteen to a block, with block id / 16 + 1 at index id % 16, so id 485 is
  // string 5 of block 31.
  HRSRC resource = ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
  if (!resource) return std::wstring();
  HGLOBAL loaded = ::LoadResource(module, resource);
  const auto* block = static_cast<const uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
  if (!block) return std::wstring();
  const std::u16string text = StringFromStringTableBlock(block, ::SizeofResource(module, resource), id % 16);
  // Each UTF-16 unit is widened one to one, since wchar_t is 16 bits on Windows.
  return std::wstring(text.begin(), text.end());
}

void ShowInstallErrorBox(WORD language, UINT text_id) {
  const std::wstring caption = LoadLocalizedString(nullptr, language, kCaptionTextId);
  // A missing string contributes an empty part, so the box still shows.
  const std::wstring text = LoadLocalizedString(nullptr, language, kFirstLineTextId) + L"\n" +
                            LoadLocalizedString(nullptr, language, text_id);
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void BringProcessWindowToTop(uint32_t process_id) {
  if (process_id == 0) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to bring process window to top: wrong process id";
    return;
  }
  FirstWindowSearch search = {process_id, nullptr};
  ::EnumWindows(&FindFirstProcessWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.window) return;

  const DWORD window_thread = ::GetWindowThreadProcessId(search.window, nullptr);
  const DWORD foreground_thread = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
  // Attaching to the foreground thread's input lets the activation be accepted; this is skipped
  // when there is no foreground window or it is already on this thread.
  const bool attached = foreground_thread != 0 && foreground_thread != window_thread &&
                        ::AttachThreadInput(window_thread, foreground_thread, TRUE);
  ActivateWindow(search.window);
  if (attached) ::AttachThreadInput(window_thread, foreground_thread, FALSE);
  if (::GetForegroundWindow() == search.window) return;

  // The system refuses to hand the foreground over while its lock time-out runs; lift it briefly.
  DWORD timeout = 0;
  ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  ActivateWindow(search.window);
  ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
}

bool AllowWindowMessage(HWND window, UINT message) {
  const base::WindowsVersion version = base::GetWindowsVersion();
  // Before Vista there is no message filter, so every message already gets through.
  if (version < base::VERSION_VISTA) return true;
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (!user32) return false;
  // Windows 7 and later open only this window; Vista has only the process-wide filter, which
  // ignores |window|.
  if (version >= base::VERSION_WIN7) {
    using ChangeFilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    auto change = reinterpret_cast<ChangeFilterEx>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
    return change && change(window, message, kAllow, nullptr);
  }
  using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
  auto change =
      reinterpret_cast<ChangeFilter>(reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")));
  constexpr DWORD kAdd = 1;  // MSGFLT_ADD
  return change && change(message, kAdd);
}

bool IsSilentCommandLine() {
  const wchar_t* command_line = ::GetCommandLineW();
  // A process without a command line is treated as silent.
  return !command_line || CommandLineTextIsSilent(command_line);
}

}  // namespace lite_installer
