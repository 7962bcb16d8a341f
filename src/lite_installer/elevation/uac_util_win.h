// The two questions the elevation logic asks the system: is the user an administrator, and does the
// system prompt before it elevates.
#ifndef LITE_INSTALLER_ELEVATION_UAC_UTIL_WIN_H_
#define LITE_INSTALLER_ELEVATION_UAC_UTIL_WIN_H_

#include <windows.h>

namespace lite_installer {

class InstallUACUtil {
 public:
  InstallUACUtil() = delete;

  // Whether the user of |process| belongs to the built-in Administrators group. The group's state
  // in the token does not matter, so an administrator's filtered token under UAC counts too.
  static bool IsUserAnAdminGroup(HANDLE process);

  // Whether administrators are asked before elevation ("ConsentPromptBehaviorAdmin" is not 0; a
  // missing value reads as 0).
  static bool AreUACNotificationsEnabled();
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_UAC_UTIL_WIN_H_
