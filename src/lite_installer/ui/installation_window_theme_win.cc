/*
 * Builds the theme's inputs from the brand package and owns the window theme's GDI resources: a
 * solid background brush and the fonts embedded in the executable's resources. The brand-based
 * constructor reads the brand and the process scale factor, then delegates to the main
 * constructor. That constructor calls AddFonts, so the faces are registered before any CreateFont
 * call can ask for them. The destructor releases each handle AddFonts kept, then the brush.
 * LoadImage and CreateFont both use the factor fixed at construction.
 */
#include "lite_installer/ui/installation_window_theme_win.h"

#include <utility>

#include "base/log_statement.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

ThemeInputs ThemeInputsFor(base::WindowsVersion version, const BrandPackageInfo& brand) {
  ThemeInputs inputs;
  inputs.version = version;
  // True only when the brand id equals kDefaultBrandId exactly; every other id counts as a branded
  // package.
  inputs.default_brand = brand.brand_id() == kDefaultBrandId;
  inputs.language_id = brand.language_id();
  inputs.language_code = brand.interface_language();
  inputs.first_screen_off = brand.first_screen_off();
  return inputs;
}

InstallationWindowThemeBase::InstallationWindowThemeBase(const ThemeInputs& inputs,
                                                         std::shared_ptr<InstallationWindowLayout> layout,
                                                         double factor)
    : inputs_(inputs),
      layout_(std::move(layout)),
      factor_(factor),
      brush_(::CreateSolidBrush(static_cast<COLORREF>(kBackgroundColour))) {
  AddFonts();
}

InstallationWindowThemeBase::InstallationWindowThemeBase(base::WindowsVersion version, const BrandPackageInfo& brand,
                                                         std::shared_ptr<InstallationWindowLayout> layout)
    : InstallationWindowThemeBase(ThemeInputsFor(version, brand), std::move(layout), ScaleFactor()) {}

InstallationWindowThemeBase::~InstallationWindowThemeBase() {
  // fonts_ holds only handles that AddFontMemResourceEx returned, so a face that failed to
  // register is never removed here.
  for (HANDLE font : fonts_) ::RemoveFontMemResourceEx(font);
  if (brush_) ::DeleteObject(brush_);
}

void InstallationWindowThemeBase::AddFonts() {
  HMODULE module = ::GetModuleHandleW(nullptr);
  // A resource that is missing, unloadable or rejected is logged and skipped, so the theme still
  // works with fewer faces; added_font_count reports how many were registered.
  for (const int id : kFontResourceIds) {
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_FONT);
    if (!resource) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Unable to find font id=" << id << " in resources";
      continue;
    }
    HGLOBAL loaded = ::LoadResource(module, resource);
    void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Unable to load font id=" << id << " from resources";
      continue;
    }
    DWORD installed = 0;
    // The block's size comes from the resource itself, and installed receives how many faces that
    // block held.
    HANDLE font = ::AddFontMemResourceEx(data, ::SizeofResource(module, resource), nullptr, &installed);
    if (!font) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Unable to add font id=" << id;
      continue;
    }
    fonts_.push_back(font);
    LOG(INFO) << installed << " font(s) added, id=" << id;
  }
}

ResourceBitmap InstallationWindowThemeBase::LoadImage(ThemeImage image) const {
  const ImagePair pair = Image(image);
  return ResourceBitmap::FromResourcePair(pair.normal, pair.twice, factor_);
}

HFONT InstallationWindowThemeBase::CreateFont(ThemeFont font) const {
  const FontSpec spec = Font(font);
  // The scaled size is negated so that GDI matches it against the character height rather than the
  // cell height.
  return ::CreateFontW(-ScaleInt(spec.size, factor_), 0, 0, 0, spec.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, spec.face);
}

}  // namespace lite_installer
