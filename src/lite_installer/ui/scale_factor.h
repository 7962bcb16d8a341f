// The display scale factor every size of the window is multiplied by, and the statistics report as
// "dpi": forced by `force-device-scale-factor`, else the screen's logical pixels per inch over 96.
#ifndef LITE_INSTALLER_UI_SCALE_FACTOR_H_
#define LITE_INSTALLER_UI_SCALE_FACTOR_H_

#include <string>

namespace lite_installer {

class CommandLine;

// The scale factor forced by the `force-device-scale-factor` switch's text: the decimal number it
// starts with (as C strtod reads one), or 0 when it is no number, not above zero or infinite (the
// screen then decides).
double ParseForcedScaleFactor(const std::string& text);

// The forced factor of |command_line|, else the screen's logical pixels per inch over 96, else 1.
// Computed anew on each call.
double DisplayScaleFactor(const CommandLine& command_line);

// The process's factor: DisplayScaleFactor of the process's command line, computed on the first call
// (the window thread's) and kept.
double ScaleFactor();

// |value| times |factor|, truncated toward zero.
int ScaleInt(int value, double factor);
inline int ScaleInt(int value) { return ScaleInt(value, ScaleFactor()); }

// A picture with a normal and a double-resolution variant (resource ids; 0 where there is none):
// which one to load for |factor|, and the scale between its pixels and the window's.
struct ResourceChoice {
  int id;
  double scale;
};
ResourceChoice ChooseResource(int normal_id, int double_id, double factor);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_SCALE_FACTOR_H_
