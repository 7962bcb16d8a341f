// Where everything of the main window goes: its size and the rectangle of every element, in design
// pixels of an 802 x 430 window. The window passes each rectangle through MakeRect (the one-pixel
// frame, then the scale factor) before it uses it. Only the origin of a button's rectangle counts;
// its size is one column of its sprite.
#ifndef LITE_INSTALLER_UI_INSTALLATION_WINDOW_LAYOUT_H_
#define LITE_INSTALLER_UI_INSTALLATION_WINDOW_LAYOUT_H_

#include <memory>

#include "base/windows_version.h"

namespace lite_installer {

class BrandPackageInfo;
class DistribInfoParams;

struct LayoutRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const LayoutRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};

struct LayoutMargins {
  int top = 0;
  int bottom = 0;
};

class InstallationWindowLayout {
 public:
  // Which check boxes the first screen may show: +1 the default-browser box (no "def" preset), +2
  // the send-statistics box (no "stat" preset and no "statpromo").
  static int VariantFor(const DistribInfoParams* params);

  // The layout this program uses for |version|, the brand and the distribution (never the dark one).
  static std::shared_ptr<InstallationWindowLayout> Create(base::WindowsVersion version, const BrandPackageInfo& brand,
                                                          const DistribInfoParams* params);
  // The same from the inputs it depends on (tests).
  static std::shared_ptr<InstallationWindowLayout> Create(base::WindowsVersion version, int variant,
                                                          bool first_screen_off, bool dark);

  virtual ~InstallationWindowLayout() = default;

  int GetWidth() const { return 800 + 2 * GetBorder(); }
  int GetHeight() const { return 428 + 2 * GetBorder(); }
  // Not shifted by the frame.
  LayoutRect GetBounds() const { return {0, 0, GetWidth(), GetHeight()}; }
  virtual int GetShadowInset() const = 0;
  LayoutRect GetTitleRect() const;
  LayoutRect GetSendStatisticsRect() const;
  LayoutRect GetDefaultRect() const;
  LayoutRect GetContentRect() const { return {}; }
  LayoutRect GetInstallButtonMargins() const { return {}; }
  LayoutRect GetInstallButtonRect() const { return {60, 332, GetWidth() - 1, GetHeight() - 2}; }
  LayoutRect GetCloseButtonRect() const { return {766, 10, GetWidth() - 1, GetHeight() - 2}; }
  LayoutRect GetLogoRect() const { return {60, 40, 272, 78}; }
  LayoutRect GetLicenceRect() const { return {556, 332, 758, GetHeight() - 2}; }
  LayoutRect GetProgressBarRect() const { return {60, 357, 453, 362}; }
  LayoutRect GetStageLabelRect() const { return {60, 371, 453, GetHeight() - 2}; }
  int GetBorder() const { return 1; }
  // Rounded corners from Windows 8 on; square before.
  int GetCornerRadius() const { return version_ >= base::VERSION_WIN8 ? 8 + GetBorder() : 0; }
  int GetCheckBoxTextGap() const { return 8; }
  LayoutMargins GetCheckBoxMargins() const { return {5, 5}; }
  LayoutRect GetMinimizeButtonRect() const { return {722, 10, GetWidth() - 1, GetHeight() - 2}; }

  // |design| moved inside the one-pixel frame (an edge at the far right or bottom stays), then
  // scaled by |factor|, each coordinate truncated.
  LayoutRect MakeRect(const LayoutRect& design, double factor) const;

  int variant() const { return variant_; }
  bool first_screen_off() const { return first_screen_off_; }
  base::WindowsVersion version() const { return version_; }

 protected:
  InstallationWindowLayout(base::WindowsVersion version, int variant, bool first_screen_off)
      : version_(version), variant_(variant), first_screen_off_(first_screen_off) {}

 private:
  const base::WindowsVersion version_;
  const int variant_;
  const bool first_screen_off_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_INSTALLATION_WINDOW_LAYOUT_H_
