// Start-up steps whose subsystems are not written yet. Each stand-in here does the least that keeps
// the start-up sequence honest (it claims no check it did not make) and is removed, one by one, as
// the real subsystem arrives. Only the entry point may use this file.
#ifndef LITE_INSTALLER_UNBUILT_STEPS_WIN_H_
#define LITE_INSTALLER_UNBUILT_STEPS_WIN_H_

#include <cstdint>
#include <string>

namespace lite_installer {

class BrandPackageInfo;
class DistribInfoParams;

namespace unbuilt {

// No window yet: the "window" ends at once as if finished, with nothing installed.
int RunMainWindow(const BrandPackageInfo& brand, const DistribInfoParams& distribution, int* installer_result);

}  // namespace unbuilt
}  // namespace lite_installer

#endif  // LITE_INSTALLER_UNBUILT_STEPS_WIN_H_
