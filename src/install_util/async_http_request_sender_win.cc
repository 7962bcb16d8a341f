#include "install_util/async_http_request_sender_win.h"

#include <process.h>
#include <wininet.h>

#include "base/log_statement.h"
#include "base/scoped_internet_handle_win.h"
#include "base/seh_guard_win.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "installer/util/download_progress.h"

namespace install_util {

namespace {

// What the request-sent notification is called with.
constexpr DWORD_PTR kRequestContext = 1;

bool SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  return ::InternetSetOptionW(handle, option, &milliseconds, sizeof(milliseconds)) != FALSE;
}

// Ends the request as soon as its bytes are out: the answer is of no interest, and a server that
// never answers must not hold the queue. Where closing does not end the open (Wine waits for the
// answer regardless, and ignores a receive limit set on the session), the receive limit given to
// each connection and request handle as it is created bounds the wait instead.
void CALLBACK CloseOnRequestSent(HINTERNET handle, DWORD_PTR /*context*/, DWORD status, LPVOID info,
                                 DWORD info_length) {
  if (status == INTERNET_STATUS_REQUEST_SENT) {
    ::InternetCloseHandle(handle);
  } else if (status == INTERNET_STATUS_HANDLE_CREATED && info && info_length >= sizeof(DWORD_PTR)) {
    const auto created = reinterpret_cast<HINTERNET>(static_cast<INTERNET_ASYNC_RESULT*>(info)->dwResult);
    if (created) SetTimeout(created, INTERNET_OPTION_RECEIVE_TIMEOUT, AsyncHttpRequestSender::kTimeoutMs);
  }
}

}  // namespace

AsyncHttpRequestSender::AsyncHttpRequestSender() : open_url_(&::InternetOpenUrlW), task_runner_(this) {}

AsyncHttpRequestSender::~AsyncHttpRequestSender() { task_runner_.Stop(); }

bool AsyncHttpRequestSender::SendUrlAsync(const std::wstring& url) { return task_runner_.Post(url); }

void AsyncHttpRequestSender::SendUrl(const std::wstring& url) {
  const base::ScopedInternetHandle session(
      ::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.Get()) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to open session for " << url;
    return;
  }
  ::InternetSetStatusCallbackW(session.Get(), &CloseOnRequestSent);
  // Connect and send limits keep a dead server from holding the queue. The receive limit is there
  // because closing the request from the callback does not end the open everywhere (Wine waits for
  // the answer), and the queue must not wait for an answer it never reads. Wine takes it only on
  // the request handle, which the callback sees created.
  if (!SetTimeout(session.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, kTimeoutMs) ||
      !SetTimeout(session.Get(), INTERNET_OPTION_SEND_TIMEOUT, kTimeoutMs) ||
      !SetTimeout(session.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs)) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to set internet options for " << url;
    return;
  }
  const std::wstring headers = base::Utf8ToWide(installer::DownloadRequestHeaders(base::GetOsVersionNumbers()));
  // The request handle may already be closed by the callback; it is never used. Closing the
  // session closes it if it is still open. The open runs inside the exception guard: a system
  // library that fails to load under it (WinINet is delay-loaded) must not end the process.
  HINTERNET request = nullptr;
  DWORD error = 0;
  base::GuardedException caught;
  if (!base::RunWithExceptionGuard(
          [&] {
            request = open_url_(session.Get(), url.c_str(), headers.c_str(), static_cast<DWORD>(-1),
                                INTERNET_FLAG_RELOAD, kRequestContext);
            error = ::GetLastError();
          },
          &caught)) {
    LOG_WARNING_WITH_CODE(::GetLastError())
        << "An attempt to open url " << url << " generated an exception " << caught.code;
    return;
  }
  // Cancelled is the expected outcome of closing the request once sent; a request handle means the
  // answer came before the close took effect, which is just as good.
  if (!request && error != ERROR_INTERNET_OPERATION_CANCELLED) LOG_WARNING_WITH_CODE(error) << "Failed to open " << url;
}

AsyncHttpRequestSender::TaskRunner::TaskRunner(AsyncHttpRequestSender* owner)
    : wake_event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), owner_(owner) {}

AsyncHttpRequestSender::TaskRunner::~TaskRunner() { Stop(); }

bool AsyncHttpRequestSender::TaskRunner::StartThread() {
  if (!wake_event_.IsValid()) {
    LOG_WARNING_WITH_CODE(ERROR_INVALID_HANDLE) << "Failed to create thread for async http requests";
    return false;
  }
  const uintptr_t thread = ::_beginthreadex(nullptr, 0, &TaskRunner::ThreadMain, this, 0, nullptr);
  if (!thread) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to create thread for async http requests";
    return false;
  }
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
  return true;
}

bool AsyncHttpRequestSender::TaskRunner::Post(const std::wstring& url) {
  // The worker starts with the first address, under the lock: two threads posting their first at
  // once must not start two workers, of which Stop would end only one.
  const base::ScopedCriticalSection hold(&lock_);
  if (!thread_.IsValid() && !StartThread()) return false;
  queue_.push_back(url);
  ::SetEvent(wake_event_.Get());
  return true;
}

void AsyncHttpRequestSender::TaskRunner::Stop() {
  if (!thread_.IsValid()) return;
  {
    const base::ScopedCriticalSection hold(&lock_);
    stop_ = true;
  }
  ::SetEvent(wake_event_.Get());
  ::WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Reset(nullptr);
  queue_.clear();
}

unsigned __stdcall AsyncHttpRequestSender::TaskRunner::ThreadMain(void* param) {
  static_cast<TaskRunner*>(param)->Run();
  return 0;
}

AsyncHttpRequestSender::TaskRunner::Next AsyncHttpRequestSender::TaskRunner::TakeNext(std::wstring* url) {
  const base::ScopedCriticalSection hold(&lock_);
  if (stop_) return Next::kStop;
  if (queue_.empty()) return Next::kEmpty;
  *url = std::move(queue_.front());
  queue_.pop_front();
  return Next::kUrl;
}

void AsyncHttpRequestSender::TaskRunner::Run() {
  while (true) {
    ::WaitForSingleObject(wake_event_.Get(), INFINITE);
    while (true) {
      std::wstring url;
      const Next next = TakeNext(&url);
      if (next == Next::kStop) return;
      if (next == Next::kEmpty) break;
      // This class's own sending, never a subclass's: the worker may still run while a subclass is
      // being destroyed.
      if (owner_) owner_->AsyncHttpRequestSender::SendUrl(url);
    }
  }
}

}  // namespace install_util
