/*
 * Stores the make-default choice only outside Windows 8 and 8.1, where it stays off.
 */
#include "lite_installer/install/install_choices.h"

namespace lite_installer {

void InstallChoices::SetMakeDefault(bool value, base::WindowsVersion version) {
  if (version < base::VERSION_WIN8 || version >= base::VERSION_WIN10) make_default = value;
}

}  // namespace lite_installer
