// What a start with a window shows instead of the window when the disk is too full to install.
#ifndef LITE_INSTALLER_UI_DISK_SPACE_NOTICE_WIN_H_
#define LITE_INSTALLER_UI_DISK_SPACE_NOTICE_WIN_H_

#include <windows.h>

namespace lite_installer {

class BrandPackageInfo;

// Shows the not-enough-disk-space notice alone, in the brand's language and faces at the process's
// scale factor, and returns when the user closes it: 1 for its button, 213 for the cross, -1 when
// it could not be shown. Needs the graphics runtime of the calling thread.
INT_PTR ShowDiskSpaceNotice(const BrandPackageInfo& brand);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_DISK_SPACE_NOTICE_WIN_H_
