// The main window's theme as the window uses it: its pictures loaded, its fonts created at the
// scale factor, its background brush, and the three faces the program carries made available to
// this process (RT_FONT resources 2087, 2088, 2090) for the theme's lifetime.
#ifndef LITE_INSTALLER_UI_INSTALLATION_WINDOW_THEME_WIN_H_
#define LITE_INSTALLER_UI_INSTALLATION_WINDOW_THEME_WIN_H_

#include <windows.h>

#include <memory>
#include <vector>

#include "lite_installer/ui/installation_window_layout.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/window_theme.h"

namespace lite_installer {

class BrandPackageInfo;

class InstallationWindowThemeBase {
 public:
  // The font resources, in registration order.
  static constexpr int kFontResourceIds[] = {2087, 2088, 2090};

  // |layout| is shared with the window (null where only the faces, fonts and pictures are wanted);
  // |factor| scales fonts and picks pictures.
  InstallationWindowThemeBase(const ThemeInputs& inputs, std::shared_ptr<InstallationWindowLayout> layout,
                              double factor);
  // From the brand as the window has it, at the process's scale factor.
  InstallationWindowThemeBase(base::WindowsVersion version, const BrandPackageInfo& brand,
                              std::shared_ptr<InstallationWindowLayout> layout);
  InstallationWindowThemeBase(const InstallationWindowThemeBase&) = delete;
  InstallationWindowThemeBase& operator=(const InstallationWindowThemeBase&) = delete;
  // Removes the faces it added and deletes its brush.
  ~InstallationWindowThemeBase();

  ImagePair Image(ThemeImage image) const { return ThemeImageIds(image, inputs_); }
  ResourceBitmap LoadImage(ThemeImage image) const;
  ResourceBitmap LoadProgressBackground() const { return LoadImage(ThemeImage::kProgressBackground); }
  // A new font the caller deletes: the face at its size times the scale factor (a character height).
  HFONT CreateFont(ThemeFont font) const;
  FontSpec Font(ThemeFont font) const { return ThemeFontSpec(font, inputs_); }
  uint8_t TextAlpha(ThemeText text) const { return ThemeTextAlpha(text); }
  COLORREF TextColour(ThemeText text) const { return ThemeTextColour(text); }
  HBRUSH BackgroundBrush() const { return brush_; }
  int TitleStringId() const { return kTitleStringId; }
  int DefaultCheckBoxStringId() const { return kDefaultCheckBoxStringId; }
  bool CentreLicenceLines() const { return true; }

  const InstallationWindowLayout* layout() const { return layout_.get(); }
  // How many of the three faces were added.
  size_t added_font_count() const { return fonts_.size(); }

 private:
  void AddFonts();

  const ThemeInputs inputs_;
  const std::shared_ptr<InstallationWindowLayout> layout_;
  const double factor_;
  HBRUSH brush_;
  std::vector<HANDLE> fonts_;
};

// The inputs of the theme's choices from the brand.
ThemeInputs ThemeInputsFor(base::WindowsVersion version, const BrandPackageInfo& brand);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_INSTALLATION_WINDOW_THEME_WIN_H_
