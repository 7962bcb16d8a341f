/*
 * Fetches one URL into a ByteSink through WinINet. OpenDownload clears the previous attempt's
 * state and opens a session with stall timeouts and a status callback. It then opens the request,
 * resumes after the bytes the sink already holds, and records the announced length. ReadChunk then
 * pulls blocks of up to kBufferSize bytes into the sink, and FinalizeDownload checks the status
 * code. error_ links the three: once it is set, ReadChunk stops and FinalizeDownload fails.
 * DownloadToSink runs that sequence with a cancel check between blocks, and the file, string and
 * progress entry points build on it.
 */
#include "installer/util/downloader_win.h"

#include <utility>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/seh_guard_win.h"
#include "base/temp_path.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "installer/util/file_byte_sink_win.h"

namespace installer {

namespace {

constexpr wchar_t kUserAgent[] = L"Korvel.Browser lite installer";
// The most each ReadChunk asks InternetReadFile for, and the size of buffer_.
constexpr DWORD kBufferSize = 32768;

// What the open's status callback works on.
struct OpenContext {
  std::wstring* final_url;
  DWORD stall_timeout_ms;
};

// Records where the open was redirected to, and gives each handle the open creates the stall limit
// (Wine ignores a receive limit set on the session alone). Runs inside WinINet: a fault here must
// not take the download, let alone the process, down with it.
void CALLBACK OnOpenStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD information_length) {
  // WinINet calls this with a null information pointer for some statuses, and a null context means
  // no OpenContext was passed.
  if (!context || !information) return;
  const auto* open = reinterpret_cast<const OpenContext*>(context);
  if (status == INTERNET_STATUS_HANDLE_CREATED && information_length >= sizeof(DWORD_PTR)) {
    // For this status the information is an INTERNET_ASYNC_RESULT whose dwResult carries the new
    // handle.
    const auto created = reinterpret_cast<HINTERNET>(static_cast<INTERNET_ASYNC_RESULT*>(information)->dwResult);
    DWORD milliseconds = open->stall_timeout_ms;
    if (created) ::InternetSetOptionW(created, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds, sizeof(milliseconds));
    return;
  }
  if (status != INTERNET_STATUS_REDIRECT) return;
  const auto* location = static_cast<const wchar_t*>(information);
  size_t length = 0;
  // The redirect target is read under the guard, so a fault while measuring it drops this one
  // update instead of crashing inside WinINet.
  if (!base::RunWithExceptionGuard(
          [&] {
            while (location[length]) ++length;
          },
          nullptr)) {
    return;
  }
  // Each redirect overwrites the previous one, so after a chain of redirects final_url holds the
  // last target.
  open->final_url->assign(location, length);
}

// Polls without waiting. A null event is never signalled, and any wait result other than
// WAIT_TIMEOUT, including WAIT_FAILED, counts as signalled.
bool SignalledNow(HANDLE event) { return event && ::WaitForSingleObject(event, 0) != WAIT_TIMEOUT; }

}  // namespace

Downloader::Downloader()
    : buffer_(new char[kBufferSize]()), set_file_pointer_(&::InternetSetFilePointer), open_url_(&::InternetOpenUrlW) {}

Downloader::~Downloader() { CloseHandles(); }

void Downloader::CloseHandles() {
  // The request handle is closed before the session it was opened from.
  request_.Reset(nullptr);
  session_.Reset(nullptr);
}

bool Downloader::QueryNumber(DWORD query, DWORD* value) {
  DWORD size = sizeof(*value);
  // HTTP_QUERY_FLAG_NUMBER makes WinINet convert the header to a DWORD, so value must point to
  // exactly one DWORD.
  return ::HttpQueryInfoW(request_.Get(), query | HTTP_QUERY_FLAG_NUMBER, value, &size, nullptr) != FALSE;
}

bool Downloader::OpenDownload(const wchar_t* url, ByteSink* sink) {
  // Every result field is cleared first, so the getters never mix this attempt with an earlier
  // one, even when the open fails.
  url_.clear();
  error_.clear();
  exception_info_ = DownloadExceptionInfo();
  final_url_.clear();
  content_length_ = 0;
  sink_ = nullptr;
  CloseHandles();

  session_.Reset(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session_.Get()) {
    error_ = DownloadStageError("internet_open-", ::GetLastError());
    return false;
  }
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    DWORD milliseconds = stall_timeout_ms_;
    // A timeout that cannot be set is only logged, and the download goes ahead with WinINet's
    // default.
    if (!::InternetSetOptionW(session_.Get(), option, &milliseconds, sizeof(milliseconds))) {
      LOG_WARNING_WITH_CODE(::GetLastError()) << "Cannot limit the wait of option " << option;
    }
  }
  if (::InternetSetStatusCallbackW(session_.Get(), &OnOpenStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "SetStatusCallback failed";
  }

  const std::wstring headers = base::Utf8ToWide(DownloadRequestHeaders(base::GetOsVersionNumbers()));
  // open_context lives on this frame, and every return after the callback is registered first
  // clears the callback again, so WinINet never uses the context after this method returns.
  OpenContext open_context = {&final_url_, stall_timeout_ms_};
  HINTERNET request = nullptr;
  DWORD open_error = 0;
  base::GuardedException caught;
  const bool returned = base::RunWithExceptionGuard(
      [&] {
        // A headers length of -1 tells WinINet the headers string is null-terminated, and
        // INTERNET_FLAG_RELOAD fetches from the server instead of the cache.
        request = open_url_(session_.Get(), url, headers.c_str(), static_cast<DWORD>(-1), INTERNET_FLAG_RELOAD,
                            reinterpret_cast<DWORD_PTR>(&open_context));
        // The error is captured inside the guard, straight after the call, before anything else
        // can overwrite it.
        open_error = ::GetLastError();
      },
      &caught);
  if (!returned) {
    exception_info_.code = caught.code;
    // Only a missing delay-loaded module carries a DLL and function name worth reporting.
    if (caught.code == kDelayLoadModuleNotFound) {
      exception_info_.dll_name = caught.module_name;
      exception_info_.proc_name = caught.function_name;
    }
    LOG_WARNING_WITH_CODE(::GetLastError())
        << "An attempt to open url " << base::WideToUtf8(url) << " generated an exception " << caught.code;
    ::InternetSetStatusCallbackW(session_.Get(), nullptr);
    CloseHandles();
    return false;
  }
  request_.Reset(request);
  if (!request_.Get()) {
    ::InternetSetStatusCallbackW(session_.Get(), nullptr);
    error_ = DownloadStageError("internet_open_url-", open_error);
    return false;
  }

  if (sink->count() != 0) {
    const DWORD position = set_file_pointer_(request_.Get(), static_cast<LONG>(sink->count()), nullptr, FILE_BEGIN, 0);
    // When positioning fails, OpenDownload still returns true, but error_ is set, so the first
    // ReadChunk returns 0 and FinalizeDownload fails. The emptied sink makes the next attempt
    // start from byte 0.
    if (!ResumeLandedAt(sink->count(), position)) {
      error_ = DownloadStageError("internet_set_file_pointer-", ::GetLastError());
      sink->Reset();
    }
  }

  ::InternetSetStatusCallbackW(session_.Get(), nullptr);
  // Known before the first read, so that a body cut before its first byte is no empty success.
  DWORD length = 0;
  if (QueryNumber(HTTP_QUERY_CONTENT_LENGTH, &length)) content_length_ = length;
  url_ = url;
  sink_ = sink;
  LOG(INFO) << "Connection established: " << base::WideToUtf8(url_);
  return true;
}

uint32_t Downloader::ReadChunk() {
  // Calls after a failure, or without a successful OpenDownload, do nothing.
  if (!error_.empty() || !sink_) return 0;
  DWORD read = 0;
  if (!::InternetReadFile(request_.Get(), buffer_.get(), kBufferSize, &read)) {
    error_ = DownloadStageError("internet_read-", ::GetLastError());
    return 0;
  }
  DWORD status = 0;
  // A non-200 answer stops reading without setting error_. FinalizeDownload then turns that status
  // into the error.
  if (QueryNumber(HTTP_QUERY_STATUS_CODE, &status) && status != HTTP_STATUS_OK) return 0;
  // WinINet reports a connection closed before the announced length as an ordinary end of the body;
  // a truncated body must not pass for the whole one. The announced length is the whole body's, of
  // which a resumed download kept the start in the sink before this open.
  if (read == 0 && content_length_ != 0 && sink_->count() < content_length_) {
    // Example: Content-Length 1000, the sink holds 600, and the read returns 0. That is reported
    // as a connection reset instead of a finished body.
    error_ = DownloadStageError("internet_read-", ERROR_INTERNET_CONNECTION_RESET);
    return 0;
  }
  if (read != 0 && !sink_->Write(buffer_.get(), read)) {
    error_ = DownloadStageError("write_file-", ::GetLastError());
    return 0;
  }
  return read;
}

bool Downloader::FinalizeDownload(int* status) {
  // An earlier stage's error is kept as it is and *status is left untouched.
  if (!error_.empty()) return false;
  DWORD code = 0;
  const bool queried = QueryNumber(HTTP_QUERY_STATUS_CODE, &code);
  // Taken straight after the query, before logging can change it.
  const DWORD last_error = ::GetLastError();
  if (queried && code == HTTP_STATUS_OK) return true;
  if (!queried) code = 0;
  error_ = FinalQueryInfoError(code, last_error);
  LOG(ERROR) << "Unsuccessful download: " << base::WideToUtf8(url_);
  // *status receives 0 when the status code itself could not be queried, and it is written only on
  // failure.
  if (status) *status = static_cast<int>(code);
  return false;
}

std::string Downloader::GetResponseHeader(const std::string& name) {
  // HTTP_QUERY_CUSTOM reads the header name from the buffer, so the buffer starts as the name plus
  // its terminator.
  std::string buffer(name.c_str(), name.size() + 1);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (::HttpQueryInfoA(request_.Get(), HTTP_QUERY_CUSTOM, &buffer[0], &size, nullptr)) return buffer.substr(0, size);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
  // The query took the name from the buffer and reported the room the value needs.
  buffer.assign(size > name.size() ? size : name.size() + 1, '\0');
  buffer.replace(0, name.size(), name);
  size = static_cast<DWORD>(buffer.size());
  if (!::HttpQueryInfoA(request_.Get(), HTTP_QUERY_CUSTOM, &buffer[0], &size, nullptr)) return std::string();
  return buffer.substr(0, size);
}

bool Downloader::DownloadToSink(const std::string& url, ByteSink* sink, HANDLE cancel_event) {
  // URLs are ASCII.
  const std::wstring wide_url(url.begin(), url.end());
  if (!OpenDownload(wide_url.c_str(), sink)) return false;
  while (ReadChunk() != 0) {
    // Cancellation is checked only between blocks. A cancelled download returns false without
    // setting error_.
    if (SignalledNow(cancel_event)) return false;
  }
  return FinalizeDownload(nullptr);
}

bool Downloader::DownloadToFile(const std::string& url, const std::wstring& target_path, HANDLE cancel_event) {
  const std::wstring directory = base::GetTempDirectory();
  wchar_t temp_path[MAX_PATH] = {};
  // A unique number of 0 makes GetTempFileNameW create the file, so a name that is free now cannot
  // be taken by anyone else before CreateFileW opens it.
  if (directory.empty() || !::GetTempFileNameW(directory.c_str(), L"kdl", 0, temp_path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't create a temporary file";
    return false;
  }
  bool stored = false;
  {
    // The handle is opened without sharing, and the inner scope closes it before the move, which
    // could not take a file that is still open.
    base::ScopedHandle file(
        ::CreateFileW(temp_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) {
      FileByteSink sink(file.Get());
      stored = DownloadToSink(url, &sink, cancel_event);
    }
  }
  const bool moved =
      stored && ::MoveFileExW(temp_path, target_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
  ::DeleteFileW(temp_path);
  return moved;
}

bool Downloader::DownloadToString(const std::string& url, HANDLE cancel_event, std::string* output) {
  StringByteSink sink;
  if (!DownloadToSink(url, &sink, cancel_event)) return false;
  // The bytes are swapped out of the sink instead of copied.
  if (output) output->swap(sink.bytes());
  return true;
}

bool DownloadWithProgress(const wchar_t* url, ByteSink* sink, std::string* error, std::wstring* final_url,
                          uint32_t* content_length, HANDLE stop_event, DownloadProgressListener* listener,
                          DownloadExceptionInfo* exception_output) {
  Downloader downloader;
  bool result = false;
  if (!downloader.OpenDownload(url, sink)) {
    if (exception_output) *exception_output = downloader.exception();
  } else {
    DownloadSteps steps;
    // The lambdas capture downloader and stop_event by reference, which holds only because
    // DriveDownload returns before this frame ends.
    steps.read_chunk = [&] { return downloader.ReadChunk(); };
    steps.finalize = [&] { return downloader.FinalizeDownload(nullptr); };
    steps.content_length = [&] { return downloader.content_length(); };
    // Without an event, stop_requested stays empty.
    if (stop_event) steps.stop_requested = [&] { return SignalledNow(stop_event); };
    steps.now_ms = [] { return static_cast<uint32_t>(::GetTickCount()); };
    result = DriveDownload(steps, *sink, listener);
  }
  if (error) *error = downloader.error();
  if (final_url) *final_url = downloader.final_url();
  if (content_length) *content_length = downloader.content_length();
  return result;
}

}  // namespace installer
