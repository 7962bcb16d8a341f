// The process's scale factor under Wine: forced by the switch, else the display's DPI. Each case
// runs in a child copy of this program, because the factor is kept for the process's life.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "lite_installer/ui/scale_factor.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

// Exits with the process's scale factor in hundredths; asked twice, the first answer stays.
int ScaleFactorChild(const std::vector<std::wstring>&) {
  const double first = lite_installer::ScaleFactor();
  if (lite_installer::ScaleFactor() != first) return 1;
  return static_cast<int>(std::lround(first * 100));
}

namespace lite_installer {
namespace {

DWORD ChildFactor(const std::wstring& arguments) {
  const base::ScopedHandle child = test::StartChild(L"scale-factor" + arguments);
  return child.IsValid() ? test::WaitForExitCode(child.Get()) : 0;
}

TEST(ScaleFactorWinTest, TheSwitchElseTheDisplay) {
  EXPECT_EQ(ChildFactor(L" --force-device-scale-factor=1.5"), 150u);
  EXPECT_EQ(ChildFactor(L" --force-device-scale-factor=0"), 100u);
  EXPECT_EQ(ChildFactor(L" --force-device-scale-factor=abc"), 100u);
  EXPECT_EQ(ChildFactor(L" --force-device-scale-factor="), 100u);
  EXPECT_EQ(ChildFactor(L" --force-device-scale-factor=-1.5"), 100u);
  EXPECT_EQ(ChildFactor(L""), 100u);
  {
    // Programs started after the change see the display at 120 DPI.
    const test::ScopedRegistryValueReset reset(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    ASSERT_TRUE(test::SetRegistryDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", 120));
    EXPECT_EQ(ChildFactor(L""), 125u);
    EXPECT_EQ(ChildFactor(L" --force-device-scale-factor=2"), 200u);
  }
  EXPECT_EQ(ChildFactor(L""), 100u);
}

}  // namespace
}  // namespace lite_installer
