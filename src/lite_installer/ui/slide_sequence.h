// The order of the progress screen's slides. The list starts with the pictures the program carries
// (the progress background, and before it the first screen's picture when the first screen is off)
// and grows as slides arrive from the slide server; the slide show asks for index 0, 1, 2 ... and
// cycles through the list. The first screen's picture is shown at the start and once more after the
// first full cycle, then skipped.
//
// The server's files are numbered from 02 on, one number per slide received: a failed download
// asks for the same number again and nothing else moves the numbering, so no number is asked for
// twice after it arrived and none is skipped.
//
// Not thread-safe: the owner serialises the calls (the slide pack holds its lock around them).
#ifndef LITE_INSTALLER_UI_SLIDE_SEQUENCE_H_
#define LITE_INSTALLER_UI_SLIDE_SEQUENCE_H_

#include <string>

#include "base/windows_version.h"

namespace lite_installer {

// Slides are PNG files from Windows 8 on and JPEG files before, where PNG decoding of large pictures
// is slow.
inline bool SlidesArePng(base::WindowsVersion version) { return version >= base::VERSION_WIN8; }

class SlideSequence {
 public:
  // |initial_slides|: the pictures the list starts with (1, or 2 with the first screen's picture).
  explicit SlideSequence(int initial_slides);

  int count() const { return count_; }
  // One more slide at the end of the list.
  void AddDownloaded();

  // The list position to show for the slide show's |index| (0 first), or -1 for an empty list.
  // Moves the cycle on as the rules above say.
  int PositionFor(int index);
  // Whether the last position asked for was the first screen's picture at the very start.
  bool on_first_image() const { return on_first_image_; }

  // The file to ask the server for next: "02.png", "03.png" ... "10.png", or ".jpg" without |png|.
  std::string NextFileName(bool png) const;

 private:
  const bool first_screen_picture_;
  int count_;
  int downloaded_ = 0;
  int wrap_offset_ = 0;
  bool wrapped_once_ = false;
  bool on_first_image_ = false;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_SLIDE_SEQUENCE_H_
