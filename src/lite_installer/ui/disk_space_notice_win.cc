#include "lite_installer/ui/disk_space_notice_win.h"

#include <memory>

#include "base/windows_version.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/notice_dialog_win.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

INT_PTR ShowDiskSpaceNotice(const BrandPackageInfo& brand) {
  const ThemeInputs inputs = ThemeInputsFor(base::GetWindowsVersion(), brand);
  const double factor = ScaleFactor();
  // The theme registers the faces the notice draws with, for as long as it shows.
  const InstallationWindowThemeBase theme(inputs, nullptr, factor);
  // The notice's one button only closes it: it needs no actions.
  const NoticeDialogFactory factory(brand.language_id(), inputs, factor, nullptr);
  const std::unique_ptr<NoticeDialog> notice = factory.CreateDiskSpaceNotice();
  return notice ? notice->DoModal(nullptr) : -1;
}

}  // namespace lite_installer
