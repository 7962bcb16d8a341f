/*
 * Decodes a fixed list of pictures on one background thread that the constructor starts. Take
 * first waits for that thread to end, then hands out each decoded bitmap once and decodes on the
 * window thread otherwise. The destructor also waits, so the thread never outlives entries_.
 */
#include "lite_installer/ui/picture_preload_win.h"

#include <process.h>

#include <utility>

#include "lite_installer/ui/installation_window_theme_win.h"

namespace lite_installer {

PicturePreload::PicturePreload(const InstallationWindowThemeBase& theme, std::vector<ThemeImage> pictures)
    : theme_(theme) {
  entries_.reserve(pictures.size());
  for (ThemeImage picture : pictures) entries_.push_back({picture, ResourceBitmap(), false, false});
  // Through the C runtime: the thread allocates.
  thread_ = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &PicturePreload::Decode, this, 0, nullptr));
}

PicturePreload::~PicturePreload() { Join(); }

// static
unsigned __stdcall PicturePreload::Decode(void* self) {
  auto* preload = static_cast<PicturePreload*>(self);
  for (Entry& entry : preload->entries_) {
    entry.bitmap = preload->theme_.LoadImage(entry.picture);
    entry.decoded = true;
  }
  return 0;
}

void PicturePreload::Join() {
  if (!thread_) return;
  ::WaitForSingleObject(thread_, INFINITE);
  ::CloseHandle(thread_);
  thread_ = nullptr;
}

ResourceBitmap PicturePreload::Take(ThemeImage picture) {
  Join();
  for (Entry& entry : entries_) {
    if (entry.picture != picture || entry.taken) continue;
    entry.taken = true;
    // A second request for the same picture, or one the thread never reached, is decoded again
    // here.
    if (entry.decoded) return std::move(entry.bitmap);
    break;
  }
  return theme_.LoadImage(picture);
}

}  // namespace lite_installer
