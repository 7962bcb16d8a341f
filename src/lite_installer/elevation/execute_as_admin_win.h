// The elevated copy's whole role: it waits until its parent has the setup archive and the user has
// clicked Install, then runs setup with administrator rights.
#ifndef LITE_INSTALLER_ELEVATION_EXECUTE_AS_ADMIN_WIN_H_
#define LITE_INSTALLER_ELEVATION_EXECUTE_AS_ADMIN_WIN_H_

namespace lite_installer {

// Reads the switches of the process command line (`parent-installer-process-id`, `setup-cmd-line`),
// waits for the parent's go, its cancel or its end, and on go runs setup with the delayed parameters
// applied. 0 when setup ran well, -1 otherwise.
int ExecuteAsAdmin();

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_EXECUTE_AS_ADMIN_WIN_H_
