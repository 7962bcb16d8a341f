// What the Windows version alone says about making the browser the default one, and how the answer
// of a probing child copy of the installer is read. Decisions only: no system calls here.
#ifndef WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_SUPPORT_H_
#define WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_SUPPORT_H_

#include <cstdint>
#include <string>

#include "base/windows_version.h"

namespace installer {
namespace win10_default_browser {

// Exit codes of the helper role: the private registration interface can / cannot be used.
constexpr int kInterfaceUsableExitCode = 700;
constexpr int kInterfaceUnusableExitCode = 701;

// How long a probing child may take, and the exit code it is terminated with when it takes longer.
constexpr uint32_t kProbeTimeoutMs = 3000;
constexpr uint32_t kProbeTimeoutExitCode = 22;

enum class VersionVerdict {
  kSupported,
  kUnsupported,
  kNeedsProbe,  // a Windows 10 build whose private interface must be tried
};

// Builds whose private interface is known to work: newer than 17703, or 17134 from update build
// revision 319 on.
bool HasKnownGoodInterface(const base::OsVersionNumbers& numbers);

// Windows 7 and older: supported. Known-good builds: supported. Windows 8 and 8.1: not supported.
// Any other Windows 10 build: only a probe can tell.
VersionVerdict VerdictForVersion(base::WindowsVersion version, const base::OsVersionNumbers& numbers);

enum class ProbeOutcome {
  kUsable,
  kUnusable,
  kCrashed,      // the child ended with a negative code, as a process killed by an exception does
  kUnknownCode,  // anything else
};

// |exit_code| is the child's 32-bit exit code read as signed.
ProbeOutcome ProbeOutcomeFromExitCode(int32_t exit_code);

// The exit code of the helper role for the probe's answer.
int HelperExitCode(bool interface_usable);

// "0x80004002": the form COM results take in the probe's log lines.
std::string FormatHResult(int32_t result);

}  // namespace win10_default_browser
}  // namespace installer

#endif  // WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_SUPPORT_H_
