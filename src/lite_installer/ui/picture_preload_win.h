// Decodes the pictures the first screen draws on a thread of its own, while the window thread
// creates the dialog and its controls, so that the first paint waits for neither in turn. The
// decoded pictures are handed over once the thread has ended: the window thread never reads what
// the decoding thread still writes.
#ifndef LITE_INSTALLER_UI_PICTURE_PRELOAD_WIN_H_
#define LITE_INSTALLER_UI_PICTURE_PRELOAD_WIN_H_

#include <windows.h>

#include <vector>

#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/window_theme.h"

namespace lite_installer {

class InstallationWindowThemeBase;

class PicturePreload {
 public:
  // Starts decoding |pictures| as |theme| chooses them; the graphics runtime must be started and
  // stay so until this object is gone. Without a thread the pictures are decoded by Take.
  PicturePreload(const InstallationWindowThemeBase& theme, std::vector<ThemeImage> pictures);
  PicturePreload(const PicturePreload&) = delete;
  PicturePreload& operator=(const PicturePreload&) = delete;
  // Waits for the thread.
  ~PicturePreload();

  // The picture, decoded ahead (the first time it is asked for) or now.
  ResourceBitmap Take(ThemeImage picture);

 private:
  struct Entry {
    ThemeImage picture;
    ResourceBitmap bitmap;
    bool decoded = false;
    bool taken = false;
  };

  static unsigned __stdcall Decode(void* self);
  void Join();

  const InstallationWindowThemeBase& theme_;
  // Written by the thread alone until it has ended; read by the window thread only after that.
  std::vector<Entry> entries_;
  HANDLE thread_ = nullptr;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_PICTURE_PRELOAD_WIN_H_
