/*
 * Runs one HTTP exchange through the WinHTTP function table from GetWinHttpFunctions(): open a
 * session, set its time-outs, split the URL, connect, open the request, turn off redirects, add
 * the headers, send, stream the body, then check the status and optionally read the answer. Every
 * handle sits in a ScopedInternet, and locals are destroyed in reverse order, so the request is
 * closed before the connection and the connection before the session. Body bytes go from the
 * HttpBodyStream through ObservedBody, which records read failures, into RequestWriter, which
 * hands them to WinHttpWriteData or to the test override. LogWinHttpError reads GetLastError
 * itself, so it must be called right after the failing call.
 */
#include "crash/http_transport_win.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/hex.h"
#include "base/log_statement.h"
#include "base/system_path_win.h"
#include "base/utf_string.h"
#include "crash/http_chunked.h"
#include "crash/module_version_win.h"
#include "crash/upload_libraries_win.h"

namespace upload_file_minicrashpad {

namespace {

// Set by SetWriteDataForTesting. RequestWriter checks it on every Write, so null means the real
// WinHttpWriteData is used.
HttpTransportWin::WriteDataFunction g_write_data_for_testing = nullptr;

// "<call>: <message> (0x<code>)", the message from WinHTTP's table or the system's.
std::string WinHttpErrorText(const char* call, DWORD code) {
  const std::string hex = base::HexNumberLower(code);
  wchar_t buffer[512];
  // FORMAT_MESSAGE_FROM_HMODULE together with FROM_SYSTEM looks in winhttp.dll's message table
  // first and then in the system's. The buffer size is given in wchar_t units (512), not bytes.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleW(L"winhttp.dll"), code, 0, buffer, sizeof(buffer) / sizeof(buffer[0]), nullptr);
  if (length == 0) {
    // At this point GetLastError holds FormatMessageW's own failure, so both codes are reported.
    return std::string(call) + ": error 0x" + base::HexNumberLower(::GetLastError()) + " while retrieving error 0x" +
           hex;
  }
  std::string message = base::WideToUtf8(std::wstring_view(buffer, length));
  // The message text usually ends in CR LF. Stripping trailing spaces, CR and LF keeps the result
  // on one line, for example "WinHttpConnect: <text> (0x<code>)".
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return std::string(call) + ": " + message + " (0x" + hex + ")";
}

void LogWinHttpError(const char* call) {
  // The code is read before anything is streamed to the log, which could change the last error.
  const DWORD code = ::GetLastError();
  LOG(ERROR) << WinHttpErrorText(call, code);
}

// A WinHTTP handle, closed (and a failing close logged) on every way out.
class ScopedInternet {
 public:
  ScopedInternet(const WinHttpFunctions& winhttp, HINTERNET handle) : winhttp_(winhttp), handle_(handle) {}
  ~ScopedInternet() {
    // A null handle, left by a failed open, is never closed or logged.
    if (handle_ && !winhttp_.CloseHandle(handle_)) LogWinHttpError("WinHttpCloseHandle");
  }
  ScopedInternet(const ScopedInternet&) = delete;
  ScopedInternet& operator=(const ScopedInternet&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  // Holds a reference, so the function table must outlive the handle.
  const WinHttpFunctions& winhttp_;
  HINTERNET handle_;
};

// Folds ASCII letters only, so header names match "Content-Length" in any letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Passes a body on and remembers whether reading it failed.
class ObservedBody final : public HttpBodyStream {
 public:
  explicit ObservedBody(HttpBodyStream* body) : body_(body) {}
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override {
    const int64_t result = body_->GetBytesBuffer(buffer, max_length);
    // The negative count is still returned, so the chunked or plain writer stops too. The flag
    // only tells a read failure apart from a write failure.
    if (result < 0) failed_ = true;
    return result;
  }
  bool failed() const { return failed_; }

 private:
  HttpBodyStream* const body_;
  bool failed_ = false;
};

// Hands body bytes to WinHttpWriteData.
class RequestWriter final : public BodyWriter {
 public:
  RequestWriter(const WinHttpFunctions& winhttp, HINTERNET request) : winhttp_(winhttp), request_(request) {}
  bool Write(const void* data, size_t length) override {
    const auto write_data = g_write_data_for_testing ? g_write_data_for_testing : winhttp_.WriteData;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // WinHTTP may take fewer bytes than offered, so the loop keeps writing the rest until |length|
    // reaches 0.
    while (length > 0) {
      DWORD written = 0;
      if (!write_data(request_, bytes, static_cast<DWORD>(length), &written)) {
        LogWinHttpError("WinHttpWriteData");
        return false;
      }
      // Zero progress would loop forever, and a count above |length| would wrap the unsigned
      // remainder. Both are turned into ERROR_WRITE_FAULT so the log has a code to name.
      if (written == 0 || written > length) {
        ::SetLastError(ERROR_WRITE_FAULT);
        LogWinHttpError("WinHttpWriteData");
        return false;
      }
      bytes += written;
      length -= written;
    }
    return true;
  }

 private:
  const WinHttpFunctions& winhttp_;
  const HINTERNET request_;
};

}  // namespace

HttpTransportWin::HttpTransportWin() = default;

// static
void HttpTransportWin::SetWriteDataForTesting(WriteDataFunction write_data) { g_write_data_for_testing = write_data; }

// static
std::string HttpTransportWin::UserAgent() {
  // Parts are appended as they can be read, for example "Crashpad/0.8.0 WinHTTP/a.b.c.d
  // Windows_NT/a.b.c.d (x86; WoW64)". A file without version information just leaves its part out.
  std::string agent = "Crashpad/0.8.0";
  VS_FIXEDFILEINFO info;
  if (GetModuleVersionAndType(base::SystemFilePath(L"winhttp.dll"), &info))
    agent += " WinHTTP/" + FormatFileVersion(info);
  // The Windows part is added only when kernel32's file OS is VOS_NT_WINDOWS32.
  if (GetModuleVersionAndType(base::SystemFilePath(L"kernel32.dll"), &info) && info.dwFileOS == VOS_NT_WINDOWS32) {
    agent += " Windows_NT/" + FormatFileVersion(info) + " (";
#if defined(_WIN64)
    // The test builds of the installer are 64-bit programs; they say so.
    agent += "x64";
#else
    agent += "x86";
    BOOL wow64 = FALSE;
    // If the WoW64 query fails, the failure is logged and the mark is left out, but the
    // parenthesis is still closed.
    if (!::IsWow64Process(::GetCurrentProcess(), &wow64)) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "IsWow64Process";
    } else if (wow64) {
      agent += "; WoW64";
    }
#endif
    agent += ")";
  }
  return agent;
}

bool HttpTransportWin::ExecuteSynchronously(std::string* response_body) {
  const WinHttpFunctions* const functions = GetWinHttpFunctions();
  if (!functions) {
    LOG(ERROR) << "WinHTTP is not available";
    return false;
  }
  const WinHttpFunctions& winhttp = *functions;
  // The conditional yields a std::string temporary, which the const reference keeps alive for the
  // whole function.
  const std::string& user_agent = user_agent_.empty() ? UserAgent() : user_agent_;
  const ScopedInternet session(winhttp,
                               winhttp.Open(base::Utf8ToWide(user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.get()) {
    LogWinHttpError("WinHttpOpen");
    return false;
  }
  // Seconds become milliseconds, for example 30 s gives 30000. The same value is used for
  // resolving, connecting, sending and receiving.
  const int timeout_ms = static_cast<int>(timeout_seconds_ * 1000);
  if (!winhttp.SetTimeouts(session.get(), timeout_ms, timeout_ms, timeout_ms, timeout_ms)) {
    LogWinHttpError("WinHttpSetTimeouts");
    return false;
  }

  const std::wstring url = base::Utf8ToWide(url_);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  // Lengths of -1 with null pointers ask WinHttpCrackUrl for pointers into |url| rather than
  // copies. That is why |url| must live while |host| and |path| are built from them.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!winhttp.CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    LogWinHttpError("WinHttpCrackUrl");
    return false;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  const ScopedInternet connection(winhttp, winhttp.Connect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection.get()) {
    LogWinHttpError("WinHttpConnect");
    return false;
  }
  const ScopedInternet request(
      winhttp, winhttp.OpenRequest(connection.get(), base::Utf8ToWide(method_).c_str(), path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request.get()) {
    LogWinHttpError("WinHttpOpenRequest");
    return false;
  }

  // The wait for the answer's headers has a limit of its own (90 s by default on Windows, none in
  // Wine's WinHTTP, which takes it from no other setting): a collector that takes the report and
  // never answers gets the same time as every other step. A system that refuses the option keeps
  // its own limit; the report is worth more than the bound.
  DWORD answer_timeout_ms = static_cast<DWORD>(timeout_ms);
  if (!winhttp.SetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &answer_timeout_ms,
                         sizeof(answer_timeout_ms))) {
    // Only logged as a warning; the exchange goes on.
    LOG(WARNING) << WinHttpErrorText("WinHttpSetOption", ::GetLastError());
  }

  // A redirected report would arrive somewhere else, or as a GET without its body: the answer to
  // this request is the answer.
  DWORD disabled_features = WINHTTP_DISABLE_REDIRECTS;
  if (!winhttp.SetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled_features,
                         sizeof(disabled_features))) {
    LogWinHttpError("WinHttpSetOption");
    return false;
  }

  bool chunked = true;
  DWORD announced_length = 0;
  // Every header is added, Content-Length included. Its presence alone decides between plain and
  // chunked sending.
  for (const auto& [name, value] : headers_) {
    if (EqualsIgnoringCase(name, "Content-Length")) {
      chunked = false;
      // Decimal parse; a value that is not a number announces 0 bytes.
      announced_length = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    }
    const std::wstring line = base::Utf8ToWide(name + ": " + value);
    if (!winhttp.AddRequestHeaders(request.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                   WINHTTP_ADDREQ_FLAG_ADD)) {
      LogWinHttpError("WinHttpAddRequestHeaders");
      return false;
    }
  }
  // This header only declares the framing. The chunk framing itself is produced by
  // WriteChunkedBody.
  if (chunked) {
    static constexpr wchar_t kChunkedLine[] = L"Transfer-Encoding: chunked";
    if (!winhttp.AddRequestHeaders(request.get(), kChunkedLine, static_cast<DWORD>(wcslen(kChunkedLine)),
                                   WINHTTP_ADDREQ_FLAG_ADD)) {
      LogWinHttpError("WinHttpAddRequestHeaders");
      return false;
    }
  }

  if (!winhttp.SendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                           chunked ? WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH : announced_length, 0)) {
    LogWinHttpError("WinHttpSendRequest");
    return false;
  }

  {
    // No body at all is still a complete (empty) body.
    StringHttpBodyStream empty{std::string()};
    ObservedBody body(body_ ? body_.get() : &empty);
    RequestWriter writer(winhttp, request.get());
    // The inner block ends the writer and the observer before the answer is awaited.
    if (!(chunked ? WriteChunkedBody(&body, &writer) : WritePlainBody(&body, &writer))) {
      // A failing write has been logged already.
      if (body.failed()) LOG(ERROR) << "Reading the request body failed";
      return false;
    }
  }

  if (!winhttp.ReceiveResponse(request.get(), nullptr)) {
    LogWinHttpError("WinHttpReceiveResponse");
    return false;
  }
  DWORD status = 0;
  DWORD status_size = sizeof(status);
  if (!winhttp.QueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
    LogWinHttpError("WinHttpQueryHeaders");
    return false;
  }
  // Any status other than 200, including other 2xx codes, counts as failure, and the answer is not
  // read.
  if (status != 200) {
    LOG(ERROR) << "HTTP status " << static_cast<int>(status);
    return false;
  }

  // Only a caller who wants the answer waits for it.
  if (!response_body) return true;
  std::string answer;
  std::vector<char> buffer(4096);
  // Reads in 4096-byte pieces. ReadData returning 0 bytes marks the end of the answer.
  for (;;) {
    DWORD read = 0;
    if (!winhttp.ReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      LogWinHttpError("WinHttpReadData");
      return false;
    }
    if (read == 0) break;
    answer.append(buffer.data(), read);
  }
  *response_body = std::move(answer);
  return true;
}

}  // namespace upload_file_minicrashpad
