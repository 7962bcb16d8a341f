// The process's view of the delayed-parameter block: a section of the executable image marked
// shared, so every process started from the same installer file reads and writes the same bytes.
// The installer writes it (Installer::ElevatedProcessHolder::WriteDelayedParams) before it releases
// its elevated copy; the copy reads it only after that release.
#ifndef LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_WIN_H_
#define LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_WIN_H_

#include "lite_installer/elevation/delayed_params.h"

namespace lite_installer {

class CommandLine;

// The name of the image section that holds the block.
inline constexpr char kDelayedParamsSectionName[] = "Shared";

// The block itself, for code that reads or writes it directly.
DelayedParams* SharedDelayedParams();
// Tests: work on |block| (for example the block of another executable's image mapped into this
// process) instead of this image's own; null goes back to the own block.
void SetSharedDelayedParamsForTesting(DelayedParams* block);

// Applies the block to the setup command line the elevated copy parsed: the archive becomes the
// program, the handed-over paths, times and choices become switches. A website icon file that
// cannot be read or is empty is left out.
void ReadDelayedParams(CommandLine* command_line);

// Why running setup failed, as the process that ran it recorded it; kNone when it did not fail
// in one of the ways the window explains.
SetupErrorKind GetSetupErrorKind();
void SetSetupErrorKind(SetupErrorKind kind);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_WIN_H_
