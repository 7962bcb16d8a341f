// The local distribution servers CTest starts for the Windows tests (a Windows program cannot start
// a Linux one; see tests/win/stats_server_fixture.py). Each server has a directory that holds its
// port ("port") and its request record ("record.jsonl", one JSON object per request, in the order
// the server read them), and an environment variable names that directory.
#ifndef TESTS_WIN_FIXTURE_SERVER_WIN_H_
#define TESTS_WIN_FIXTURE_SERVER_WIN_H_

#include <windows.h>
// The records' GetObject, not the GDI macro, wherever this header is used.
#undef GetObject

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"

namespace test {

class FixtureServer {
 public:
  // The server in the directory the environment variable |variable| names, or in its subdirectory
  // |name|. Without the variable the server is not running() (a test skips); with the variable but
  // without a port the server failed to start, which is a test failure as well.
  explicit FixtureServer(const wchar_t* variable, const wchar_t* name = nullptr);

  bool running() const { return !origin_.empty(); }
  const std::wstring& dir() const { return dir_; }
  // "http://127.0.0.1:PORT"; empty when not running.
  const std::string& origin() const { return origin_; }
  std::string Url(const std::string& path) const { return origin_ + path; }
  std::wstring WideUrl(const std::string& path) const;
  // The same endpoints over TLS ("https://localhost:PORT"), with a certificate from the test root the
  // prefix trusts; empty when the server was started without its HTTPS listener.
  const std::string& https_origin() const { return https_origin_; }

  // Every request recorded so far.
  std::vector<base::JsonValue> Records() const;
  // The requests whose path or query holds |tag|.
  std::vector<base::JsonValue> RecordsHolding(const std::string& tag) const;
  // The decoded variables of the statistics events whose banner id is |banner_id|.
  std::vector<std::map<std::string, std::string>> Events(const std::string& banner_id) const;

 private:
  std::wstring dir_;
  std::string origin_;
  std::string https_origin_;
};

// True when the run promises every server its tests need (KORVEL_REQUIRE_SERVERS=1, set by
// scripts/test.sh and so by CI): a missing one is then a failure, not a skip.
bool ServersRequired();

// The text at |dotted_path| of a record (see base::JsonValue::FindPath); empty when absent.
std::string RecordText(const base::JsonValue& record, std::string_view dotted_path);
// The members of a record's object at |dotted_path| as texts; empty when absent.
std::map<std::string, std::string> RecordTexts(const base::JsonValue& record, std::string_view dotted_path);
// The items of a record's array at |dotted_path| as texts (such as "collector_problems"); one item
// saying so when the array is absent.
std::vector<std::string> RecordList(const base::JsonValue& record, std::string_view dotted_path);

}  // namespace test

// Ends the test when |servers_running| is false: skipped in a hand run of the test program without
// its servers, failed in a run that promises them (a filter not registered with its CTest fixture).
#define KORVEL_NEEDS_SERVERS(servers_running)                                                   \
  if (servers_running) {                                                                      \
  } else if (::test::ServersRequired())                                                       \
    GTEST_FAIL() << "the servers CTest starts are not running, and KORVEL_REQUIRE_SERVERS is set"; \
  else                                                                                        \
    GTEST_SKIP() << "needs the servers CTest starts"

#endif  // TESTS_WIN_FIXTURE_SERVER_WIN_H_
