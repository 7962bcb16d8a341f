/*
 * Checks the install-task helpers: which tasks the distribution parameter text turns on, and how
 * the server-config and wallpaper bundle addresses are built. Each switch case is parsed from raw
 * text and rendered as a five-letter pattern, so one string compares every switch at once.
 */
#include "lite_installer/install/async_install_tasks.h"

#include <gtest/gtest.h>

#include <string>

#include "lite_installer/config/distrib_info_params.h"

namespace lite_installer {
namespace {

// "vabwp": which of the five tasks (variations, ABT, web new tab, bundle, wallpapers) are on.
std::string EnabledTasks(const DistribInfoParams* params) {
  static const char kLetters[] = "vabwp";
  std::string enabled;
  for (size_t i = 0; i < std::size(kInstallTasks); ++i) {
    // Index i picks both the task and its letter, so kLetters must follow the order of
    // kInstallTasks.
    enabled += IsInstallTaskEnabled(params, kInstallTasks[i]) ? kLetters[i] : '-';
  }
  return enabled;
}

TEST(AsyncInstallTasks, TaskSwitchesAndTheirDefaults) {
  EXPECT_EQ(EnabledTasks(nullptr), "va---");
  // The table pins the accepted values. The two default-on switches go off when present with
  // anything but exactly "1": "", "0", "true" and "01" all turn them off. webntp and scup need
  // exactly "1", so a bare name, "2", "yes" or a trailing blank leaves them off. pwexp is on for
  // any non-empty value, even "0".
  const struct {
    const char* params;
    const char* enabled;
  } cases[] = {
      {"", "va---"},
      {"other=1", "va---"},
      {"vup=0", "-a---"},
      {"abtup=", "v----"},
      {"vup=1&abtup=1", "va---"},
      {"vup=true&abtup=01", "-----"},
      {"vup=0&abtup=0&webntp=1&scup=1&pwexp=x", "--bwp"},
      {"webntp=2&scup=yes&pwexp=", "va---"},
      {"webntp&scup", "va---"},
      {"pwexp=0", "va--p"},
      {"scup=1 ", "va---"},
  };
  for (const auto& c : cases) {
    DistribInfoParams params;
    params.SetRawText(c.params);
    EXPECT_EQ(EnabledTasks(&params), c.enabled) << c.params;
  }
}

TEST(AsyncInstallTasks, ServerConfigBundleUrl) {
  // An empty brand or partner drops its pair, the remaining one takes the "?", and with both empty
  // the address has no query.
  EXPECT_EQ(GetServerConfigBundleUrl("https://api.test", "acme", "p1"),
            "https://api.test/configs/all_zip?brandID=acme&partnerID=p1");
  EXPECT_EQ(GetServerConfigBundleUrl("https://api.test", "acme", ""), "https://api.test/configs/all_zip?brandID=acme");
  EXPECT_EQ(GetServerConfigBundleUrl("https://api.test", "", "p1"), "https://api.test/configs/all_zip?partnerID=p1");
  EXPECT_EQ(GetServerConfigBundleUrl("https://api.test", "", ""), "https://api.test/configs/all_zip");
  // Values go out as they are.
  EXPECT_EQ(GetServerConfigBundleUrl("http://h:1", "a b", "x&y"),
            "http://h:1/configs/all_zip?brandID=a b&partnerID=x&y");
}

TEST(AsyncInstallTasks, WallpaperBundleUrl) {
  DistribInfoParams params;
  params.SetRawText("pwexp=winter2");
  // The pwexp value is appended to the base as it stands. An empty base gives an empty address,
  // and null parameters return the base unchanged.
  EXPECT_EQ(GetPreloadedWallpaperBundleUrl("https://w.test/set?name=", &params), "https://w.test/set?name=winter2");
  EXPECT_EQ(GetPreloadedWallpaperBundleUrl("", &params), "");
  EXPECT_EQ(GetPreloadedWallpaperBundleUrl("https://w.test/x", nullptr), "https://w.test/x");
}

}  // namespace
}  // namespace lite_installer
