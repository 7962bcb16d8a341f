// What the main window draws with: the picture of every element (a pair of resource ids, the
// normal and the double-resolution one; 0 means none), the faces and sizes of its fonts, and the
// colour and opacity of its texts. These choices depend only on the Windows version, the brand and
// the language; the Windows theme object (installation_window_theme_win.h) turns them into
// pictures, fonts and brushes.
#ifndef LITE_INSTALLER_UI_WINDOW_THEME_H_
#define LITE_INSTALLER_UI_WINDOW_THEME_H_

#include <cstdint>
#include <string>

#include "base/windows_version.h"

namespace lite_installer {

struct ImagePair {
  int normal = 0;
  int twice = 0;

  bool operator==(const ImagePair& other) const { return normal == other.normal && twice == other.twice; }
};

enum class ThemeImage {
  kCheckBoxSprite,
  kInstallButtonSprite,
  kProgressFill,
  kProgressTrack,
  kLogo,
  kProgressLogo,
  kProgressBackground,
  kWindowBackground,
  kCloseButtonSprite,
  kMinimizeButtonSprite,
  kMinimizeGlyph,
  kShadowTopLeft,
  kShadowTopRight,
  kShadowBottomRight,
  kShadowBottomLeft,
  kShadowLeftEdge,
  kShadowTopEdge,
  kShadowRightEdge,
  kShadowBottomEdge,
};

enum class ThemeFont {
  kTitle,
  kText,
  kLicenceLink,
  kInstallButton,
  kLink,      // the privacy link
  kCheckBox,  // the check boxes' labels
};

enum class ThemeText {
  kTitle,
  kLicence,
  kStage,
  kCheckBox,
  kLicenceLink,
  kPrivacyLink,
  kInstallButton,
};

// The faces the program carries (RT_FONT resources 2087, 2088, 2090).
constexpr wchar_t kFaceGeoRegular[] = L"KS Geo Regular";
constexpr wchar_t kFaceGeoMedium[] = L"KS Geo Medium";
constexpr wchar_t kFaceText[] = L"KS Text";

struct FontSpec {
  const wchar_t* face;
  int size;  // character height in design pixels
  int weight;
};

// What the choices depend on.
struct ThemeInputs {
  base::WindowsVersion version = base::VERSION_WIN10;
  // The brand id is exactly the default brand "korvel".
  bool default_brand = true;
  // The brand's Windows language identifier (1049 chooses the Russian logo and slide).
  uint16_t language_id = 0;
  // The interface language's code ("ja", "zh-CN", "zh-TW" pick the system's CJK faces).
  std::string language_code = "en";
  bool first_screen_off = false;
};

ImagePair ThemeImageIds(ThemeImage image, const ThemeInputs& inputs);
FontSpec ThemeFontSpec(ThemeFont font, const ThemeInputs& inputs);
// Constant opacity 0..255 of the text, and its colour (0x00BBGGRR).
uint8_t ThemeTextAlpha(ThemeText text);
uint32_t ThemeTextColour(ThemeText text);

// String ids of the title and of the default-browser check box's label.
inline constexpr int kTitleStringId = 410;
inline constexpr int kDefaultCheckBoxStringId = 426;
// The window's background colour, RGB(207, 207, 207) as 0x00BBGGRR.
inline constexpr uint32_t kBackgroundColour = 0x00CFCFCF;

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_WINDOW_THEME_H_
