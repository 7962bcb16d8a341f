#include <gtest/gtest.h>

#include <string>

#include "lite_installer/ui/window_theme.h"

namespace lite_installer {
namespace {

ThemeInputs Inputs(base::WindowsVersion version, bool default_brand, uint16_t language_id, bool first_screen_off) {
  ThemeInputs inputs;
  inputs.version = version;
  inputs.default_brand = default_brand;
  inputs.language_id = language_id;
  inputs.first_screen_off = first_screen_off;
  return inputs;
}

TEST(WindowThemeTest, BackgroundsByVersionBrandAndLanguage) {
  const struct {
    base::WindowsVersion version;
    bool default_brand;
    uint16_t language;
    int progress;
  } progress_cases[] = {
      {base::VERSION_WIN10, true, 1049, 2337},   {base::VERSION_WIN7, true, 1049, 2335},
      {base::VERSION_WIN8, true, 1033, 2336},    {base::VERSION_VISTA, true, 1058, 2334},
      {base::VERSION_WIN11, false, 1049, 2075},  {base::VERSION_WIN7, false, 1049, 2028},
      {base::VERSION_WIN8_1, false, 1033, 2073}, {base::VERSION_XP, false, 1033, 2026},
  };
  for (const auto& c : progress_cases) {
    EXPECT_EQ(ThemeImageIds(ThemeImage::kProgressBackground, Inputs(c.version, c.default_brand, c.language, false)),
              (ImagePair{0, c.progress}))
        << c.version << " " << c.default_brand << " " << c.language;
  }
  EXPECT_EQ(ThemeImageIds(ThemeImage::kWindowBackground, Inputs(base::VERSION_WIN8, true, 0, false)),
            (ImagePair{0, 2069}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kWindowBackground, Inputs(base::VERSION_WIN8, true, 0, true)),
            (ImagePair{0, 2331}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kWindowBackground, Inputs(base::VERSION_WIN7, true, 0, false)),
            (ImagePair{0, 2022}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kWindowBackground, Inputs(base::VERSION_WIN7, true, 0, true)),
            (ImagePair{0, 2329}));
}

TEST(WindowThemeTest, LogoAndShadowsAndSprites) {
  const ThemeInputs russian = Inputs(base::VERSION_WIN7, true, 1049, false);
  const ThemeInputs english = Inputs(base::VERSION_WIN10, false, 1033, false);
  EXPECT_EQ(ThemeImageIds(ThemeImage::kLogo, russian), (ImagePair{2273, 2274}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kProgressLogo, english), (ImagePair{2271, 2272}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kShadowTopLeft, russian), (ImagePair{2291, 2295}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kShadowBottomLeft, english), (ImagePair{2278, 2286}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kShadowLeftEdge, russian), (ImagePair{2279, 2287}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kCheckBoxSprite, english), (ImagePair{2019, 2020}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kInstallButtonSprite, english), (ImagePair{2270, 0}));
  EXPECT_EQ(ThemeImageIds(ThemeImage::kCloseButtonSprite, english), (ImagePair{2030, 2031}));
}

TEST(WindowThemeTest, FacesSizesAndTexts) {
  ThemeInputs inputs;
  const FontSpec title = ThemeFontSpec(ThemeFont::kTitle, inputs);
  EXPECT_EQ(std::wstring(title.face), L"KS Geo Medium");
  EXPECT_EQ(title.size, 34);
  EXPECT_EQ(title.weight, 500);
  EXPECT_EQ(std::wstring(ThemeFontSpec(ThemeFont::kInstallButton, inputs).face), L"KS Geo Regular");
  EXPECT_EQ(ThemeFontSpec(ThemeFont::kInstallButton, inputs).size, 18);
  EXPECT_EQ(ThemeFontSpec(ThemeFont::kLicenceLink, inputs).size, 13);
  EXPECT_EQ(ThemeFontSpec(ThemeFont::kCheckBox, inputs).size, 12);
  // Chinese and Japanese take the system's face, whatever the element; sizes stay.
  const struct {
    const char* code;
    base::WindowsVersion version;
    const wchar_t* face;
  } cjk[] = {
      {"ja", base::VERSION_WIN10, L"Meiryo"},
      {"zh-CN", base::VERSION_WIN7, L"Microsoft YaHei"},
      {"zh-TW", base::VERSION_VISTA, L"Microsoft JhengHei"},
      {"zh-CN", base::VERSION_XP, L"SimSun"},
      {"ja", base::VERSION_XP, L"MS UI Gothic"},
      {"uk", base::VERSION_WIN10, L"KS Geo Medium"},
  };
  for (const auto& c : cjk) {
    inputs.language_code = c.code;
    inputs.version = c.version;
    EXPECT_EQ(std::wstring(ThemeFontSpec(ThemeFont::kTitle, inputs).face), c.face) << c.code;
    EXPECT_EQ(ThemeFontSpec(ThemeFont::kTitle, inputs).size, 34);
  }
  EXPECT_EQ(ThemeTextAlpha(ThemeText::kTitle), 255);
  EXPECT_EQ(ThemeTextAlpha(ThemeText::kLicence), 115);
  EXPECT_EQ(ThemeTextAlpha(ThemeText::kStage), 168);
  EXPECT_EQ(ThemeTextAlpha(ThemeText::kPrivacyLink), 255);
  EXPECT_EQ(ThemeTextColour(ThemeText::kInstallButton), 0x00FFFFFFu);
  EXPECT_EQ(ThemeTextColour(ThemeText::kTitle), 0u);
}

}  // namespace
}  // namespace lite_installer
