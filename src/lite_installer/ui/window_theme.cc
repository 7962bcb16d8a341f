#include "lite_installer/ui/window_theme.h"

namespace lite_installer {

namespace {

constexpr uint16_t kRussianLanguageId = 1049;

bool Windows8OrLater(const ThemeInputs& inputs) { return inputs.version >= base::VERSION_WIN8; }

// The private faces carry no Chinese or Japanese, and GDI does not fall back from a private face:
// those languages take the system's face (Vista's, or XP's where those are missing).
const wchar_t* CjkFace(const ThemeInputs& inputs) {
  const bool vista = inputs.version >= base::VERSION_VISTA;
  if (inputs.language_code == "ja") return vista ? L"Meiryo" : L"MS UI Gothic";
  if (inputs.language_code == "zh-CN") return vista ? L"Microsoft YaHei" : L"SimSun";
  if (inputs.language_code == "zh-TW") return vista ? L"Microsoft JhengHei" : L"PMingLiU";
  return nullptr;
}

}  // namespace

ImagePair ThemeImageIds(ThemeImage image, const ThemeInputs& inputs) {
  const bool win8 = Windows8OrLater(inputs);
  const bool russian = inputs.language_id == kRussianLanguageId;
  switch (image) {
    case ThemeImage::kCheckBoxSprite:
      return {2019, 2020};
    case ThemeImage::kInstallButtonSprite:
      return {2270, 0};
    case ThemeImage::kProgressFill:
      return {2038, 2039};
    case ThemeImage::kProgressTrack:
      return {2040, 2041};
    case ThemeImage::kLogo:
    case ThemeImage::kProgressLogo:
      return russian ? ImagePair{2273, 2274} : ImagePair{2271, 2272};
    case ThemeImage::kProgressBackground:
      if (inputs.default_brand) return {0, russian ? (win8 ? 2337 : 2335) : (win8 ? 2336 : 2334)};
      return {0, russian ? (win8 ? 2075 : 2028) : (win8 ? 2073 : 2026)};
    case ThemeImage::kWindowBackground:
      if (inputs.first_screen_off) return {0, win8 ? 2331 : 2329};
      return {0, win8 ? 2069 : 2022};
    case ThemeImage::kCloseButtonSprite:
      return {2030, 2031};
    case ThemeImage::kMinimizeButtonSprite:
      return {2034, 2035};
    case ThemeImage::kMinimizeGlyph:
      return {2036, 2037};
    case ThemeImage::kShadowTopLeft:
      return win8 ? ImagePair{2275, 2283} : ImagePair{2291, 2295};
    case ThemeImage::kShadowTopRight:
      return win8 ? ImagePair{2276, 2284} : ImagePair{2292, 2296};
    case ThemeImage::kShadowBottomRight:
      return win8 ? ImagePair{2277, 2285} : ImagePair{2293, 2297};
    case ThemeImage::kShadowBottomLeft:
      return win8 ? ImagePair{2278, 2286} : ImagePair{2294, 2298};
    case ThemeImage::kShadowLeftEdge:
      return {2279, 2287};
    case ThemeImage::kShadowTopEdge:
      return {2280, 2288};
    case ThemeImage::kShadowRightEdge:
      return {2281, 2289};
    case ThemeImage::kShadowBottomEdge:
      return {2282, 2290};
  }
  return {};
}

FontSpec ThemeFontSpec(ThemeFont font, const ThemeInputs& inputs) {
  FontSpec spec = {kFaceText, 13, 400};
  switch (font) {
    case ThemeFont::kTitle:
      spec = {kFaceGeoMedium, 34, 500};
      break;
    case ThemeFont::kText:
    case ThemeFont::kLicenceLink:
      spec = {kFaceText, 13, 400};
      break;
    case ThemeFont::kInstallButton:
      spec = {kFaceGeoRegular, 18, 400};
      break;
    case ThemeFont::kLink:
    case ThemeFont::kCheckBox:
      spec = {kFaceText, 12, 400};
      break;
  }
  if (const wchar_t* cjk = CjkFace(inputs)) spec.face = cjk;
  return spec;
}

uint8_t ThemeTextAlpha(ThemeText text) {
  switch (text) {
    case ThemeText::kTitle:
    case ThemeText::kPrivacyLink:
    case ThemeText::kInstallButton:
      return 255;
    case ThemeText::kLicence:
      return 115;
    case ThemeText::kStage:
    case ThemeText::kCheckBox:
    case ThemeText::kLicenceLink:
      return 168;
  }
  return 255;
}

uint32_t ThemeTextColour(ThemeText text) { return text == ThemeText::kInstallButton ? 0x00FFFFFF : 0; }

}  // namespace lite_installer
