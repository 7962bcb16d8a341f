// The display scale factor the window lays itself out with, and the statistics report as "dpi".
#ifndef LITE_INSTALLER_UI_SCALE_FACTOR_H_
#define LITE_INSTALLER_UI_SCALE_FACTOR_H_

#include <string>

namespace lite_installer {

class CommandLine;

// The scale factor forced by the `force-device-scale-factor` switch's text: the number it starts
// with (C strtod), or 0 when it is no number, not above zero or infinite (the screen then decides).
double ParseForcedScaleFactor(const std::string& text);

// The forced factor of |command_line|, else the screen's logical pixels per inch over 96, else 1.
double DisplayScaleFactor(const CommandLine& command_line);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_SCALE_FACTOR_H_
