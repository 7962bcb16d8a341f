#include <windows.h>

#include "lite_installer/command_line.h"
#include "lite_installer/switches.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

double DisplayScaleFactor(const CommandLine& command_line) {
  const double forced = ParseForcedScaleFactor(command_line.GetSwitchValueASCII(switches::kForceDeviceScaleFactor));
  if (forced != 0) return forced;
  HDC screen = ::GetDC(nullptr);
  if (!screen) return 1.0;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

double ScaleFactor() {
  // First used on the window thread, before any other thread asks; a static keeps the first answer.
  static const double factor = DisplayScaleFactor(*CommandLine::ForCurrentProcess());
  return factor;
}

}  // namespace lite_installer
