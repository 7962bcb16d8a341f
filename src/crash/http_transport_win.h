// A synchronous HTTP exchange over WinHTTP, as the crash upload makes it.
#ifndef CRASH_HTTP_TRANSPORT_WIN_H_
#define CRASH_HTTP_TRANSPORT_WIN_H_

#include <windows.h>
#include <winhttp.h>

#include <map>
#include <memory>
#include <string>

#include "crash/http_body.h"

namespace upload_file_minicrashpad {

class HttpTransportWin {
 public:
  using WriteDataFunction = BOOL(WINAPI*)(HINTERNET request, LPCVOID data, DWORD length, LPDWORD written);

  HttpTransportWin();
  HttpTransportWin(const HttpTransportWin&) = delete;
  HttpTransportWin& operator=(const HttpTransportWin&) = delete;

  void SetUrl(const std::string& url) { url_ = url; }
  // "POST" unless set.
  void SetMethod(const std::string& method) { method_ = method; }
  // Without a "Content-Length" header the body is sent chunked; with one, that many bytes are
  // announced and the body is sent as it is.
  void SetHeader(const std::string& name, const std::string& value) { headers_[name] = value; }
  void SetBodyStream(std::unique_ptr<HttpBodyStream> body) { body_ = std::move(body); }
  void SetTimeout(double seconds) { timeout_seconds_ = seconds; }
  // UserAgent() unless set. The crash reporter sets the one it made in advance: reading the file
  // versions inside the exception filter would load them as data there.
  void SetUserAgent(const std::string& user_agent) { user_agent_ = user_agent; }

  // Runs the exchange. True only when it completed with status 200; then |response_body|, when
  // given, holds the answer. Every failure is logged once, naming the failing call. WinHTTP is
  // called through the functions of GetWinHttpFunctions(), loaded by the first exchange unless the
  // crash reporter loaded them already.
  bool ExecuteSynchronously(std::string* response_body);

  // "Crashpad/0.8.0", the WinHTTP version and the Windows version with the processor marks.
  static std::string UserAgent();

  // Replaces WinHttpWriteData (null restores it), so that a test sees exactly what is written.
  static void SetWriteDataForTesting(WriteDataFunction write_data);

 private:
  std::string url_;
  std::string method_ = "POST";
  std::map<std::string, std::string> headers_;
  std::unique_ptr<HttpBodyStream> body_;
  double timeout_seconds_ = 0;
  std::string user_agent_;
};

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_TRANSPORT_WIN_H_
