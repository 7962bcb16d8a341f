#include "lite_installer/graphics_runtime_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <objidl.h>
// GDI+ wants min/max from the system headers, which NOMINMAX keeps out.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "base/log_statement.h"

namespace lite_installer {

GraphicsRuntime::GraphicsRuntime() {
  com_initialized_ = SUCCEEDED(::CoInitialize(nullptr));
  // Connects this thread to the window manager before the first window exists.
  ::DefWindowProcW(nullptr, WM_NULL, 0, 0);
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LINK_CLASS | ICC_PROGRESS_CLASS};
  if (!::InitCommonControlsEx(&controls)) LOG_WARNING_WITH_CODE(::GetLastError()) << "InitCommonControlsEx failed";
  Gdiplus::GdiplusStartupInput input;
  const Gdiplus::Status status = Gdiplus::GdiplusStartup(&gdiplus_token_, &input, nullptr);
  if (status != Gdiplus::Ok) {
    gdiplus_token_ = 0;
    LOG(WARNING) << "GdiplusStartup failed, status " << static_cast<int>(status);
  }
}

GraphicsRuntime::~GraphicsRuntime() {
  if (gdiplus_token_) Gdiplus::GdiplusShutdown(gdiplus_token_);
  if (com_initialized_) ::CoUninitialize();
}

}  // namespace lite_installer
