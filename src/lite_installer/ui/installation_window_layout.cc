/*
 * Sets the main window's layout in design pixels. The variant and the first-screen-off flag choose
 * where the title and check boxes go. The two concrete layouts differ only in their shadow inset.
 * MakeRect puts a design rectangle inside the one-pixel frame and scales it.
 */
#include "lite_installer/ui/installation_window_layout.h"

#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

namespace {

// Its shadow inset is the one-pixel border; the dark layout uses none.
class InstallationWindowLayoutNewIdentity : public InstallationWindowLayout {
 public:
  InstallationWindowLayoutNewIdentity(base::WindowsVersion version, int variant, bool first_screen_off)
      : InstallationWindowLayout(version, variant, first_screen_off) {}
  int GetShadowInset() const override { return GetBorder(); }
};

class InstallationWindowLayoutDarkTheme : public InstallationWindowLayout {
 public:
  InstallationWindowLayoutDarkTheme(base::WindowsVersion version, int variant, bool first_screen_off)
      : InstallationWindowLayout(version, variant, first_screen_off) {}
  int GetShadowInset() const override { return 0; }
};

}  // namespace

// static
int InstallationWindowLayout::VariantFor(const DistribInfoParams* params) {
  // Gives 0 to 3. With neither preset it is 1 + 2 = 3, and both boxes show; with both presets it
  // is 0, and none show.
  return (GetMakeDefaultPreset(params).has_value() ? 0 : 1) + (GetSendStatisticsPreset(params).has_value() ? 0 : 2);
}

// static
std::shared_ptr<InstallationWindowLayout> InstallationWindowLayout::Create(base::WindowsVersion version,
                                                                           const BrandPackageInfo& brand,
                                                                           const DistribInfoParams* params) {
  // The brand's dark-theme flag is read and logged with the brand; it does not choose the layout.
  return Create(version, VariantFor(params), brand.first_screen_off(), /*dark=*/false);
}

// static
std::shared_ptr<InstallationWindowLayout> InstallationWindowLayout::Create(base::WindowsVersion version, int variant,
                                                                           bool first_screen_off, bool dark) {
  if (dark) return std::make_shared<InstallationWindowLayoutDarkTheme>(version, variant, first_screen_off);
  return std::make_shared<InstallationWindowLayoutNewIdentity>(version, variant, first_screen_off);
}

LayoutRect InstallationWindowLayout::GetTitleRect() const {
  // The title starts lower when one box shows, variants 1 and 2. With the first screen off it
  // starts lower still, but only for variants 0 and 3. Its bottom is the framed progress bar's top
  // at 1.0, minus one: 357 + 1 - 1 = 357.
  int top = 98;
  if (variant_ == 1 || variant_ == 2) {
    top = 138;
  } else if (first_screen_off_) {
    top = 146;
  }
  // Down to the progress bar as the window places it.
  return {60, top, 472, MakeRect(GetProgressBarRect(), 1.0).top - 1};
}

LayoutRect InstallationWindowLayout::GetSendStatisticsRect() const {
  // With both boxes (variant 3) statistics sits 60 pixels above the default box. Where the box is
  // absent an all-zero rectangle is returned, which empty() reports.
  if (variant_ == 2) return {58, 236, 453, GetHeight() - 2};
  if (variant_ == 3) return {58, 206, 453, GetHeight() - 2};
  return {};
}

LayoutRect InstallationWindowLayout::GetDefaultRect() const {
  if (variant_ == 1) return {58, 236, 453, GetHeight() - 2};
  if (variant_ == 3) return {58, 266, 453, GetHeight() - 2};
  return {};
}

LayoutRect InstallationWindowLayout::MakeRect(const LayoutRect& design, double factor) const {
  LayoutRect framed = design;
  framed.left += 1;
  framed.top += 1;
  // An edge that reaches the window's last column or row keeps its place. For the close button,
  // right 801 + 1 is not less than 801, so it stays 801.
  if (design.right + 1 < GetWidth() - 1) framed.right += 1;
  if (design.bottom + 1 < GetHeight() - 2) framed.bottom += 1;
  return {ScaleInt(framed.left, factor), ScaleInt(framed.top, factor), ScaleInt(framed.right, factor),
          ScaleInt(framed.bottom, factor)};
}

}  // namespace lite_installer
