// The progress screen's slides fetched from the local distribution server (its fault server, started
// by CTest): the numbering, a retried file, data that is no picture, a slow server, and a server that
// never answers while the window closes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/background_slides_pack_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

const test::FixtureServer& Server() {
  static const test::FixtureServer server(L"KORVEL_FAULT_SERVER_DIR");
  return server;
}

// The slide files asked for under |prefix|, in the order the server read the requests.
std::vector<std::string> FilesAskedFor(const std::string& prefix) {
  std::vector<std::string> files;
  for (const base::JsonValue& record : Server().Records()) {
    const std::string path = test::RecordText(record, "path");
    if (path.rfind(prefix, 0) == 0) files.push_back(path.substr(prefix.size()));
  }
  return files;
}

class BackgroundSlidesPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_NEEDS_SERVERS(Server().running());
    ASSERT_TRUE(runtime_.gdiplus_started());
    progress_background_ = ResourceBitmap::FromResourcePair(0, 2336, 1.0);
    first_screen_ = ResourceBitmap::FromResourcePair(0, 2069, 1.0);
    ASSERT_FALSE(progress_background_.empty());
  }

  static BackgroundSlidesPack::Options Quick() {
    BackgroundSlidesPack::Options options;
    options.max_failures_in_a_row = 3;
    return options;
  }

  GraphicsRuntime runtime_;
  ResourceBitmap progress_background_;
  ResourceBitmap first_screen_;
};

TEST_F(BackgroundSlidesPackTest, FetchesNumberedSlidesUntilTheServerHasNoMore) {
  const std::string prefix = "/browser/installer/slides-ok/";
  BackgroundSlidesPack pack({first_screen_, progress_background_}, Server().Url(prefix), true, 0.5, Quick());
  ASSERT_TRUE(pack.WaitForDownloadsToEnd(60000));
  // The server has four slides (02 to 05); 06 fails three times in a row and ends the thread.
  EXPECT_EQ(FilesAskedFor(prefix), (std::vector<std::string>{"x2/02.png", "x2/03.png", "x2/04.png", "x2/05.png",
                                                             "x2/06.png", "x2/06.png", "x2/06.png"}));
  ASSERT_EQ(pack.count(), 6);
  const ResourceBitmap first = pack.GetSlide(0);
  EXPECT_TRUE(pack.IsOnFirstImage());
  EXPECT_EQ(first.Width(), first_screen_.Width());
  const ResourceBitmap downloaded = pack.GetSlide(2);
  EXPECT_FALSE(pack.IsOnFirstImage());
  EXPECT_EQ(downloaded.scale(), 0.5);
  EXPECT_EQ(downloaded.Width(), 802);  // 1604 at half
  EXPECT_EQ(downloaded.Height(), 430);

  // Older systems ask for JPEG files.
  const std::string jpeg_prefix = "/browser/installer/slides-jpeg/";
  BackgroundSlidesPack jpeg({progress_background_}, Server().Url(jpeg_prefix), false, 0.5, Quick());
  ASSERT_TRUE(jpeg.WaitForDownloadsToEnd(60000));
  EXPECT_EQ(jpeg.count(), 5);
  const std::vector<std::string> asked = FilesAskedFor(jpeg_prefix);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "x2/02.jpg");
}

// The server cuts 03 twice: the same file is asked for again, and the success that follows starts
// the failure count again (otherwise 06 would end the thread at its first failure).
TEST_F(BackgroundSlidesPackTest, AFailedFileIsAskedForAgainAndASuccessResetsTheCount) {
  const std::string prefix = "/browser/installer/slides-cut/";
  BackgroundSlidesPack pack({progress_background_}, Server().Url(prefix), true, 0.5, Quick());
  ASSERT_TRUE(pack.WaitForDownloadsToEnd(60000));
  EXPECT_EQ(FilesAskedFor(prefix),
            (std::vector<std::string>{"x2/02.png", "x2/03.png", "x2/03.png", "x2/03.png", "x2/04.png", "x2/05.png",
                                      "x2/06.png", "x2/06.png", "x2/06.png"}));
  EXPECT_EQ(pack.count(), 5);
}

TEST_F(BackgroundSlidesPackTest, DataThatIsNoPictureIsAFailureAndLogged) {
  // The server's pages answer any path under them with HTML.
  const std::string prefix = "/legal/browser_agreement/";
  test::ScopedLogCapture log;
  BackgroundSlidesPack pack({progress_background_}, Server().Url(prefix), true, 0.5, Quick());
  ASSERT_TRUE(pack.WaitForDownloadsToEnd(60000));
  EXPECT_EQ(pack.count(), 1);
  EXPECT_EQ(FilesAskedFor(prefix), (std::vector<std::string>{"x2/02.png", "x2/02.png", "x2/02.png"}));
  EXPECT_TRUE(log.Logged("Failed to load a background slide bitmap from data downloaded from " + Server().Url(prefix) +
                         "x2/02.png"));
}

TEST_F(BackgroundSlidesPackTest, ASlideSlowerThanTheLimitIsAFailure) {
  const std::string prefix = "/browser/installer/slides-slow/";
  BackgroundSlidesPack::Options options = Quick();
  options.time_limit_ms = 300;
  options.max_failures_in_a_row = 2;
  BackgroundSlidesPack pack({progress_background_}, Server().Url(prefix), true, 0.5, options);
  ASSERT_TRUE(pack.WaitForDownloadsToEnd(60000));
  EXPECT_EQ(pack.count(), 1);
  EXPECT_EQ(FilesAskedFor(prefix), (std::vector<std::string>{"x2/02.png", "x2/02.png"}));
}

// A server that never answers must not hold the window's close: the pack's end leaves the thread
// to itself after a moment, and the pack's slides go with it.
TEST_F(BackgroundSlidesPackTest, EndingDoesNotWaitForAServerThatNeverAnswers) {
  const std::string prefix = "/browser/installer/slides-hang/";
  const DWORD start = ::GetTickCount();
  {
    BackgroundSlidesPack pack({progress_background_}, Server().Url(prefix), true, 0.5);
    ASSERT_TRUE(test::WaitUntil([&] { return !FilesAskedFor(prefix).empty(); }, 20000));
    EXPECT_FALSE(pack.WaitForDownloadsToEnd(0));
  }
  // Not a speed check: without the bounded end this scope would never be left.
  EXPECT_LT(::GetTickCount() - start, 20000u);
}

}  // namespace
}  // namespace lite_installer
