#include "lite_installer/ui/background_slides_pack_win.h"

#include <process.h>

#include <atomic>
#include <utility>

#include "base/critical_section_win.h"
#include "base/log_statement.h"
#include "installer/util/byte_sink.h"
#include "installer/util/downloader_win.h"
#include "lite_installer/install/download_urls.h"
#include "lite_installer/ui/slide_sequence.h"

namespace lite_installer {

// What the pack and its download thread share; the thread holds it as long as it runs, which may
// be longer than the pack.
struct BackgroundSlidesPack::Shared {
  Shared(std::vector<ResourceBitmap> initial, std::string url, bool use_png, double scale, const Options& limits)
      : slides(std::move(initial)),
        sequence(static_cast<int>(slides.size())),
        base_url(std::move(url)),
        png(use_png),
        slide_scale(scale),
        options(limits) {}

  // Guards |slides| and |sequence|.
  mutable base::CriticalSection list_lock;
  std::vector<ResourceBitmap> slides;
  SlideSequence sequence;
  // Held while a slide is decoded and added; the end takes it to set |ended|, after which nothing
  // is decoded any more (the graphics library may be gone).
  base::CriticalSection decode_lock;
  bool ended = false;
  std::atomic<bool> running{true};

  const std::string base_url;
  const bool png;
  const double slide_scale;
  const Options options;
};

namespace {

// Fetches one slide file into |bytes|: false on any failure, after the time limit, or once the pack
// is ending. The limit is looked at between blocks, and a server that goes silent is given up after
// the same time.
bool FetchSlide(const std::wstring& url, DWORD time_limit_ms, const std::atomic<bool>& running, std::string* bytes) {
  installer::StringByteSink sink;
  installer::Downloader downloader;
  if (time_limit_ms != 0 && time_limit_ms < installer::Downloader::kStallTimeoutMs) {
    downloader.set_stall_timeout(time_limit_ms);
  }
  if (!downloader.OpenDownload(url.c_str(), &sink)) return false;
  const DWORD start = ::GetTickCount();
  while (downloader.ReadChunk() != 0) {
    if (time_limit_ms != 0 && ::GetTickCount() - start > time_limit_ms) return false;
    if (!running) return false;
  }
  if (!running || !downloader.FinalizeDownload(nullptr)) return false;
  *bytes = std::move(sink.bytes());
  return true;
}

}  // namespace

BackgroundSlidesPack::BackgroundSlidesPack(std::vector<ResourceBitmap> initial_slides, std::string base_url, bool png,
                                           double slide_scale)
    : BackgroundSlidesPack(std::move(initial_slides), std::move(base_url), png, slide_scale, Options()) {}

BackgroundSlidesPack::BackgroundSlidesPack(std::vector<ResourceBitmap> initial_slides, std::string base_url, bool png,
                                           double slide_scale, const Options& options)
    : shared_(std::make_shared<Shared>(std::move(initial_slides), std::move(base_url), png, slide_scale, options)) {
  if (shared_->base_url.empty()) return;
  auto* for_thread = new std::shared_ptr<Shared>(shared_);
  thread_ = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &DownloadThread, for_thread, 0, nullptr));
  if (!thread_) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot start the slide download thread.";
    delete for_thread;
  }
}

BackgroundSlidesPack::~BackgroundSlidesPack() {
  shared_->running = false;
  {
    base::ScopedCriticalSection decoding(&shared_->decode_lock);
    shared_->ended = true;
  }
  if (thread_) {
    // A download in flight ends at its next block; one that hangs keeps the thread, not the window.
    ::WaitForSingleObject(thread_, shared_->options.end_wait_ms);
    ::CloseHandle(thread_);
  }
  // The slides go now, on this thread, while the graphics library is still there.
  base::ScopedCriticalSection listing(&shared_->list_lock);
  shared_->slides.clear();
}

ResourceBitmap BackgroundSlidesPack::GetSlide(int index) {
  base::ScopedCriticalSection listing(&shared_->list_lock);
  const int position = shared_->sequence.PositionFor(index);
  return position < 0 ? ResourceBitmap() : shared_->slides[position];
}

bool BackgroundSlidesPack::IsOnFirstImage() const {
  base::ScopedCriticalSection listing(&shared_->list_lock);
  return shared_->sequence.on_first_image();
}

int BackgroundSlidesPack::count() const {
  base::ScopedCriticalSection listing(&shared_->list_lock);
  return static_cast<int>(shared_->slides.size());
}

bool BackgroundSlidesPack::WaitForDownloadsToEnd(DWORD timeout_ms) const {
  return thread_ && ::WaitForSingleObject(thread_, timeout_ms) == WAIT_OBJECT_0;
}

// static
unsigned __stdcall BackgroundSlidesPack::DownloadThread(void* parameter) {
  const std::unique_ptr<std::shared_ptr<Shared>> holder(static_cast<std::shared_ptr<Shared>*>(parameter));
  Shared& shared = **holder;
  int failures = 0;
  while (shared.running) {
    std::string file_name;
    {
      base::ScopedCriticalSection listing(&shared.list_lock);
      file_name = shared.sequence.NextFileName(shared.png);
    }
    const std::string url = shared.base_url + "x2/" + file_name;
    std::string bytes;
    bool added = false;
    if (FetchSlide(WidenUrlBytes(url), shared.options.time_limit_ms, shared.running, &bytes)) {
      base::ScopedCriticalSection decoding(&shared.decode_lock);
      if (shared.ended) break;
      ResourceBitmap slide;
      if (slide.LoadBytes(bytes, shared.slide_scale)) {
        base::ScopedCriticalSection listing(&shared.list_lock);
        shared.slides.push_back(slide);
        shared.sequence.AddDownloaded();
        added = true;
      } else {
        LOG_ERROR_WITH_CODE(::GetLastError())
            << "Failed to load a background slide bitmap from data downloaded from " << url;
      }
    }
    if (added) {
      failures = 0;
    } else if (++failures >= shared.options.max_failures_in_a_row) {
      shared.running = false;
    }
  }
  return 0;
}

}  // namespace lite_installer
