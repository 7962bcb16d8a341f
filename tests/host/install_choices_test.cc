/*
 * Checks InstallChoices: SetMakeDefault drops a request to become the default browser on Windows 8
 * and 8.1 but keeps it on every other version listed, a later false always wins, and a
 * default-built object has the stated initial values.
 */
#include <gtest/gtest.h>

#include "lite_installer/install/install_choices.h"

namespace lite_installer {
namespace {

TEST(InstallChoicesTest, MakeDefaultIsIgnoredOnWindows8And81) {
  const struct {
    base::WindowsVersion version;
    bool kept;
  } cases[] = {
      {base::VERSION_XP, true},      {base::VERSION_WIN7, true},  {base::VERSION_WIN8, false},
      {base::VERSION_WIN8_1, false}, {base::VERSION_WIN10, true}, {base::VERSION_WIN11_24H2, true},
  };
  for (const auto& c : cases) {
    InstallChoices choices;
    choices.SetMakeDefault(true, c.version);
    EXPECT_EQ(choices.make_default, c.kept) << c.version;
    // A later "no" is always kept.
    choices.SetMakeDefault(false, base::VERSION_WIN10);
    EXPECT_FALSE(choices.make_default);
  }
  // The defaults of a run nobody chose for.
  const InstallChoices none;
  EXPECT_FALSE(none.make_default);
  EXPECT_EQ(none.send_statistics, 0);
  EXPECT_TRUE(none.install_kvpin);
  EXPECT_EQ(none.install_button_time, 0);
  EXPECT_EQ(none.installation_start_time, 0);
}

}  // namespace
}  // namespace lite_installer
