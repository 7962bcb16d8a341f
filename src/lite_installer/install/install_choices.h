// What the user chose on the first screen (or the switches chose for a silent run), and when.
//
// The window thread fills these in and then lets the install thread go on (Installer::
// ContinueInstallation sets the continue event after the last write); the install thread reads them
// only after that event. The event is their one hand-off, so they need no lock.
#ifndef LITE_INSTALLER_INSTALL_INSTALL_CHOICES_H_
#define LITE_INSTALLER_INSTALL_INSTALL_CHOICES_H_

#include <cstdint>

#include "base/windows_version.h"

namespace lite_installer {

struct InstallChoices {
  // Make the browser the default browser after import. Windows 8 and 8.1 show their own default-app
  // choice, so there the option stays off: set it through SetMakeDefault.
  bool make_default = false;
  // 0: no; any other value: yes.
  uint8_t send_statistics = 0;
  // Pin the browser to the taskbar.
  bool install_kvpin = true;
  // Microseconds of the unbiased interrupt time; 0 until the Install click and the start.
  int64_t install_button_time = 0;
  int64_t installation_start_time = 0;

  // Stores |value| unless |version| is Windows 8 or 8.1.
  void SetMakeDefault(bool value, base::WindowsVersion version);
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALL_CHOICES_H_
