// The progress screen's slide show: each slide of the pack for ten seconds, on the bottom-left
// corner of the window over its background brush, clipped on the right. The window ticks it every
// 20 ms and repaints when it changed; a new slide simply replaces the old one.
#ifndef LITE_INSTALLER_UI_SLIDE_SHOW_WIN_H_
#define LITE_INSTALLER_UI_SLIDE_SHOW_WIN_H_

#include <windows.h>

#include <cstdint>
#include <memory>

#include "lite_installer/ui/background_slides_pack_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class SlideShow {
 public:
  // Microseconds of a monotonic clock.
  using Clock = int64_t (*)();

  static constexpr int kPeriodMs = 10000;
  static constexpr int kFirstIndex = 1;

  // |brush| stays the caller's. The first slide (index 0) is made at once.
  SlideShow(SIZE window_size, std::unique_ptr<BackgroundSlidesPack> pack, HBRUSH brush, int period_ms = kPeriodMs,
            int first_index = kFirstIndex, Clock clock = nullptr);
  SlideShow(const SlideShow&) = delete;
  SlideShow& operator=(const SlideShow&) = delete;

  // Moves to the next slide when the current one's time is up. True when the slide changed since
  // the last call.
  bool Tick();
  // Fills |rect| with the brush and draws the current slide into its place.
  void Draw(HDC dc, const RECT& rect) const;

  bool HasAdvanced() const { return counter_ != 0; }
  bool IsOnFirstImage() const { return pack_->IsOnFirstImage(); }
  const ResourceBitmap& CurrentBitmap() const { return bitmap_; }
  const RECT& slide_rect() const { return slide_rect_; }

 private:
  void MakeSlide();

  const SIZE window_size_;
  const std::unique_ptr<BackgroundSlidesPack> pack_;
  const HBRUSH brush_;
  const int period_ms_;
  const int first_index_;
  const Clock clock_;
  int counter_ = 0;
  bool has_slide_ = false;
  ResourceBitmap bitmap_;
  bool changed_ = false;
  int64_t start_us_ = 0;
  RECT slide_rect_ = {};
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_SLIDE_SHOW_WIN_H_
