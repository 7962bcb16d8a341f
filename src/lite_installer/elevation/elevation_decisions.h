// The decisions behind restarting the installer with administrator rights and behind the start-up
// DLL-search hardening, kept apart from the system calls that carry them out.
#ifndef LITE_INSTALLER_ELEVATION_ELEVATION_DECISIONS_H_
#define LITE_INSTALLER_ELEVATION_ELEVATION_DECISIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "lite_installer/command_line.h"

namespace lite_installer {

// ---- Restarting elevated. ----

struct ElevationCheck {
  bool need = false;
  // Why not, as the log says it; empty when an elevated restart is wanted.
  std::string reason;
};

// Whether an installer with |command_line| should start an elevated copy of itself: only an
// administrator on Vista or later (|windows_version| on the version scale) who is installing, and
// never from the elevated copy itself.
ElevationCheck CheckNeedStartThisProcessAsAdmin(bool user_is_admin, int windows_version,
                                                const CommandLine& command_line);

// The elevated copy's command line: the installer's own, marked as the copy, naming its parent and
// carrying the setup command line the parent prepared.
CommandLine BuildElevatedCommandLine(const CommandLine& own_command_line, uint32_t parent_process_id,
                                     const std::wstring& setup_command_line);

// The parameters part of |command_line|: rendered with an empty program, so it starts with a blank.
std::wstring RenderParametersOnly(const CommandLine& command_line);

// A process id written as unsigned decimal: digits only, within 32 bits.
bool ParseProcessId(std::string_view text, uint32_t* process_id);

// A window handle written as unsigned decimal; 0 when the text is not one.
uint64_t ParseWindowHandle(std::wstring_view text);

// ---- Start-up DLL-search hardening. ----

// The verdict when the system can restrict the DLL search path: in force only when both
// restrictions took.
int DllSearchRestrictionResult(bool search_path_mode_set, bool default_directories_set);

// A relaunch from a protected directory is due unless this process is such a relaunched copy or the
// elevated copy.
bool ShouldRelaunchFromProtectedDirectory(const CommandLine& command_line);

// The relaunched copy's command line: the own one with the program replaced by the copy.
CommandLine BuildRelaunchCommandLine(const CommandLine& own_command_line, const std::wstring& copy_path);

// The verdict of a relaunch. |waited|: the copy's end was awaited and |copy_exit_code| read.
int RelaunchResult(bool started, bool waited, int32_t copy_exit_code);

// Whether a directory entry named |file_name| matches "*.dll" (case-insensitive).
bool IsDllFileName(std::wstring_view file_name);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_ELEVATION_DECISIONS_H_
