// The theme under Wine: the three faces the program carries registered for the process (the test
// program carries them too), fonts that really use them, and pictures at the scale factor.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/installation_window_layout.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/picture_preload_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// The face GDI really selected for a font asked for by |face| at |height|. (Wine keeps the face it
// chose for a font request: each stage asks at a height of its own.)
std::wstring SelectedFace(const wchar_t* face, int height) {
  HFONT font = ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  wchar_t name[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, name);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(font);
  return name;
}

}  // namespace
}  // namespace lite_installer

// The theme's faces in a fresh process: 1 when one was selectable before the theme, 2 when the three
// were not added (and logged), 4 when one was not selected while the theme lives.
int ThemeFacesChild(const std::vector<std::wstring>&) {
  using namespace lite_installer;
  int result = 0;
  for (const wchar_t* face : {kFaceGeoRegular, kFaceGeoMedium, kFaceText}) {
    if (SelectedFace(face, 27) == face) result |= 1;
  }
  test::ScopedLogCapture log;
  const InstallationWindowThemeBase theme(ThemeInputs(), nullptr, 1.0);
  if (theme.added_font_count() != 3 || !log.Logged("1 font(s) added, id=2087") ||
      !log.Logged("1 font(s) added, id=2088") || !log.Logged("1 font(s) added, id=2090")) {
    result |= 2;
  }
  for (const wchar_t* face : {kFaceGeoRegular, kFaceGeoMedium, kFaceText}) {
    if (SelectedFace(face, 29) != face) result |= 4;
  }
  return result;
}

namespace lite_installer {
namespace {

std::shared_ptr<InstallationWindowLayout> Layout() {
  return InstallationWindowLayout::Create(base::VERSION_WIN10, 3, false, false);
}

TEST(InstallationWindowThemeTest, TheThreeFacesBelongToTheProcessWhileTheThemeLives) {
  // In a process of its own: Wine keeps a registered face for the process's life (see below), so
  // another test's theme would have registered them here already.
  const base::ScopedHandle child = test::StartChild(L"theme-faces");
  ASSERT_TRUE(child.IsValid());
  const DWORD result = test::WaitForExitCode(child.Get());
  EXPECT_EQ(result & 1, 0u) << "a face was there before the theme";
  EXPECT_EQ(result & 2, 0u) << "not three faces added, or not logged";
  EXPECT_EQ(result & 4, 0u) << "a face was not selected while the theme lives";
  EXPECT_EQ(result & ~7u, 0u) << result;
  // The theme removes its faces when it goes; Wine's RemoveFontMemResourceEx reports success but keeps
  // a removed face selectable, so that end cannot be seen here.
}

// How many characters of |text| the face GDI selects for |face| has no glyph for.
int MissingGlyphs(const wchar_t* face, const std::wstring& text) {
  HFONT font = ::CreateFontW(-19, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  std::vector<WORD> glyphs(text.size());
  int missing = -1;
  if (::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
      GDI_ERROR) {
    missing = 0;
    for (WORD glyph : glyphs) missing += glyph == 0xFFFF;
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(font);
  return missing;
}

// Chinese and Japanese draw real glyphs: the theme asks for the system's CJK face (which the test
// prefix maps to Noto Sans CJK), not for a private face that would show boxes.
TEST(InstallationWindowThemeTest, ChineseAndJapaneseTakeAFaceWithTheirCharacters) {
  const InstallationWindowThemeBase theme(ThemeInputs(), Layout(), 1.0);
  const struct {
    const char* code;
    base::WindowsVersion version;
    const wchar_t* text;
  } cases[] = {
      {"zh-CN", base::VERSION_WIN10, L"\u5B89\u88C5\u6D4F\u89C8\u5668"},  // install the browser
      {"zh-TW", base::VERSION_WIN10, L"\u5B89\u88DD\u700F\u89BD\u5668"},
      {"ja", base::VERSION_WIN10, L"\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB"},
      {"zh-CN", base::VERSION_XP, L"\u5B89\u88C5"},
      {"ja", base::VERSION_XP, L"\u30A4\u30F3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ThemeInputs inputs;
    inputs.language_code = c.code;
    inputs.version = c.version;
    for (const ThemeFont font : {ThemeFont::kTitle, ThemeFont::kText, ThemeFont::kInstallButton}) {
      EXPECT_EQ(MissingGlyphs(ThemeFontSpec(font, inputs).face, c.text), 0);
    }
    // The private faces lack them: the same text there is all boxes.
    EXPECT_EQ(MissingGlyphs(kFaceText, c.text), static_cast<int>(std::wstring(c.text).size()));
  }
}

TEST(InstallationWindowThemeTest, FontsAndPicturesAtTheScaleFactor) {
  GraphicsRuntime runtime;
  InstallationWindowThemeBase theme(ThemeInputs(), Layout(), 1.5);
  HFONT title = theme.CreateFont(ThemeFont::kTitle);
  ASSERT_NE(title, nullptr);
  LOGFONTW logfont = {};
  ASSERT_EQ(::GetObjectW(title, sizeof(logfont), &logfont), static_cast<int>(sizeof(logfont)));
  EXPECT_EQ(logfont.lfHeight, -51);  // 34 x 1.5, a character height
  EXPECT_EQ(logfont.lfWeight, 500);
  EXPECT_EQ(std::wstring(logfont.lfFaceName), L"KS Geo Medium");
  ::DeleteObject(title);

  const ResourceBitmap background = theme.LoadImage(ThemeImage::kWindowBackground);
  EXPECT_EQ(background.Width(), 1203);
  const ResourceBitmap install = theme.LoadImage(ThemeImage::kInstallButtonSprite);
  EXPECT_EQ(install.Width() / 3, 210);  // one of three states, 140 x 1.5
  EXPECT_EQ(install.Height(), 72);
  LOGBRUSH brush = {};
  ASSERT_TRUE(::GetObjectW(theme.BackgroundBrush(), sizeof(brush), &brush));
  EXPECT_EQ(brush.lbColor, RGB(207, 207, 207));
}

TEST(InstallationWindowThemeTest, PreloadedPicturesAreTheThemesOwn) {
  GraphicsRuntime runtime;
  InstallationWindowThemeBase theme(ThemeInputs(), Layout(), 1.5);
  const auto same = [](const ResourceBitmap& a, const ResourceBitmap& b) {
    return !a.empty() && a.Width() == b.Width() && a.Height() == b.Height() && a.scale() == b.scale();
  };
  {
    PicturePreload preload(theme, {ThemeImage::kWindowBackground, ThemeImage::kShadowTopLeft, ThemeImage::kLogo});
    EXPECT_TRUE(same(preload.Take(ThemeImage::kLogo), theme.LoadImage(ThemeImage::kLogo)));
    EXPECT_TRUE(same(preload.Take(ThemeImage::kWindowBackground), theme.LoadImage(ThemeImage::kWindowBackground)));
    // Asked again, or never listed: decoded on the spot.
    EXPECT_TRUE(same(preload.Take(ThemeImage::kLogo), theme.LoadImage(ThemeImage::kLogo)));
    EXPECT_TRUE(same(preload.Take(ThemeImage::kCheckBoxSprite), theme.LoadImage(ThemeImage::kCheckBoxSprite)));
  }
  // Gone before anything was taken: it waits for its thread, which may still be decoding.
  PicturePreload untouched(theme, {ThemeImage::kWindowBackground, ThemeImage::kProgressBackground});
}

}  // namespace
}  // namespace lite_installer
