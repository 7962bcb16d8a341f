// Statistics senders for tests: one that sends every request at once, in order, to a test server in
// place of the built-in statistics host, and one that only keeps the addresses.
#ifndef TESTS_WIN_REDIRECTING_SENDER_WIN_H_
#define TESTS_WIN_REDIRECTING_SENDER_WIN_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_string.h"
#include "install_util/async_http_request_sender_win.h"
#include "installer/util/endpoints.h"

namespace test {

class RedirectingSender : public install_util::AsyncHttpRequestSender {
 public:
  // |origin| is "http://127.0.0.1:PORT".
  explicit RedirectingSender(std::string origin) : origin_(base::Utf8ToWide(origin)) {}
  bool SendUrlAsync(const std::wstring& url) override {
    SendUrl(url);
    return true;
  }
  void SendUrl(const std::wstring& url) override {
    const std::wstring host = base::Utf8ToWide(installer::endpoints::kStatisticsHost);
    ASSERT_EQ(url.compare(0, host.size(), host), 0) << base::WideToUtf8(url);
    AsyncHttpRequestSender::SendUrl(origin_ + url.substr(host.size()));
  }

 private:
  std::wstring origin_;
};

// Keeps the statistics addresses instead of sending them.
class RecordingSender : public install_util::AsyncHttpRequestSender {
 public:
  explicit RecordingSender(std::vector<std::wstring>* urls) : urls_(urls) {}
  bool SendUrlAsync(const std::wstring& url) override {
    urls_->push_back(url);
    return true;
  }

 private:
  std::vector<std::wstring>* const urls_;
};

}  // namespace test

#endif  // TESTS_WIN_REDIRECTING_SENDER_WIN_H_
