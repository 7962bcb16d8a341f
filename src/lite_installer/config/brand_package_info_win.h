// Windows-only seams of the brand package info.
#ifndef LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_WIN_H_
#define LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_WIN_H_

#include <windows.h>

namespace lite_installer {

// Reads the packages from |module|'s resources instead of this program's (null: this program). For
// tests, which load lite_installer.exe as a data file.
void SetBrandResourceModuleForTesting(HMODULE module);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_WIN_H_
