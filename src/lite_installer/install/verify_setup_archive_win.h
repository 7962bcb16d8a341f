// The trust check every setup archive passes before it runs: a trusted list signed with one of the
// built-in keys inside the archive, and an Authenticode signature by a certificate on that list.
#ifndef LITE_INSTALLER_INSTALL_VERIFY_SETUP_ARCHIVE_WIN_H_
#define LITE_INSTALLER_INSTALL_VERIFY_SETUP_ARCHIVE_WIN_H_

#include <string>

namespace lite_installer {

bool VerifySetupArchive(const std::wstring& path);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_VERIFY_SETUP_ARCHIVE_WIN_H_
