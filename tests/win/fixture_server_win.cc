/*
 * Reads the directory a local test server leaves behind. The constructor resolves the directory
 * from an environment variable, optionally adds a subdirectory, checks the port file, and builds
 * the HTTP origin and, when a valid HTTPS port is present, the HTTPS origin. Records reparses the
 * whole record file on every call, so RecordsHolding and Events always filter every request logged
 * so far. The free Record* helpers pull strings out of one parsed record by dotted path.
 */
#include "fixture_server_win.h"

#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "base/utf_string.h"
#include "test_support_win.h"

namespace test {

namespace {

// Accepts only one to five ASCII digits, with no sign, space or newline: "18452" passes, while "",
// "18x" and "123456" fail.
bool IsPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

FixtureServer::FixtureServer(const wchar_t* variable, const wchar_t* name) {
  dir_ = EnvironmentVariable(variable);
  // Without the variable, dir_ and origin_ stay empty and no failure is added, so running() is
  // false and the caller may skip.
  if (dir_.empty()) return;
  if (name) dir_ += std::wstring(L"\\") + name;
  const std::string port = ReadFileBytes(dir_ + L"\\port");
  // The variable is set but there is no usable port, which counts as a failed start: a non-fatal
  // gtest failure is added and origin_ stays empty.
  if (!IsPort(port)) {
    ADD_FAILURE() << "the server in " << base::WideToUtf8(dir_) << " did not start (port file: \"" << port << "\")";
    return;
  }
  origin_ = "http://127.0.0.1:" + port;
  // The HTTPS port is optional; when its content is not a port, https_origin_ stays empty and no
  // failure is added.
  const std::string https_port = ReadFileBytes(dir_ + L"\\https_port");
  // By name: Wine's check of a server certificate compares the host with the DNS names only, so
  // "https://127.0.0.1" fails with 12038 although the certificate names that address too.
  if (IsPort(https_port)) https_origin_ = "https://localhost:" + https_port;
}

// Only the exact value "1" counts; any other value, or no variable, makes servers optional.
bool ServersRequired() { return EnvironmentVariable(L"KORVEL_REQUIRE_SERVERS") == L"1"; }

std::wstring FixtureServer::WideUrl(const std::string& path) const { return base::Utf8ToWide(Url(path)); }

std::vector<base::JsonValue> FixtureServer::Records() const {
  std::vector<base::JsonValue> records;
  // The server flushes whole lines, but a line may still be on its way: it does not parse yet.
  for (const std::string& line : SplitLines(ReadFileBytes(dir_ + L"\\record.jsonl"))) {
    base::JsonValue record;
    std::string error;  // the parser writes it on failure, never skips it
    // Lines that fail to parse, such as a half-written last line, are dropped, so the count can
    // grow between calls.
    if (base::ParseJson(line, &record, &error)) records.push_back(std::move(record));
  }
  return records;
}

std::vector<base::JsonValue> FixtureServer::RecordsHolding(const std::string& tag) const {
  std::vector<base::JsonValue> holding;
  // Records returns a fresh vector, so its elements can be moved out while iterating.
  for (base::JsonValue& record : Records()) {
    // A substring match in either field: tag "T1" also matches "/browser/T1/browser-setup.arc" or
    // "uid=T1x".
    if (RecordText(record, "path").find(tag) != std::string::npos ||
        RecordText(record, "query").find(tag) != std::string::npos) {
      holding.push_back(std::move(record));
    }
  }
  return holding;
}

std::vector<std::map<std::string, std::string>> FixtureServer::Events(const std::string& banner_id) const {
  std::vector<std::map<std::string, std::string>> events;
  for (const base::JsonValue& record : Records()) {
    // Unlike RecordsHolding, the banner id must match exactly, so "T" finds nothing among records
    // tagged "T1".
    const base::JsonValue* banner = record.FindPath("vars.banner_id");
    if (banner && banner->GetString() == banner_id) events.push_back(RecordTexts(record, "vars"));
  }
  return events;
}

std::string RecordText(const base::JsonValue& record, std::string_view dotted_path) {
  const base::JsonValue* value = record.FindPath(dotted_path);
  // A path that is absent gives an empty string, which callers cannot tell apart from an empty
  // value.
  return value ? value->GetString() : std::string();
}

std::map<std::string, std::string> RecordTexts(const base::JsonValue& record, std::string_view dotted_path) {
  std::map<std::string, std::string> texts;
  const base::JsonValue* object = record.FindPath(dotted_path);
  if (!object) return texts;
  for (const auto& [key, value] : object->GetObject()) texts[key] = value.GetString();
  return texts;
}

std::vector<std::string> RecordList(const base::JsonValue& record, std::string_view dotted_path) {
  const base::JsonValue* array = record.FindPath(dotted_path);
  // An absent or non-array path gives one marker item that names the path, so an expected empty
  // list fails visibly instead of passing.
  if (!array || !array->is_array()) return {"(no array " + std::string(dotted_path) + ")"};
  std::vector<std::string> texts;
  for (const base::JsonValue& item : array->GetArray()) texts.push_back(item.GetString());
  return texts;
}

}  // namespace test
