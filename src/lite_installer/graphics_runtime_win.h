// The window system as the installer's windows need it on the entry thread: COM, the thread's
// connection to the window manager, the common controls the windows use, and GDI+. Started once by
// the entry point for the roles that may show a window, and shut down in reverse when it goes.
#ifndef LITE_INSTALLER_GRAPHICS_RUNTIME_WIN_H_
#define LITE_INSTALLER_GRAPHICS_RUNTIME_WIN_H_

#include <windows.h>

#include <cstdint>

namespace lite_installer {

class GraphicsRuntime {
 public:
  GraphicsRuntime();
  GraphicsRuntime(const GraphicsRuntime&) = delete;
  GraphicsRuntime& operator=(const GraphicsRuntime&) = delete;
  ~GraphicsRuntime();

  bool com_initialized() const { return com_initialized_; }
  bool gdiplus_started() const { return gdiplus_token_ != 0; }

 private:
  bool com_initialized_ = false;
  ULONG_PTR gdiplus_token_ = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_GRAPHICS_RUNTIME_WIN_H_
