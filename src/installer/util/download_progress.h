// The parts of a download attempt that decide rather than talk to the network: the request headers,
// the error strings, the resume check, and the progress and time-left reports.
#ifndef INSTALLER_UTIL_DOWNLOAD_PROGRESS_H_
#define INSTALLER_UTIL_DOWNLOAD_PROGRESS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "base/windows_version.h"
#include "installer/util/byte_sink.h"
#include "installer/util/delay_load_exception.h"

namespace installer {

// What stopped the opening of a URL: the exception code, and for a delay-load failure the module and
// the function.
using DownloadExceptionInfo = DelayLoadException;

// Implemented by those who show a download's progress.
class DownloadProgressListener {
 public:
  enum TimeLeftKind : int {
    kTimeLeftUnknown = 0,  // seconds is -1
    kTimeLeftEstimate = 1,
    kTimeLeftFinished = 2,  // seconds is 0
  };

  virtual ~DownloadProgressListener() = default;
  virtual void SetProgress(float fraction) = 0;
  virtual void OnSlowDownload() = 0;
  virtual void SetTimeLeft(int32_t seconds, TimeLeftKind kind) = 0;
};

// The three request header lines for the system with |numbers|, joined by CR LF:
// Accept: */*, the platform "Windows" and the platform version "major.minor.revision".
std::string DownloadRequestHeaders(const base::OsVersionNumbers& numbers);

// "<prefix><code>", for example "internet_read-12002".
std::string DownloadStageError(const char* prefix, uint32_t code);
// "final_query_info-<status>-<last error>".
std::string FinalQueryInfoError(uint32_t status, uint32_t last_error);
// The system error code at the end of either text (12007 of "internet_open_url-12007", the last
// error of a final_query_info text); 0 when the text ends in no number.
uint32_t DownloadErrorCode(const std::string& error);

// A resumed download goes on only when the request landed exactly where the sink left off.
bool ResumeLandedAt(uint32_t sink_count, uint32_t position);

// One attempt as the progress driver sees it.
struct DownloadSteps {
  std::function<uint32_t()> read_chunk;      // bytes stored by this block, 0 at the end or on failure
  std::function<bool()> finalize;            // the final check
  std::function<uint32_t()> content_length;  // 0 while unknown
  std::function<bool()> stop_requested;      // may be empty
  std::function<uint32_t()> now_ms;          // a millisecond tick count
};

// Reads the opened download to its end and reports to |listener| (may be null): 0.0 and "not known
// yet" at a fresh start, the fraction after every block once the length is known, an estimate of the
// time left at most once a minute (starting a minute in; "slow" when the whole download would take
// more than two minutes), and 1.0 and "finished" on success. Returns the final check's result, or
// false when stopped (then the final check is not made).
bool DriveDownload(const DownloadSteps& steps, const ByteSink& sink, DownloadProgressListener* listener);

}  // namespace installer

#endif  // INSTALLER_UTIL_DOWNLOAD_PROGRESS_H_
