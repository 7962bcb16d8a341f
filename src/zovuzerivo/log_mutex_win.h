// The named mutex that serialises every writer of one log file. The user's installer and its elevated
// copy write the same file, so the mutex must open from either, whichever of them created it.
#ifndef ZOVUZERIVO_LOG_MUTEX_WIN_H_
#define ZOVUZERIVO_LOG_MUTEX_WIN_H_

#include <windows.h>

#include <string>

#include "base/scoped_handle_win.h"
#include "base/user_object_security_win.h"

namespace zovuzerivo {

class LogMutex {
 public:
  // |name| as LogMutexName gives it. The security descriptor is built here, once.
  explicit LogMutex(std::wstring name);
  LogMutex(const LogMutex&) = delete;
  LogMutex& operator=(const LogMutex&) = delete;

  // Creates the mutex, not owned, or opens the one another writer created. Invalid on failure.
  base::ScopedHandle Create();

 private:
  const std::wstring name_;
  base::UserObjectSecurity security_;
};

}  // namespace zovuzerivo

#endif  // ZOVUZERIVO_LOG_MUTEX_WIN_H_
