/*
 * Builds and drives the installer's compact main window on top of MainWindow. The constructor
 * creates the layout, the theme and a preload of pictures, then starts the installer. The first
 * screen is assembled from strings, fonts, the window shape, the licence runs and image controls,
 * each placed at a layout rectangle scaled by factor(). PrepareProgressScreen and
 * LayoutProgressScreen switch to the progress screen, after which painting goes through the slide
 * show and the shadow follows the current slide. Fonts, controls, the hook, the slide show and the
 * shadow are owned by this object.
 */
#include "lite_installer/ui/lite_main_window_win.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/config/download_page.h"
#include "lite_installer/ui/drawing_win.h"
#include "lite_installer/ui/link_markup.h"
#include "lite_installer/ui/scale_factor.h"
#include "lite_installer/ui/window_strings_win.h"
#include "win10_default_browser/default_browser_helper_win.h"

namespace lite_installer {

namespace {

constexpr long kRolePushButton = 43;
constexpr long kRoleLink = 30;
constexpr int kInstallStringId = 415;
constexpr int kCloseNameStringId = 416;
constexpr int kMinimizeNameStringId = 417;
constexpr int kSendStatisticsStringId = 427;
constexpr int kPinStringId = 429;
constexpr int kPrivacyStringId = 431;
constexpr int kProgressTitleStringId = 411;
constexpr int kLicenceNameStringId = 462;
constexpr int kLicenceMarkupStringId = 463;
constexpr int kCheckBoxGap = 8;
constexpr int kCheckBoxSpacing = 4;
// Lines of the licence text are one pixel apart.
constexpr int kLicenceLineSpacing = 1;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kLicenceTextAlpha = 115;

// Check boxes draw themselves from their sprites where visual styles give the custom-draw
// notification; without them they are owner-drawn.
bool AreVisualStylesOn() {
  // The DLL is only looked up, never loaded, and IsAppThemed is resolved at run time, so a process
  // without uxtheme.dll reports no visual styles.
  HMODULE themes = ::GetModuleHandleW(L"uxtheme.dll");
  if (!themes) return false;
  using IsAppThemedFunction = BOOL(WINAPI*)();
  const auto is_app_themed =
      reinterpret_cast<IsAppThemedFunction>(reinterpret_cast<void*>(::GetProcAddress(themes, "IsAppThemed")));
  return is_app_themed && is_app_themed();
}

std::wstring WindowTextOf(HWND control) {
  wchar_t text[512] = {};
  const int length = ::GetWindowTextW(control, text, 512);
  // A failed read returns 0, which gives an empty string.
  return std::wstring(text, length > 0 ? length : 0);
}

std::wstring WithoutParentheses(std::wstring text) {
  // Strips every parenthesis, so a name written with link markers reads as plain words to screen
  // readers.
  text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'(' || c == L')'; }), text.end());
  return text;
}

}  // namespace

LiteMainWindow::LiteMainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, bool start_early)
    : LiteMainWindow(brand, params, start_early, Environment()) {}

LiteMainWindow::LiteMainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, bool start_early,
                               Environment environment)
    : MainWindow(brand, params, std::move(environment)) {
  // The layout is shared: the theme holds the same pointer, and every Place call scales through
  // it.
  layout_ = InstallationWindowLayout::Create(version(), brand, params);
  theme_ = std::make_unique<InstallationWindowThemeBase>(theme_inputs(), layout_, factor());
  // The preload is built from the theme in the constructor; each Picture call later takes one of
  // these pictures from it.
  preload_ = std::make_unique<PicturePreload>(
      *theme_, std::vector<ThemeImage>{
                   ThemeImage::kWindowBackground, ThemeImage::kLogo, ThemeImage::kMinimizeGlyph,
                   ThemeImage::kInstallButtonSprite, ThemeImage::kCloseButtonSprite, ThemeImage::kMinimizeButtonSprite,
                   ThemeImage::kCheckBoxSprite, ThemeImage::kShadowTopLeft, ThemeImage::kShadowTopEdge,
                   ThemeImage::kShadowTopRight, ThemeImage::kShadowRightEdge, ThemeImage::kShadowBottomRight,
                   ThemeImage::kShadowBottomEdge, ThemeImage::kShadowBottomLeft, ThemeImage::kShadowLeftEdge});
  StartInstaller(start_early);
}

LiteMainWindow::~LiteMainWindow() {
  hook_.reset();
  // The slide show first: its pack's thread may still be fetching.
  slide_show_.reset();
  // A font that was never created is still null and is skipped.
  for (HFONT font : {title_font_, install_font_, text_font_, licence_link_font_, link_font_, check_box_font_}) {
    if (font) ::DeleteObject(font);
  }
}

RECT LiteMainWindow::Place(const LayoutRect& design) const {
  // The layout scales the design rectangle by factor(), and the result is copied field by field
  // into a Win32 RECT.
  const LayoutRect rect = layout_->MakeRect(design, factor());
  return {rect.left, rect.top, rect.right, rect.bottom};
}

void LiteMainWindow::PlaceControl(int id, const RECT& rect) const {
  ::SetWindowPos(::GetDlgItem(window(), id), nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void LiteMainWindow::PlaceButton(const ImageButton& button, const LayoutRect& design) const {
  // Only the position comes from the layout; the size is the button's sprite column, so the design
  // rectangle's width and height are not used.
  const RECT rect = Place(design);
  ::SetWindowPos(button.window(), nullptr, rect.left, rect.top, button.column_width(), button.column_height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

ResourceBitmap LiteMainWindow::Picture(ThemeImage picture) { return preload_->Take(picture); }

void LiteMainWindow::LoadTexts() {
  background_ = Picture(ThemeImage::kWindowBackground);
  logo_ = Picture(ThemeImage::kLogo);
  minimize_glyph_ = Picture(ThemeImage::kMinimizeGlyph);
  // Sets a control's text to the string with that id in the window's language.
  const auto set = [this](int id, int string_id) {
    ::SetDlgItemTextW(window(), id, WindowString(language(), string_id).c_str());
  };
  set(kInstallId, kInstallStringId);
  set(kDefaultId, theme_->DefaultCheckBoxStringId());
  set(kSendStatisticsId, kSendStatisticsStringId);
  set(kPrivacyLinkId, kPrivacyStringId);
  set(kTitleId, theme_->TitleStringId());
  // The pin check box gets text only for pin_state values 2 and 3, the same values for which
  // CreateControls builds pin_box_.
  if (pin_state() == 2 || pin_state() == 3) set(kPinId, kPinStringId);
}

void LiteMainWindow::CreateFonts() {
  // Each call returns a new font that the destructor deletes.
  title_font_ = theme_->CreateFont(ThemeFont::kTitle);
  install_font_ = theme_->CreateFont(ThemeFont::kInstallButton);
  text_font_ = theme_->CreateFont(ThemeFont::kText);
  licence_link_font_ = theme_->CreateFont(ThemeFont::kLicenceLink);
  link_font_ = theme_->CreateFont(ThemeFont::kLink);
  check_box_font_ = theme_->CreateFont(ThemeFont::kCheckBox);
}

void LiteMainWindow::ApplyWindowShape() {
  // Without its picture the window keeps the layout's size.
  const int width = background_.empty() ? ScaleInt(layout_->GetWidth(), factor()) : background_.Width();
  const int height = background_.empty() ? ScaleInt(layout_->GetHeight(), factor()) : background_.Height();
  ::SetWindowPos(window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int radius = layout_->GetCornerRadius();
  // A zero radius keeps the window rectangular. Otherwise the ellipse is twice the scaled radius,
  // so a scaled radius of 9 gives 18. The region is one pixel larger each way because
  // CreateRoundRectRgn leaves out its right and bottom edges, and the system owns the region once
  // SetWindowRgn accepts it.
  if (radius != 0) {
    const int ellipse = 2 * ScaleInt(radius, factor());
    ::SetWindowRgn(window(), ::CreateRoundRectRgn(0, 0, width + 1, height + 1, ellipse, ellipse), TRUE);
  }
  CenterWindow(nullptr);
}

void LiteMainWindow::CreateLicenceText() {
  std::wstring markup = WindowString(language(), kLicenceMarkupStringId);
  // A single trailing period is dropped from the licence text.
  if (!markup.empty() && markup.back() == L'.') markup.pop_back();
  const RECT rect = Place(layout_->GetLicenceRect());
  const int max_width = rect.right - rect.left;
  // Measuring needs the text font selected into a DC; the old font is restored and the DC released
  // right after wrapping, before any control is created.
  HDC dc = ::GetDC(window());
  HGDIOBJ old = ::SelectObject(dc, text_font_);
  const auto measure = [dc](const std::wstring& text) {
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(markup), measure, max_width);
  ::SelectObject(dc, old);
  ::ReleaseDC(window(), dc);
  const std::vector<int> offsets = LinkMarkup::LineOffsets(runs, max_width, theme_->CentreLicenceLines());
  const int line_height = LineHeight(text_font_);
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const PlacedRun& run : runs) {
    const int x = rect.left + offsets[run.line] + run.x;
    const int y = rect.top + run.line * (line_height + kLicenceLineSpacing);
    // Link runs become owner-drawn tab-stop buttons and plain runs owner-drawn statics, both
    // painted in OnDrawItem. All runs of one kind share a single id, so several pieces may carry
    // kLicenceLinkId.
    const wchar_t* control_class = run.is_link ? L"Button" : L"Static";
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                        (run.is_link ? WS_TABSTOP | BS_OWNERDRAW : static_cast<DWORD>(SS_OWNERDRAW));
    const int id = run.is_link ? kLicenceLinkId : kLicenceTextId;
    ::CreateWindowExW(0, control_class, run.text.c_str(), style, x, y, run.width, line_height, window(),
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  }
}

void LiteMainWindow::CreateControls() {
  const auto control = [this](int id) { return ::GetDlgItem(window(), id); };
  install_button_ = std::make_unique<StretchButton>(control(kInstallId), Picture(ThemeImage::kInstallButtonSprite),
                                                    background_, install_font_, kWhite, /*cap_width=*/0);
  close_button_ =
      std::make_unique<ImageButton>(control(kCloseId), Picture(ThemeImage::kCloseButtonSprite), background_);
  // The image buttons show no text, so these proxies give screen readers the push-button role and
  // a name from the string table.
  close_proxy_ = std::make_unique<AccessibleProxy>(close_button_->window());
  close_proxy_->Set(kRolePushButton, WindowString(language(), kCloseNameStringId), std::wstring());
  minimize_button_ =
      std::make_unique<ImageButton>(control(kMinimizeId), Picture(ThemeImage::kMinimizeButtonSprite), background_);
  minimize_proxy_ = std::make_unique<AccessibleProxy>(minimize_button_->window());
  minimize_proxy_->Set(kRolePushButton, WindowString(language(), kMinimizeNameStringId), std::wstring());

  const bool own_draw = !AreVisualStylesOn();
  const ResourceBitmap sprite = Picture(ThemeImage::kCheckBoxSprite);
  bool make_default = brand().make_browser_default();
  // Support is checked only on an early start. The environment's function, when set, is used
  // instead of the system check. When the setting is unsupported, the box is hidden and starts
  // unchecked.
  if (start_early()) {
    const auto& supported = environment().default_browser_supported;
    default_supported_ = supported ? supported() : installer::win10_default_browser::IsDefaultBrowserSupported();
    if (!default_supported_) {
      ::ShowWindow(control(kDefaultId), SW_HIDE);
      make_default = false;
    }
  }
  default_box_ = std::make_unique<ImageCheckBox>(control(kDefaultId), sprite, background_, check_box_font_,
                                                 make_default, own_draw);
  send_statistics_box_ = std::make_unique<ImageCheckBox>(control(kSendStatisticsId), sprite, background_,
                                                         check_box_font_, brand().send_statistics(), own_draw);
  // pin_box_ exists only for pin_state 2 or 3 and starts checked only for 2; without it,
  // IsPinChecked returns nullopt.
  if (pin_state() == 2 || pin_state() == 3) {
    pin_box_ = std::make_unique<ImageCheckBox>(control(kPinId), sprite, background_, check_box_font_, pin_state() == 2,
                                               own_draw);
  }

  // GetDlgItem finds the first licence-link piece, which exists only if CreateLicenceText has
  // already run and the markup held a link. LinkLabel gives that piece its hand cursor and
  // screen-reader name, while OnDrawItem paints every piece.
  if (HWND licence = control(kLicenceLinkId)) {
    licence_link_ =
        std::make_unique<LinkLabel>(licence, licence_link_font_, kBlack, theme_->TextAlpha(ThemeText::kLicenceLink),
                                    background_, WithoutParentheses(WindowString(language(), kLicenceNameStringId)));
  }
}

void LiteMainWindow::LayoutFirstScreen() {
  PlaceControl(kTitleId, Place(layout_->GetTitleRect()));
  LayoutCheckBoxes();
  PlaceButton(*install_button_, layout_->GetInstallButtonRect());
  PlaceButton(*close_button_, layout_->GetCloseButtonRect());
}

void LiteMainWindow::LayoutCheckBoxes() {
  const int gap = ScaleInt(kCheckBoxGap, factor());
  const LayoutMargins margins = layout_->GetCheckBoxMargins();
  // The statistics box appears only when params carry no preset for it; otherwise the privacy link
  // is hidden as well.
  const bool send_statistics_shown = !GetSendStatisticsPreset(params()).has_value();
  RECT send_statistics_rect = {};
  if (send_statistics_shown) {
    std::wstring markup = WindowString(language(), kSendStatisticsStringId);
    // The statistics sentence gets a period before the privacy link, e.g. "Text" becomes "Text.
    // ((Link))".
    if (markup.empty() || markup.back() != L'.') markup += L".";
    markup += L" ((" + WindowString(language(), kPrivacyStringId) + L"))";
    send_statistics_rect = Place(layout_->GetSendStatisticsRect());
    // The label is laid out inside the design rectangle with kPrivacyLinkId as its link control,
    // and the box's height is then taken from the laid-out label.
    send_statistics_box_->LayoutLabel(markup, send_statistics_rect, {kPrivacyLinkId}, gap, margins.top, margins.bottom);
    send_statistics_rect.bottom = send_statistics_rect.top + send_statistics_box_->PreferredHeight();
    PlaceControl(kSendStatisticsId, send_statistics_rect);
    ::ShowWindow(send_statistics_box_->window(), SW_SHOWNA);
    privacy_link_ = std::make_unique<LinkLabel>(::GetDlgItem(window(), kPrivacyLinkId), link_font_, kBlack,
                                                theme_->TextAlpha(ThemeText::kPrivacyLink), background_,
                                                WindowString(language(), kPrivacyStringId));
  } else {
    ::ShowWindow(::GetDlgItem(window(), kPrivacyLinkId), SW_HIDE);
  }
  // The default-browser box is laid out only when there is no preset and elevation_mode() is not
  // 2; it is shown only where default_supported_ is true.
  if (!GetMakeDefaultPreset(params()).has_value() && elevation_mode() != 2) {
    RECT rect = Place(layout_->GetDefaultRect());
    if (send_statistics_shown) {
      const int height = rect.bottom - rect.top;
      // Below a shown statistics box, the default box is moved to sit the scaled kCheckBoxSpacing
      // under it while keeping its design height. E.g. a statistics bottom of 200 with spacing
      // scaled to 6 gives a top of 206.
      rect.top = send_statistics_rect.bottom + ScaleInt(kCheckBoxSpacing, factor());
      rect.bottom = rect.top + height;
    }
    default_box_->LayoutLabel(WindowString(language(), theme_->DefaultCheckBoxStringId()), rect, {}, gap, margins.top,
                              margins.bottom);
    rect.bottom = rect.top + default_box_->PreferredHeight();
    PlaceControl(kDefaultId, rect);
    if (default_supported_) ::ShowWindow(default_box_->window(), SW_SHOWNA);
  }
  PlaceSendStatisticsLinks();
}

void LiteMainWindow::PlaceSendStatisticsLinks() { send_statistics_box_->PlaceLinks(); }

void LiteMainWindow::DrawShadow() {
  static constexpr ThemeImage kPieces[] = {
      ThemeImage::kShadowTopLeft,    ThemeImage::kShadowTopEdge,     ThemeImage::kShadowTopRight,
      ThemeImage::kShadowRightEdge,  ThemeImage::kShadowBottomRight, ThemeImage::kShadowBottomEdge,
      ThemeImage::kShadowBottomLeft, ThemeImage::kShadowLeftEdge,
  };
  // The shadow is built on the first draw, taking its eight pieces from the preload in kPieces
  // order; later calls only redraw it over background_.
  if (!shadow_) {
    std::array<ResourceBitmap, 8> pieces;
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = Picture(kPieces[i]);
    shadow_ = std::make_unique<WindowShadow>(std::move(pieces), ScaleInt(layout_->GetShadowInset(), factor()), factor(),
                                             version() >= base::VERSION_WIN8);
  }
  shadow_->Draw(window(), background_);
}

void LiteMainWindow::SetTabOrderAndHook() {
  HWND previous = HWND_TOP;
  // Each control found is placed just below the previous one in the z-order, which sets the tab
  // order in this list's order; missing controls are skipped.
  for (int id : {kInstallId, kLicenceLinkId, kPrivacyLinkId, kSendStatisticsId, kPinId, kDefaultId, kCloseId}) {
    HWND control = ::GetDlgItem(window(), id);
    if (!control) continue;
    ::SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
  }
  // The hook is created once, from the install button and the first licence-link piece.
  if (!hook_) {
    hook_ =
        std::make_unique<ArrowKeyFocusHook>(::GetDlgItem(window(), kInstallId), ::GetDlgItem(window(), kLicenceLinkId));
  }
}

// When the default-browser setting is unsupported, this reads as unchecked even if the box itself
// is checked.
bool LiteMainWindow::IsDefaultChecked() const { return default_supported_ && default_box_->IsChecked(); }

bool LiteMainWindow::IsSendStatisticsChecked() const { return send_statistics_box_->IsChecked(); }

std::optional<bool> LiteMainWindow::IsPinChecked() const {
  if (!pin_box_) return std::nullopt;
  return pin_box_->IsChecked();
}

void LiteMainWindow::ToggleOwnDrawnCheckBox(int id) {
  // Any id other than the default and statistics ids maps to pin_box_, which may be null.
  ImageCheckBox* box = id == kDefaultId          ? default_box_.get()
                       : id == kSendStatisticsId ? send_statistics_box_.get()
                                                 : pin_box_.get();
  if (box) box->Toggle();
}

void LiteMainWindow::PrepareProgressScreen() {
  // The progress background is kept as a member because the stage label and the slide pack both
  // draw from it.
  progress_background_ = theme_->LoadProgressBackground();
  progress_bar_ = std::make_unique<CustomProgressBar>(
      ::GetDlgItem(window(), kProgressBarId), theme_->LoadImage(ThemeImage::kProgressFill),
      theme_->LoadImage(ThemeImage::kProgressTrack), progress_background_);
  PlaceControl(kProgressBarId, Place(layout_->GetProgressBarRect()));
  PlaceControl(kStageLabelId, Place(layout_->GetStageLabelRect()));
  ::ShowWindow(minimize_button_->window(), SW_SHOWNA);
  RECT client = {};
  ::GetClientRect(window(), &client);
  // The slide show covers the whole client area and starts from the pictures that CreateSlidesPack
  // lists.
  slide_show_ = std::make_unique<SlideShow>(SIZE{client.right, client.bottom}, CreateSlidesPack(),
                                            theme_->BackgroundBrush(), SlideShow::kPeriodMs, SlideShow::kFirstIndex);
}

std::unique_ptr<BackgroundSlidesPack> LiteMainWindow::CreateSlidesPack() const {
  std::vector<ResourceBitmap> initial;
  // With the first screen off, the first-screen background leads the initial slides, ahead of the
  // progress background.
  if (first_screen_off()) initial.push_back(background_);
  initial.push_back(progress_background_);
  // The pack's scale is factor() / 2, e.g. 0.75 at factor 1.5.
  std::string base_url;
  // A URL from the environment replaces the brand's slide URL; otherwise the folder path depends
  // on whether this is the default brand.
  if (environment().slide_base_url) {
    base_url = *environment().slide_base_url;
  } else {
    const std::string folder = std::string(brand().IsDefaultBrand() ? "ecom/" : "") + "new-identity/";
    base_url = GetSlideUrl(brand(), folder);
  }
  // The server's slides are drawn at twice the resolution of the window's design pixels.
  return std::make_unique<BackgroundSlidesPack>(std::move(initial), base_url, version() >= base::VERSION_WIN8,
                                                factor() / 2);
}

void LiteMainWindow::LayoutProgressScreen() {
  PlaceButton(*minimize_button_, layout_->GetMinimizeButtonRect());
  // With the first screen on, only the minimize button is placed. Otherwise the title and close
  // button are placed too, and the title shows the progress text until the slide show advances.
  if (!first_screen_off()) return;
  PlaceControl(kTitleId, Place(layout_->GetTitleRect()));
  PlaceButton(*close_button_, layout_->GetCloseButtonRect());
  title_pending_ = true;
  ::SetDlgItemTextW(window(), kTitleId, WindowString(language(), kProgressTitleStringId).c_str());
}

void LiteMainWindow::ShowProgressBar() {
  ::ShowWindow(progress_bar_->window(), SW_SHOWNA);
  progress_bar_->SetRange(0, 100);
  progress_bar_->SetPos(0);
  logo_ = theme_->LoadImage(ThemeImage::kLogo);
  ::SetFocus(progress_bar_->window());
}

// Returns 0 before the progress screen exists.
int LiteMainWindow::ProgressBarPosition() const { return progress_bar_ ? progress_bar_->GetPos() : 0; }

void LiteMainWindow::ShowProgress(int percent, const std::wstring& label) {
  if (!progress_bar_) return;
  progress_bar_->SetPos(percent);
  ::SetDlgItemTextW(window(), kStageLabelId, label.c_str());
  // The parent area under the label and the label itself are both invalidated without erasing,
  // because the label paints its own background slice.
  const RECT rect = Place(layout_->GetStageLabelRect());
  ::InvalidateRect(window(), &rect, FALSE);
  ::InvalidateRect(::GetDlgItem(window(), kStageLabelId), nullptr, FALSE);
}

void LiteMainWindow::OnPaint() {
  // A minimized window validates its whole area without painting, so WM_PAINT is not sent again.
  if (::IsIconic(window())) {
    ::ValidateRect(window(), nullptr);
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window(), &paint);
  RECT client = {};
  ::GetClientRect(window(), &client);
  // The progress screen paints through a buffer. The first screen stretches the background over
  // the client area and draws the logo and minimize glyph at their own sizes.
  if (slide_show_) {
    BufferedPaint(dc, client, [this](HDC buffer, const RECT& rect) { PaintProgressScreen(buffer, rect); });
  } else {
    background_.Draw(dc, 0, 0, client.right, client.bottom, 0, 0, background_.Width(), background_.Height());
    const RECT logo = Place(layout_->GetLogoRect());
    logo_.Draw(dc, logo.left, logo.top, logo_.Width(), logo_.Height(), 0, 0, logo_.Width(), logo_.Height());
    const RECT glyph = Place(layout_->GetMinimizeButtonRect());
    minimize_glyph_.Draw(dc, glyph.left, glyph.top, minimize_glyph_.Width(), minimize_glyph_.Height(), 0, 0,
                         minimize_glyph_.Width(), minimize_glyph_.Height());
  }
  ::EndPaint(window(), &paint);
  // The shadow is shown after painting, and ShowShadow does so only while the window is visible
  // and not minimized.
  ShowShadow();
}

void LiteMainWindow::PaintProgressScreen(HDC dc, const RECT& rect) {
  slide_show_->Draw(dc, rect);
  // The logo appears on the first slide only.
  if (slide_show_->IsOnFirstImage()) {
    const RECT logo = Place(layout_->GetLogoRect());
    logo_.Draw(dc, logo.left, logo.top, logo_.Width(), logo_.Height(), 0, 0, logo_.Width(), logo_.Height());
  }
  const ResourceBitmap& slide = slide_show_->CurrentBitmap();
  // The image buttons and the shadow take the slide being drawn as their background, so they match
  // it.
  close_button_->set_background(slide);
  minimize_button_->set_background(slide);
  UpdateShadow(slide);
}

void LiteMainWindow::OnSlideTimer() {
  if (!slide_show_) return;
  // Once the slide show reports it has advanced, the progress title is destroyed; title_pending_
  // makes this happen only once.
  if (slide_show_->HasAdvanced() && title_pending_) {
    if (HWND title = ::GetDlgItem(window(), kTitleId)) ::DestroyWindow(title);
    title_pending_ = false;
  }
  // Repainting the whole window every tick would redraw the same slide fifty times a second.
  if (slide_show_->Tick()) ::InvalidateRect(window(), nullptr, FALSE);
}

bool LiteMainWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const std::wstring text = WindowTextOf(item.hwndItem);
  switch (item.CtlID) {
    case kTitleId:
      DrawBackgroundSlice(item.hDC, item.hwndItem, background_);
      AlphaText(item.hDC, item.rcItem, text, title_font_, kBlack, theme_->TextAlpha(ThemeText::kTitle), 0);
      return true;
    case kLicenceTextId:
      DrawBackgroundSlice(item.hDC, item.hwndItem, background_);
      AlphaText(item.hDC, item.rcItem, text, text_font_, kBlack, kLicenceTextAlpha, 0);
      return true;
    case kStageLabelId:
      DrawBackgroundSlice(item.hDC, item.hwndItem, progress_background_);
      AlphaText(item.hDC, item.rcItem, text, text_font_, kBlack, theme_->TextAlpha(ThemeText::kStage), 0);
      return true;
    case kLicenceLinkId:
      // Without the LinkLabel, the piece is left to default handling.
      if (!licence_link_) return false;
      // Every piece of the licence link draws as the link does.
      DrawBackgroundSlice(item.hDC, item.hwndItem, background_);
      AlphaText(item.hDC, item.rcItem, text, licence_link_font_, kBlack, theme_->TextAlpha(ThemeText::kLicenceLink), 0);
      if (item.itemState & ODS_FOCUS) ::DrawFocusRect(item.hDC, &item.rcItem);
      return true;
    case kPrivacyLinkId:
      if (!privacy_link_) return false;
      privacy_link_->Draw(item);
      return true;
    case kDefaultId:
      default_box_->OnDrawItem(item);
      return true;
    case kSendStatisticsId:
      send_statistics_box_->OnDrawItem(item);
      return true;
    case kPinId:
      if (!pin_box_) return false;
      pin_box_->OnDrawItem(item);
      return true;
    default:
      return false;
  }
}

LRESULT LiteMainWindow::OnCustomDraw(NMCUSTOMDRAW* draw) {
  ImageButton* button = nullptr;
  ImageCheckBox* box = nullptr;
  switch (draw->hdr.idFrom) {
    case kInstallId:
      button = install_button_.get();
      break;
    case kCloseId:
      button = close_button_.get();
      break;
    case kMinimizeId:
      button = minimize_button_.get();
      break;
    case kDefaultId:
      box = default_box_.get();
      break;
    case kSendStatisticsId:
      box = send_statistics_box_.get();
      break;
    case kPinId:
      box = pin_box_.get();
      break;
    default:
      return CDRF_DODEFAULT;
  }
  // Keyboard cues asked for: focus rectangles are wanted from now on.
  const bool cues = (draw->uItemState & CDIS_SHOWKEYBOARDCUES) && !(draw->uItemState & CDIS_FOCUS);
  // Buttons handle every draw stage, while check boxes handle only the pre-erase stage and leave
  // the others to default drawing.
  if (button) {
    if (cues) button->set_show_focus(true);
    return button->OnCustomDraw(*draw, 0);
  }
  if (!box) return CDRF_DODEFAULT;
  if (cues) box->set_show_focus(true);
  if (draw->dwDrawStage != CDDS_PREERASE) return CDRF_DODEFAULT;
  return box->OnCustomDraw(*draw);
}

void LiteMainWindow::OnActivated() {
  // On activation, the install button's focus rectangle is hidden again until keyboard cues are
  // asked for.
  if (install_button_) install_button_->set_show_focus(false);
}

void LiteMainWindow::ShowShadow() {
  if (shadow_ && ::IsWindowVisible(window()) && !::IsIconic(window())) shadow_->Show();
}

void LiteMainWindow::HideShadow() {
  if (shadow_) shadow_->Hide();
}

void LiteMainWindow::MoveShadow() {
  if (shadow_) shadow_->Move(window());
}

void LiteMainWindow::UpdateShadow(const ResourceBitmap& picture) {
  if (shadow_) shadow_->Update(window(), picture);
}

}  // namespace lite_installer
