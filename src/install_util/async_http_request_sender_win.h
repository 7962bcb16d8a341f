// Fire-and-forget GET requests for the statistics: callers queue a URL and return at once; one
// worker thread sends the queued requests one at a time, in order, and never reads an answer.
#ifndef INSTALL_UTIL_ASYNC_HTTP_REQUEST_SENDER_WIN_H_
#define INSTALL_UTIL_ASYNC_HTTP_REQUEST_SENDER_WIN_H_

#include <windows.h>
#include <wininet.h>

#include <deque>
#include <string>

#include "base/critical_section_win.h"
#include "base/scoped_handle_win.h"

namespace install_util {

class AsyncHttpRequestSender {
 public:
  // The user agent of every request.
  static constexpr wchar_t kUserAgent[] = L"Korvel.Browser installer";
  // Connect, send and receive limits of each request, in milliseconds.
  static constexpr DWORD kTimeoutMs = 2000;

  AsyncHttpRequestSender();
  AsyncHttpRequestSender(const AsyncHttpRequestSender&) = delete;
  AsyncHttpRequestSender& operator=(const AsyncHttpRequestSender&) = delete;
  // Finishes the request being sent, if any, drops the queued ones and ends the worker.
  virtual ~AsyncHttpRequestSender();

  // Queues |url| for the worker, starting the worker on first use. False only when the worker
  // cannot be started; the URL is then dropped.
  virtual bool SendUrlAsync(const std::wstring& url);
  // Sends the request on the calling thread and returns once it has been sent or has failed.
  // Failures are logged, never reported.
  virtual void SendUrl(const std::wstring& url);

  // Opens a URL (InternetOpenUrlW's form); replaceable for tests.
  using OpenUrlFunction = HINTERNET(WINAPI*)(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headers_length,
                                             DWORD flags, DWORD_PTR context);
  void set_open_url_function_for_testing(OpenUrlFunction function) { open_url_ = function; }

 private:
  class TaskRunner {
   public:
    explicit TaskRunner(AsyncHttpRequestSender* owner);
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    ~TaskRunner();

    // Queues |url|, starting the worker with the first; false when the worker cannot start.
    bool Post(const std::wstring& url);
    void Stop();

   private:
    enum class Next { kUrl, kEmpty, kStop };

    // Under the lock.
    bool StartThread();
    static unsigned __stdcall ThreadMain(void* param);
    void Run();
    // The next address to send, under the lock: kUrl with |url| filled, or why there is none.
    Next TakeNext(std::wstring* url);

    base::ScopedHandle thread_;
    // Guards |thread_|'s start, |stop_| and |queue_|; never held while a request is sent.
    base::CriticalSection lock_;
    base::ScopedHandle wake_event_;
    bool stop_ = false;
    std::deque<std::wstring> queue_;
    AsyncHttpRequestSender* const owner_;
  };

  OpenUrlFunction open_url_;
  TaskRunner task_runner_;
};

}  // namespace install_util

#endif  // INSTALL_UTIL_ASYNC_HTTP_REQUEST_SENDER_WIN_H_
