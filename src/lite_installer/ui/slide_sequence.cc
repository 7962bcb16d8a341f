#include "lite_installer/ui/slide_sequence.h"

namespace lite_installer {

SlideSequence::SlideSequence(int initial_slides)
    : first_screen_picture_(initial_slides == 2), count_(initial_slides > 0 ? initial_slides : 0) {}

void SlideSequence::AddDownloaded() {
  ++count_;
  ++downloaded_;
}

int SlideSequence::PositionFor(int index) {
  if (count_ == 0) return -1;
  on_first_image_ = index == 0 && first_screen_picture_;
  if (index < 0) index = 0;
  int position = static_cast<int>((static_cast<long long>(index) + wrap_offset_) % count_);
  if (position == 0) {
    if (wrapped_once_ && first_screen_picture_) {
      // From the third showing on the first screen's picture is skipped: every later index moves on.
      ++wrap_offset_;
      position = 1 % count_;
    } else if (index > 0) {
      // The start is not a wrap: the picture comes once more at the end of the first cycle.
      wrapped_once_ = true;
    }
  }
  return position;
}

std::string SlideSequence::NextFileName(bool png) const {
  const int number = downloaded_ + 2;
  return (number < 10 ? "0" : "") + std::to_string(number) + (png ? ".png" : ".jpg");
}

}  // namespace lite_installer
