#include "lite_installer/unbuilt_steps_win.h"

#include <windows.h>

#include "lite_installer/exit_codes.h"

namespace lite_installer {
namespace unbuilt {

int RunMainWindow(const BrandPackageInfo&, const DistribInfoParams&, int* installer_result) {
  *installer_result = kExitNothingRan;
  return 1;
}

}  // namespace unbuilt
}  // namespace lite_installer
