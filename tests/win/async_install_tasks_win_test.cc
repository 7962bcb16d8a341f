// The background tasks against local distribution servers that CTest starts (see tests/CMakeLists.txt):
// "full" serves every seed header with the cabinet fixture stored.cab as the seed, package.cab as the
// configuration bundle and history.cab as the wallpapers; "slow" sends its seed body slowly, so a
// download is still running when the test wants it to. Without the servers the tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/json_value.h"
#include "base/temp_path.h"
#include "base/utf_string.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "installer/util/variations_seed.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "test_support_win.h"
#include "zovuzerivo/user_id.h"

namespace lite_installer {
namespace {

// The brand's variations URL ends in this path, and the seed request shows up under it in the
// server's records; the ABT seed uses "/ab/get" instead.
constexpr char kSeedPath[] = "/content/get/experiments/browser.proto";
// This is the wait for tests that expect every task to finish; tests that only probe whether a
// thread is still running pass 0.
constexpr DWORD kTaskTimeoutMs = 60000;

// A recorded request reduced to path and query, so that whole request sequences can be compared
// with one EXPECT_EQ; the query is compared as a literal string, so parameter order matters.
struct Request {
  std::string path;
  std::string query;
  bool operator==(const Request& other) const { return path == other.path && query == other.query; }
};

// This lets GoogleTest print a mismatching Request as path?query; a request without a query prints
// with a trailing "?".
std::ostream& operator<<(std::ostream& out, const Request& request) {
  return out << request.path << "?" << request.query;
}

// The requests |server| recorded whose path or query holds |tag|, in the order they arrived.
std::vector<Request> Requests(const test::FixtureServer& server, const std::string& tag) {
  std::vector<Request> requests;
  // The server keeps records across tests; filtering on the tag, which appears in the brand id and
  // in the wallpaper paths, leaves only this test's requests.
  for (const base::JsonValue& record : server.RecordsHolding(tag)) {
    requests.push_back({test::RecordText(record, "path"), test::RecordText(record, "query")});
  }
  return requests;
}

// Collects the diagnostic channel's statements from any thread.
class DiagnosticCapture : public base::DiagnosticSink {
 public:
  // The lock is initialized before the sink is installed, so a Write from a task thread right
  // after installation finds it ready; the previous sink is kept for the destructor.
  DiagnosticCapture() {
    ::InitializeCriticalSection(&lock_);
    previous_ = base::SetDiagnosticSink(this);
  }
  ~DiagnosticCapture() override {
    // The previous sink is put back before the lock is deleted, which reverses the constructor's
    // order.
    base::SetDiagnosticSink(previous_);
    ::DeleteCriticalSection(&lock_);
  }
  // Each statement becomes one line, "ERROR <source>: <message>" for LOG_ERROR and "other
  // <source>: <message>" for any other severity, with the line number dropped. Task threads call
  // this concurrently, hence the lock.
  void Write(base::LogSeverity severity, std::string_view source, int, std::string_view message) override {
    ::EnterCriticalSection(&lock_);
    lines_.push_back(std::string(severity == base::LOG_ERROR ? "ERROR " : "other ") + std::string(source) + ": " +
                     std::string(message));
    ::LeaveCriticalSection(&lock_);
  }
  // This returns a copy taken under the lock, so the caller can read it while threads go on
  // writing.
  std::vector<std::string> lines() {
    ::EnterCriticalSection(&lock_);
    std::vector<std::string> copy = lines_;
    ::LeaveCriticalSection(&lock_);
    return copy;
  }

 private:
  CRITICAL_SECTION lock_;
  base::DiagnosticSink* previous_ = nullptr;
  std::vector<std::string> lines_;
};

class AsyncInstallTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures_ = test::EnvironmentVariable(L"KORVEL_TASKS_FIXTURE_DIR");
    // The test is skipped unless both servers run and the fixture directory is set.
    KORVEL_NEEDS_SERVERS(full_.running() && slow_.running() && !fixtures_.empty());
    // The tag is unique per run and per test, for example
    // "123456x789xSwitchedOffAndAddresslessTasks", because the servers' records outlive a single
    // test.
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The brand id carries the tag, so every seed and bundle query holds it.
    brand_id_ = "b" + tag_;
  }

  // A brand whose seeds come from |server|; |extra| adds members to the configuration object.
  std::unique_ptr<BrandPackageInfo> Brand(const test::FixtureServer& server, const std::string& extra = "") {
    auto brand = std::make_unique<BrandPackageInfo>(temp_.path());
    // This builds the JSON object from its parts; |extra| goes in front of "brand_id" and must end
    // with ", ", as in "\"partner_id\": \"p1\", ".
    brand->ApplyBrandInfo("{" + extra + "\"brand_id\": \"" + brand_id_ + "\", \"urls\": {\"variations\": \"" +
                          server.origin() + kSeedPath + "\", \"abt\": \"" + server.origin() + "/ab/get\"}}");
    return brand;
  }

  // The query a seed request carries for the test brand (without partner).
  std::string SeedQuery() const {
    // The parameters are in the order brand, uid, version; a brand with a partner puts
    // "&partner=<id>" between brand and uid.
    return "brand=" + brand_id_ + "&uid=" + zovuzerivo::StripUserIdBraces(zovuzerivo::GetUserId()) +
           "&version=25.2.5.956";
  }

  // |fixtures_| has no trailing separator, so one is added before the file name.
  std::string Fixture(const wchar_t* name) const { return test::ReadFileBytes(fixtures_ + L"\\" + name); }

  // The seed file the full server's answer gives.
  std::string FullServerSeedFile() const {
    // The full server answers with stored.cab as the body, together with these header values; a
    // task saves them as a serialized seed, so the expected file is built by serializing the same
    // fields.
    installer::VariationsSeed seed;
    seed.body = Fixture(L"stored.cab");
    seed.signature = "a29ydmVsLWxvY2FsLXNlZWQ=";
    seed.last_modified = "Mon, 01 Jan 2024 00:00:00 GMT";
    seed.country = "us";
    return installer::SerializeVariationsSeed(seed);
  }

  static bool InTempDirectory(const std::wstring& path) {
    const std::wstring temp = base::GetTempDirectory();
    // A path counts as in the temp directory only if the directory is known and the path is longer
    // than it, starts with it and holds no further backslash. With "C:\T\", "C:\T\a.tmp" is true
    // and "C:\T\sub\a.tmp" is false.
    return !temp.empty() && path.size() > temp.size() && path.compare(0, temp.size(), temp) == 0 &&
           path.find(L'\\', temp.size()) == std::wstring::npos;
  }

  test::ScopedTempDir temp_;
  const test::FixtureServer full_{L"KORVEL_TASKS_SERVER_DIR", L"full"};
  const test::FixtureServer slow_{L"KORVEL_TASKS_SERVER_DIR", L"slow"};
  std::wstring fixtures_;
  std::string tag_;
  std::string brand_id_;
};

TEST_F(AsyncInstallTasksTest, WithoutParametersBothSeedsAreFetchedAndRemovedAtTheEnd) {
  const auto brand = Brand(full_);
  // Without parameters only the two seed tasks get paths; the other three stay empty.
  auto tasks = std::make_unique<AsyncInstallTasks>(brand.get(), nullptr, full_.origin());
  const std::wstring variations = tasks->variations_update_path();
  const std::wstring abt = tasks->abt_update_path();
  EXPECT_TRUE(InTempDirectory(variations)) << base::WideToUtf8(variations);
  EXPECT_TRUE(InTempDirectory(abt)) << base::WideToUtf8(abt);
  EXPECT_NE(variations, abt);
  EXPECT_EQ(tasks->webntp_path(), L"");
  EXPECT_EQ(tasks->server_config_bundle_path(), L"");
  EXPECT_EQ(tasks->preloaded_wallpaper_bundle_path(), L"");

  ASSERT_TRUE(tasks->WaitForTasks(kTaskTimeoutMs));
  EXPECT_EQ(test::ReadFileBytes(variations), FullServerSeedFile());
  EXPECT_EQ(test::ReadFileBytes(abt), FullServerSeedFile());
  // The variations seed is requested before the ABT seed, with the same query.
  EXPECT_EQ(Requests(full_, tag_), (std::vector<Request>{{kSeedPath, SeedQuery()}, {"/ab/get", SeedQuery()}}));

  // Destroying the tasks removes both seed files.
  tasks.reset();
  EXPECT_FALSE(test::FileExists(variations));
  EXPECT_FALSE(test::FileExists(abt));
}

TEST_F(AsyncInstallTasksTest, EveryTaskOnFetchesInOrderAndLeavesTheBrowsersFiles) {
  DistribInfoParams params;
  // webntp, scup, pwexp and vup switch on every task; "winter" is appended to the brand's
  // wallpaper address.
  params.SetRawText("webntp=1&scup=1&pwexp=winter&vup=1");
  const auto brand = Brand(full_, "\"partner_id\": \"p1\", \"install\": {\"preloaded_wallpapers_url\": \"" +
                                      full_.origin() + "/wallpapers/" + tag_ + "/set-\"}, ");
  auto tasks = std::make_unique<AsyncInstallTasks>(brand.get(), &params, full_.origin());
  const std::vector<std::wstring> paths = {tasks->variations_update_path(), tasks->abt_update_path(),
                                           tasks->webntp_path(), tasks->server_config_bundle_path(),
                                           tasks->preloaded_wallpaper_bundle_path()};
  // Each path must lie directly in the temp directory and differ from every earlier one.
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_TRUE(InTempDirectory(paths[i])) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(paths[i], paths[j]);
  }

  ASSERT_TRUE(tasks->WaitForTasks(kTaskTimeoutMs));
  const std::string query = "brand=" + brand_id_ +
                            "&partner=p1&uid=" + zovuzerivo::StripUserIdBraces(zovuzerivo::GetUserId()) +
                            "&version=25.2.5.956";
  // The tasks run one after another in this order. The bundle query uses brandID and partnerID,
  // and the wallpaper request is the brand address plus the pwexp value, with no query.
  EXPECT_EQ(Requests(full_, tag_), (std::vector<Request>{{kSeedPath, query},
                                                         {"/ab/get", query},
                                                         {"/configs/all_zip", "brandID=" + brand_id_ + "&partnerID=p1"},
                                                         {"/wallpapers/" + tag_ + "/set-winter", ""}}));
  EXPECT_EQ(test::ReadFileBytes(paths[0]), FullServerSeedFile());
  EXPECT_EQ(test::ReadFileBytes(paths[1]), FullServerSeedFile());
  EXPECT_FALSE(test::FileExists(paths[2]));  // a name for setup, nothing is fetched for it
  EXPECT_EQ(test::ReadFileBytes(paths[3]), Fixture(L"package.cab"));
  EXPECT_EQ(test::ReadFileBytes(paths[4]), Fixture(L"history.cab"));

  // Destruction removes the seeds and the config bundle but leaves the wallpaper bundle, which the
  // test removes itself.
  tasks.reset();
  EXPECT_FALSE(test::FileExists(paths[0]));
  EXPECT_FALSE(test::FileExists(paths[1]));
  EXPECT_FALSE(test::FileExists(paths[3]));
  EXPECT_EQ(test::ReadFileBytes(paths[4]), Fixture(L"history.cab"));
  ::DeleteFileW(paths[4].c_str());
}

// A switched-off seed gets no path and no request; wallpapers without a brand address get a path
// but no request; the bundle address holds only what the brand has.
TEST_F(AsyncInstallTasksTest, SwitchedOffAndAddresslessTasks) {
  DistribInfoParams params;
  // vup=0 switches off only the variations seed; the ABT seed still runs, and without webntp there
  // is no webntp path.
  params.SetRawText("vup=0&pwexp=winter&scup=1");
  const auto brand = Brand(full_);
  AsyncInstallTasks tasks(brand.get(), &params, full_.origin());
  EXPECT_EQ(tasks.variations_update_path(), L"");
  EXPECT_EQ(tasks.webntp_path(), L"");
  EXPECT_TRUE(InTempDirectory(tasks.preloaded_wallpaper_bundle_path()));
  ASSERT_TRUE(tasks.WaitForTasks(kTaskTimeoutMs));
  // The brand has no partner, so the bundle query holds only brandID.
  EXPECT_EQ(Requests(full_, tag_),
            (std::vector<Request>{{"/ab/get", SeedQuery()}, {"/configs/all_zip", "brandID=" + brand_id_}}));
  EXPECT_FALSE(test::FileExists(tasks.preloaded_wallpaper_bundle_path()));
}

TEST_F(AsyncInstallTasksTest, BundleFailuresGoToTheDiagnosticChannel) {
  DistribInfoParams params;
  // Both seeds are off, so only the two bundle tasks run; the missing origin passed to the tasks
  // becomes the base of the config bundle path.
  params.SetRawText("vup=0&abtup=0&scup=1&pwexp=w");
  const std::string missing = full_.origin() + "/missing/" + tag_;
  const auto brand = Brand(full_, "\"install\": {\"preloaded_wallpapers_url\": \"" + missing + "/\"}, ");
  // Both captures are installed before the tasks start, so statements from task threads are
  // caught.
  DiagnosticCapture diagnostics;
  test::ScopedLogCapture log;
  {
    // The tasks live in an inner scope, so they are destroyed before the diagnostic lines are
    // read.
    AsyncInstallTasks tasks(brand.get(), &params, missing);
    ASSERT_TRUE(tasks.WaitForTasks(kTaskTimeoutMs));
    EXPECT_FALSE(test::FileExists(tasks.server_config_bundle_path()));
    EXPECT_FALSE(test::FileExists(tasks.preloaded_wallpaper_bundle_path()));
  }
  EXPECT_EQ(Requests(full_, tag_),
            (std::vector<Request>{{"/missing/" + tag_ + "/configs/all_zip", "brandID=" + brand_id_},
                                  {"/missing/" + tag_ + "/w", ""}}));
  const std::vector<std::string> lines = diagnostics.lines();
  // Exactly one line per bundle is expected, config bundle first; only the prefix up to "404-" is
  // checked.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[0].rfind("ERROR async_install_tasks: Failed to download server config bundle: final_query_info-404-", 0),
      0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("ERROR async_install_tasks: Failed to download wallpaper bundle: final_query_info-404-", 0),
            0u)
      << lines[1];
  // Bundle failures must not reach the ordinary log at all.
  for (const std::string& message : log.messages()) EXPECT_EQ(message.find("bundle"), std::string::npos) << message;
}

// Without a usable temporary directory no name can be reserved: no path, no thread, no request.
TEST_F(AsyncInstallTasksTest, NoPathsWithoutTemporaryNames) {
  DistribInfoParams params;
  params.SetRawText("webntp=1&scup=1&pwexp=winter");
  const auto brand = Brand(full_);
  // A directory that does not exist under the test's temporary directory.
  const std::wstring missing = temp_.path() + L"missing\\";
  // Both variables are overridden; they are held in unique_ptrs so they can be restored right
  // after construction, which shows the paths are reserved only there.
  auto tmp = std::make_unique<test::ScopedEnvironmentVariable>(L"TMP", missing.c_str());
  auto temp = std::make_unique<test::ScopedEnvironmentVariable>(L"TEMP", missing.c_str());
  {
    AsyncInstallTasks tasks(brand.get(), &params, full_.origin());
    tmp.reset();
    temp.reset();
    EXPECT_EQ(tasks.variations_update_path(), L"");
    EXPECT_EQ(tasks.abt_update_path(), L"");
    EXPECT_EQ(tasks.webntp_path(), L"");
    EXPECT_EQ(tasks.server_config_bundle_path(), L"");
    EXPECT_EQ(tasks.preloaded_wallpaper_bundle_path(), L"");
    // With no thread started, a zero wait already succeeds.
    EXPECT_TRUE(tasks.WaitForTasks(0));
  }
  ::Sleep(200);
  // The pause above leaves time for any stray request to reach the server before none is checked
  // for.
  EXPECT_TRUE(Requests(full_, tag_).empty());
}

// Destroying the tasks while the seed downloads stops it between blocks: the thread ends, the later
// tasks never start, and of the files at the reserved paths only the browser's own stay.
TEST_F(AsyncInstallTasksTest, DestructionDuringTheSeedDownloadCancelsIt) {
  DistribInfoParams params;
  params.SetRawText("webntp=1&scup=1&pwexp=winter");
  // The slow server keeps the seed download running long enough to destroy the tasks mid-way.
  const auto brand = Brand(slow_);
  test::ScopedLogCapture log;
  auto tasks = std::make_unique<AsyncInstallTasks>(brand.get(), &params, slow_.origin());
  // This waits until the seed request has reached the server, so destruction falls inside the
  // download.
  ASSERT_TRUE(test::WaitUntil([&] { return !Requests(slow_, tag_).empty(); }, 30000));
  EXPECT_FALSE(tasks->WaitForTasks(0));  // the seed is still on its way

  // Files the tasks would own by now, had the downloads been quicker.
  const std::vector<std::wstring> paths = {tasks->variations_update_path(), tasks->abt_update_path(),
                                           tasks->webntp_path(), tasks->server_config_bundle_path(),
                                           tasks->preloaded_wallpaper_bundle_path()};
  // The same bytes go to every path, the webntp name included, to see which files destruction
  // removes.
  for (const std::wstring& path : paths) test::WriteFileBytes(path, "file");
  tasks.reset();

  // Only the seed request was made; the ABT seed and the bundles never started.
  EXPECT_EQ(Requests(slow_, tag_), (std::vector<Request>{{kSeedPath, SeedQuery()}}));
  // The seeds and the config bundle are removed, while the webntp and wallpaper files stay and are
  // deleted by the test.
  EXPECT_FALSE(test::FileExists(paths[0]));
  EXPECT_FALSE(test::FileExists(paths[1]));
  EXPECT_TRUE(test::FileExists(paths[2]));
  EXPECT_FALSE(test::FileExists(paths[3]));
  EXPECT_TRUE(test::FileExists(paths[4]));
  ::DeleteFileW(paths[2].c_str());
  ::DeleteFileW(paths[4].c_str());
  // The cancelled download must be reported by DownloadAndSaveVariations with this message prefix.
  bool reported = false;
  for (const test::CapturedLine& line : log.lines()) {
    reported |= line.function == "installer::DownloadAndSaveVariations" &&
                line.message.rfind("Failed to download variations seed: ", 0) == 0;
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace lite_installer
