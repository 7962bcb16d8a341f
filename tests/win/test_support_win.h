// Helpers for the Windows tests: temporary directories, files, the environment, child processes,
// and waiting for what another thread or process does.
#ifndef TESTS_WIN_TEST_SUPPORT_WIN_H_
#define TESTS_WIN_TEST_SUPPORT_WIN_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"

namespace test {

// The running test program, and the directory that holds it (and lite_installer.exe).
std::wstring SelfPath();
std::wstring SelfDirectory();

// A fresh directory under the temporary directory, removed with its contents at the end.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  // With a trailing backslash.
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// A name no other test run uses, for events and mutexes.
std::wstring UniqueName(const wchar_t* prefix);

bool FileExists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::vector<std::string> SplitLines(const std::string& text);

// The value of the environment variable |name|; empty when it is not set.
std::wstring EnvironmentVariable(const wchar_t* name);

// Gives the environment variable |name| the value |value| (nullptr: removes it) until the scope
// ends, then restores what it was.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const std::wstring name_;
  bool was_set_ = false;
  std::wstring saved_;
};

// Asks |predicate| every few milliseconds until it holds or |timeout_ms| have passed; returns
// whether it held. The time-out is a bound for a broken program, never a speed check: a test
// asserts on the result, not on how long it took.
bool WaitUntil(const std::function<bool()>& predicate, DWORD timeout_ms);

// A visible dialog window of this process other than |except| (null: any), for example a notice
// shown over a window; null when there is none.
HWND FindVisibleDialog(HWND except = nullptr);
// The same, of the process |process_id|.
HWND FindVisibleDialogOf(DWORD process_id, HWND except = nullptr);
// The id of the process |process| is a handle of.
DWORD ProcessIdOf(HANDLE process);

// Starts |exe| with |arguments|; with |environment| (NAME=value entries) replacing variables of ours.
base::ScopedHandle StartProcess(const std::wstring& exe, const std::wstring& arguments,
                                const std::vector<std::wstring>& environment = {});
// Starts this test program in one of its child roles (see win_test_main.cc).
base::ScopedHandle StartChild(const std::wstring& role_and_arguments);
// Waits for the process to end; returns its exit code, or STILL_ACTIVE after |timeout_ms|.
DWORD WaitForExitCode(HANDLE process, DWORD timeout_ms = 60000);

// Ends |process| when the scope ends if it still runs, so that a test that stops at a failed
// assertion leaves no child behind (a waiting elevated copy would answer the next test's events).
class ScopedProcessEnd {
 public:
  explicit ScopedProcessEnd(HANDLE process) : process_(process) {}
  ~ScopedProcessEnd();
  ScopedProcessEnd(const ScopedProcessEnd&) = delete;
  ScopedProcessEnd& operator=(const ScopedProcessEnd&) = delete;

 private:
  const HANDLE process_;
};

// Waits for a child to signal the named event; false on time-out.
bool WaitForNamedEvent(HANDLE event, DWORD timeout_ms = 20000);

}  // namespace test

#endif  // TESTS_WIN_TEST_SUPPORT_WIN_H_
