#include "lite_installer/ui/slide_show_win.h"

#include <utility>

#include "base/unbiased_interrupt_time_win.h"

namespace lite_installer {

SlideShow::SlideShow(SIZE window_size, std::unique_ptr<BackgroundSlidesPack> pack, HBRUSH brush, int period_ms,
                     int first_index, Clock clock)
    : window_size_(window_size),
      pack_(std::move(pack)),
      brush_(brush),
      period_ms_(period_ms),
      first_index_(first_index),
      clock_(clock ? clock : &base::UnbiasedInterruptTimeMicros) {
  MakeSlide();
}

void SlideShow::MakeSlide() {
  if (has_slide_) counter_ = counter_ == 0 ? first_index_ : counter_ + 1;
  has_slide_ = true;
  bitmap_ = pack_->GetSlide(counter_);
  changed_ = true;
  start_us_ = clock_();
  const int width = bitmap_.Width() < window_size_.cx ? bitmap_.Width() : window_size_.cx;
  slide_rect_ = {0, window_size_.cy - bitmap_.Height(), width, window_size_.cy};
}

bool SlideShow::Tick() {
  if (clock_() >= start_us_ + int64_t{period_ms_} * 1000) MakeSlide();
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

void SlideShow::Draw(HDC dc, const RECT& rect) const {
  if (brush_) ::FillRect(dc, &rect, brush_);
  const int width = slide_rect_.right - slide_rect_.left;
  const int height = slide_rect_.bottom - slide_rect_.top;
  bitmap_.Draw(dc, slide_rect_.left, slide_rect_.top, width, height, 0, 0, width, height);
}

}  // namespace lite_installer
