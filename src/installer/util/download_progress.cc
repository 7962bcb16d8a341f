/*
 * Builds the download's headers and error texts, reads an error's trailing code back, and drives
 * one download attempt through injected steps, turning the sink's count and the announced length
 * into progress and time-left reports.
 */
#include "installer/util/download_progress.h"

#include <cstdint>

namespace installer {

namespace {

constexpr uint32_t kEstimateIntervalMs = 60000;
constexpr uint64_t kSlowDownloadSeconds = 120;

}  // namespace

std::string DownloadRequestHeaders(const base::OsVersionNumbers& numbers) {
  return "Accept: */*\r\nSec-CH-UA-Platform: \"Windows\"\r\nSec-CH-UA-Platform-Version: \"" +
         std::to_string(numbers.major) + "." + std::to_string(numbers.minor) + "." + std::to_string(numbers.revision) +
         "\"";
}

std::string DownloadStageError(const char* prefix, uint32_t code) { return prefix + std::to_string(code); }

std::string FinalQueryInfoError(uint32_t status, uint32_t last_error) {
  return "final_query_info-" + std::to_string(status) + "-" + std::to_string(last_error);
}

uint32_t DownloadErrorCode(const std::string& error) {
  const size_t dash = error.rfind('-');
  // The code is the digits after the last dash. Texts with more than 10 digits cannot fit and are
  // refused here; 4294967296 passes this length check but is caught below.
  if (dash == std::string::npos || dash + 1 == error.size() || error.size() - dash - 1 > 10) return 0;
  uint64_t code = 0;
  for (size_t i = dash + 1; i < error.size(); ++i) {
    if (error[i] < '0' || error[i] > '9') return 0;
    code = code * 10 + static_cast<uint64_t>(error[i] - '0');
  }
  return code > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(code);
}

bool ResumeLandedAt(uint32_t sink_count, uint32_t position) { return position == sink_count; }

bool DriveDownload(const DownloadSteps& steps, const ByteSink& sink, DownloadProgressListener* listener) {
  // A sink that already holds bytes is resuming, so the progress shown earlier is left in place.
  if (listener && sink.count() == 0) {
    listener->SetProgress(0.0f);
    listener->SetTimeLeft(-1, DownloadProgressListener::kTimeLeftUnknown);
  }
  const uint32_t start = steps.now_ms();
  uint32_t last_estimate = 0;  // milliseconds after the start
  for (;;) {
    if (steps.stop_requested && steps.stop_requested()) return false;
    if (steps.read_chunk() == 0) {
      const bool complete = steps.finalize();
      if (complete && listener) {
        listener->SetProgress(1.0f);
        listener->SetTimeLeft(0, DownloadProgressListener::kTimeLeftFinished);
      }
      return complete;
    }
    const uint32_t now = steps.now_ms();
    const uint32_t total = steps.content_length();
    // Without an announced length there is no fraction or estimate, only further reading.
    if (total == 0) continue;
    const uint32_t done = sink.count();
    // A server that sends more than it announced must not take the bar past its end.
    if (listener) listener->SetProgress(done >= total ? 1.0f : static_cast<float>(static_cast<double>(done) / total));
    const uint32_t elapsed = now - start;  // wraps correctly across the tick count's overflow
    // Estimates start a minute in and repeat at most once a minute; done == 0 also keeps the
    // division below from dividing by zero.
    if (done == 0 || elapsed - last_estimate < kEstimateIntervalMs) continue;
    // A sink that holds more than the announced length has nothing left to wait for.
    const uint64_t left = total > done ? total - done : 0;
    // Scales the elapsed time by the bytes left per byte done: after 90000 ms with 1 MB of 4 MB, 3
    // MB are left, which gives 270 s and, with 90 s elapsed, a slow report.
    const uint64_t remaining_seconds = (left * elapsed / done) / 1000;
    last_estimate = elapsed;
    if (listener) {
      if (elapsed / 1000 + remaining_seconds > kSlowDownloadSeconds) listener->OnSlowDownload();
      const uint64_t shown = remaining_seconds > INT32_MAX ? INT32_MAX : remaining_seconds;
      listener->SetTimeLeft(static_cast<int32_t>(shown), DownloadProgressListener::kTimeLeftEstimate);
    }
  }
}

}  // namespace installer
