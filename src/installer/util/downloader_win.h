// Fetches one HTTP or HTTPS resource at a time through WinINet into a byte sink. Synchronous: use it
// on a worker thread. It never retries; callers decide about further attempts.
#ifndef INSTALLER_UTIL_DOWNLOADER_WIN_H_
#define INSTALLER_UTIL_DOWNLOADER_WIN_H_

#include <windows.h>

#include <wininet.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/scoped_internet_handle_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/download_progress.h"

namespace installer {

class Downloader {
 public:
  // Positions an opened request (InternetSetFilePointer's form); replaceable for tests.
  using SetFilePointerFunction = DWORD(WINAPI*)(HINTERNET request, LONG distance, PVOID distance_high, DWORD method,
                                                DWORD_PTR context);

  // Opens a URL (InternetOpenUrlW's form); replaceable for tests.
  using OpenUrlFunction = HINTERNET(WINAPI*)(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headers_length,
                                             DWORD flags, DWORD_PTR context);

  // A stalled server must not hold the installation: opening the connection, sending the request
  // and each wait for the next bytes of the answer end after this long. Slow links still send
  // something every few seconds; a server silent for this long is taken as gone.
  static constexpr DWORD kStallTimeoutMs = 30000;

  Downloader();
  virtual ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Stores the whole body at |target_path| (replacing a file there) by way of a temporary file, so
  // the target never holds a partial body. |cancel_event| may be null.
  virtual bool DownloadToFile(const std::string& url, const std::wstring& target_path, HANDLE cancel_event);
  // On success the body is moved into |output| (may be null).
  virtual bool DownloadToString(const std::string& url, HANDLE cancel_event, std::string* output);

  // Direct use: OpenDownload, ReadChunk until it returns 0, FinalizeDownload; then GetResponseHeader
  // until the next OpenDownload. A sink that already holds bytes resumes the download after them.
  virtual bool OpenDownload(const wchar_t* url, ByteSink* sink);
  // Bytes read and stored by this call; 0 at the end of the body or on any failure.
  virtual uint32_t ReadChunk();
  // True when nothing failed and the final status is 200; otherwise the status goes to |status|.
  virtual bool FinalizeDownload(int* status);

  // The named header of the last response; empty when absent.
  std::string GetResponseHeader(const std::string& name);

  // Readable after a download until the next OpenDownload.
  const std::string& error() const { return error_; }
  const DownloadExceptionInfo& exception() const { return exception_info_; }
  const std::wstring& final_url() const { return final_url_; }
  uint32_t content_length() const { return content_length_; }

  // A shorter stall limit than kStallTimeoutMs, for a download with a time limit of its own; set
  // before OpenDownload.
  void set_stall_timeout(DWORD milliseconds) { stall_timeout_ms_ = milliseconds; }

  void set_file_pointer_function_for_testing(SetFilePointerFunction function) { set_file_pointer_ = function; }
  void set_open_url_function_for_testing(OpenUrlFunction function) { open_url_ = function; }

 private:
  bool DownloadToSink(const std::string& url, ByteSink* sink, HANDLE cancel_event);
  void CloseHandles();
  bool QueryNumber(DWORD query, DWORD* value);

  std::wstring url_;
  std::string error_;
  DownloadExceptionInfo exception_info_;
  std::wstring final_url_;
  uint32_t content_length_ = 0;
  ByteSink* sink_ = nullptr;
  base::ScopedInternetHandle session_;
  base::ScopedInternetHandle request_;
  std::unique_ptr<char[]> buffer_;
  DWORD stall_timeout_ms_ = kStallTimeoutMs;
  SetFilePointerFunction set_file_pointer_;
  OpenUrlFunction open_url_;
};

// Runs one download attempt with a fresh Downloader: progress and time-left reports to |listener|,
// stopped between blocks by |stop_event|. Every output, the event and the listener may be null; the
// outputs are filled whatever the result. True when the whole body arrived with status 200.
bool DownloadWithProgress(const wchar_t* url, ByteSink* sink, std::string* error, std::wstring* final_url,
                          uint32_t* content_length, HANDLE stop_event, DownloadProgressListener* listener,
                          DownloadExceptionInfo* exception_output);

}  // namespace installer

#endif  // INSTALLER_UTIL_DOWNLOADER_WIN_H_
