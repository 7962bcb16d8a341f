// The progress screen's slides: the pictures the program carries, and more fetched from the slide
// server on a thread of their own while the installation runs (files x2/02.png, 03.png ... until the
// server has no more). The slide show asks for them by index (slide_sequence.h has the order).
//
// Closing the window must not wait for a server that never answers: the pack's end waits a moment
// for a download in flight and then leaves the thread to finish by itself. The thread adds no slide
// after the end (slides are decoded under a lock the end takes), and the slides go with the pack.
#ifndef LITE_INSTALLER_UI_BACKGROUND_SLIDES_PACK_WIN_H_
#define LITE_INSTALLER_UI_BACKGROUND_SLIDES_PACK_WIN_H_

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class BackgroundSlidesPack {
 public:
  struct Options {
    // A slide download is abandoned once this long has passed since its request was answered.
    DWORD time_limit_ms = 5000;
    // The thread ends after this many failures in a row; a success starts the count again.
    int max_failures_in_a_row = 10;
    // How long the end waits for a download in flight before it leaves the thread to itself.
    DWORD end_wait_ms = 1000;
  };

  // |initial_slides|: the progress background, preceded by the first screen's picture when the
  // first screen is off. |base_url| (GetSlideUrl's) ends with "/" (empty: nothing is fetched); files are asked for as
  // "x2/NN.png", or ".jpg" without |png|. Downloaded slides are double resolution: they get |slide_scale|.
  BackgroundSlidesPack(std::vector<ResourceBitmap> initial_slides, std::string base_url, bool png, double slide_scale);
  BackgroundSlidesPack(std::vector<ResourceBitmap> initial_slides, std::string base_url, bool png, double slide_scale,
                       const Options& options);
  BackgroundSlidesPack(const BackgroundSlidesPack&) = delete;
  BackgroundSlidesPack& operator=(const BackgroundSlidesPack&) = delete;
  ~BackgroundSlidesPack();

  // The slide for the slide show's |index|; empty while the list is empty.
  ResourceBitmap GetSlide(int index);
  // Whether the last slide given was the first screen's picture at the very start.
  bool IsOnFirstImage() const;
  // Slides in the list now.
  int count() const;
  // Waits up to |timeout_ms| for the download thread to end by itself (tests).
  bool WaitForDownloadsToEnd(DWORD timeout_ms) const;

 private:
  struct Shared;
  static unsigned __stdcall DownloadThread(void* shared);

  std::shared_ptr<Shared> shared_;
  HANDLE thread_ = nullptr;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_BACKGROUND_SLIDES_PACK_WIN_H_
