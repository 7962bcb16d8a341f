/*
 * Shows a notice card. The constructor makes the fonts and loads the strings. On WM_INITDIALOG the
 * card fills its controls, measures the texts, and takes its size, rounded corners and control
 * positions from ComputeNoticeLayout. It then centres itself, wraps its buttons in custom-drawn
 * button objects and builds a layered shadow window, which a registered move message keeps in
 * step. NoticeDialogFactory maps a notice kind, or an installer error code, to its spec and builds
 * the card with the factory's language, theme, scale and action runner.
 */
#include "lite_installer/ui/notice_dialog_win.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "lite_installer/system_helpers_win.h"
#include "lite_installer/ui/scale_factor.h"
#include "lite_installer/ui/window_strings_win.h"

namespace lite_installer {

namespace {

// Picture resources of the card: the background and the dark and light button faces.
constexpr int kBackgroundImageId = 2233;
constexpr int kDarkButtonImageId = 2235;
constexpr int kLightButtonImageId = 2237;
constexpr ImagePair kCloseSprite = {2238, 2239};
constexpr COLORREF kTextColour = RGB(87, 87, 87);
constexpr COLORREF kDarkButtonTextColour = RGB(255, 255, 255);
constexpr long kRolePushButton = 43;
// How far, before scaling, the shadow window reaches beyond the card on each side.
constexpr int kShadowSize = 8;
constexpr int kFocusInset = 2;

// A negative height asks GDI for a character height in pixels rather than a cell height, scaled by
// |factor|.
HFONT CreateNoticeFont(const wchar_t* face, int size, int weight, double factor) {
  return ::CreateFontW(-ScaleInt(size, factor), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

}  // namespace

// The title uses weight 500 at size 18, and the text and buttons weight 400 at size 13, all in the
// theme's text face.
NoticeDialog::NoticeDialog(const NoticeSpec& spec, WORD language, const ThemeInputs& inputs, double factor,
                           const std::wstring& text_suffix, ActionRunner action)
    : spec_(spec), language_(language), inputs_(inputs), factor_(factor), action_(std::move(action)) {
  const wchar_t* face = ThemeFontSpec(ThemeFont::kText, inputs).face;
  title_font_ = CreateNoticeFont(face, 18, 500, factor);
  text_font_ = CreateNoticeFont(face, 13, 400, factor);
  button_font_ = CreateNoticeFont(face, 13, 400, factor);
  // Registers the message that OnInitDialog later allows through and that ProcessWindowMessage
  // handles before anything else.
  RegisterMoveMessage();
  title_ = WindowString(language, spec.title_id);
  // The suffix is added only when the spec has a text. With no second button id, its text stays
  // empty, and that emptiness later decides whether a second button exists.
  if (spec.text_id) text_ = WindowString(language, spec.text_id) + text_suffix;
  first_button_text_ = WindowString(language, spec.first_button_id);
  if (spec.second_button_id) second_button_text_ = WindowString(language, spec.second_button_id);
}

// The accessibility proxy goes before the shadow and the fonts.
NoticeDialog::~NoticeDialog() {
  close_proxy_.reset();
  // The shadow is owned by the card, so it may already have been destroyed along with it; IsWindow
  // guards against destroying it twice.
  if (shadow_ && ::IsWindow(shadow_)) ::DestroyWindow(shadow_);
  for (HFONT font : {title_font_, text_font_, button_font_}) {
    if (font) ::DeleteObject(font);
  }
}

// Gives the extent of |text| drawn in |font|: the widest line and the total height, because
// DrawText without DT_SINGLELINE breaks at line feeds. Empty text gives 0 x 0 without touching a
// device context.
SIZE NoticeDialog::Measure(const std::wstring& text, HFONT font) const {
  if (text.empty()) return {0, 0};
  HDC dc = ::GetDC(window());
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT rect = {0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT);
  ::SelectObject(dc, old);
  ::ReleaseDC(window(), dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void NoticeDialog::ComputeLayout() {
  const SIZE title = Measure(title_, title_font_);
  const SIZE text = Measure(text_, text_font_);
  const SIZE first = Measure(first_button_text_, button_font_);
  const SIZE second = Measure(second_button_text_, button_font_);
  NoticeTextSizes sizes;
  sizes.title_width = title.cx;
  sizes.title_height = title.cy;
  sizes.text_width = text.cx;
  sizes.text_height = text.cy;
  sizes.first_button_width = first.cx;
  sizes.first_button_height = first.cy;
  // A present second button is reported at least 1 wide, so that 0 always means there is no second
  // button.
  sizes.second_button_width = second_button_text_.empty() ? 0 : std::max<LONG>(second.cx, 1);
  const ResourceBitmap close = ResourceBitmap::FromResourcePair(kCloseSprite.normal, kCloseSprite.twice, factor_);
  // The close cross is passed as a third of its sprite's width, one of its three side-by-side
  // images.
  geometry_ = ComputeNoticeLayout(sizes, close.Width() / 3, factor_, inputs_.version);
}

void NoticeDialog::OnInitDialog() {
  AllowWindowMessage(window(), move_message());
  background_ = ResourceBitmap::FromResourcePair(kBackgroundImageId, 0, factor_);
  ::SetDlgItemTextW(window(), kTitleId, title_.c_str());
  ::SendDlgItemMessageW(window(), kTitleId, WM_SETFONT, reinterpret_cast<WPARAM>(title_font_), FALSE);
  HWND text_control = ::GetDlgItem(window(), kTextId);
  if (text_control && !text_.empty()) {
    ::SetWindowTextW(text_control, text_.c_str());
    ::SendMessageW(text_control, WM_SETFONT, reinterpret_cast<WPARAM>(text_font_), FALSE);
  }
  ::SetDlgItemTextW(window(), kFirstButtonId, first_button_text_.c_str());
  if (!second_button_text_.empty()) ::SetDlgItemTextW(window(), kSecondButtonId, second_button_text_.c_str());

  ComputeLayout();
  ::SetWindowPos(window(), nullptr, 0, 0, geometry_.width, geometry_.height, SWP_NOMOVE | SWP_NOZORDER);
  // The +1 lets the rounded region reach the card's right and bottom edges. Once SetWindowRgn
  // succeeds, the system owns the region.
  if (geometry_.corner_ellipse > 0) {
    ::SetWindowRgn(window(),
                   ::CreateRoundRectRgn(0, 0, geometry_.width + 1, geometry_.height + 1, geometry_.corner_ellipse,
                                        geometry_.corner_ellipse),
                   TRUE);
  }
  // Centring comes before the shadow is built, because DrawShadow reads the card's final screen
  // rectangle.
  CenterWindow(nullptr);

  // The stretch buttons keep 16 unscaled pixels at each end of their picture. A dark first button
  // gets white text and the light picture gets black.
  const int cap = ScaleInt(16, factor_);
  const bool dark = spec_.first_button_dark;
  first_button_ = std::make_unique<StretchButton>(
      ::GetDlgItem(window(), kFirstButtonId),
      ResourceBitmap::FromResourcePair(dark ? kDarkButtonImageId : kLightButtonImageId, 0, factor_), background_,
      button_font_, dark ? kDarkButtonTextColour : RGB(0, 0, 0), cap);
  if (!second_button_text_.empty()) {
    second_button_ = std::make_unique<StretchButton>(::GetDlgItem(window(), kSecondButtonId),
                                                     ResourceBitmap::FromResourcePair(kLightButtonImageId, 0, factor_),
                                                     background_, button_font_, RGB(0, 0, 0), cap);
  }
  close_button_ = std::make_unique<ImageButton>(
      ::GetDlgItem(window(), kCloseButtonId),
      ResourceBitmap::FromResourcePair(kCloseSprite.normal, kCloseSprite.twice, factor_), background_);
  // Gives the cross an accessible push-button role and a localised name.
  close_proxy_ = std::make_unique<AccessibleProxy>(close_button_->window());
  close_proxy_->Set(kRolePushButton, WindowString(language_, kCloseNameStringId), std::wstring());
  PlaceControls();
  DrawShadow();
}

void NoticeDialog::PlaceControls() {
  const auto place = [this](int id, const LayoutRect& rect) {
    ::SetWindowPos(::GetDlgItem(window(), id), nullptr, rect.left, rect.top, rect.width(), rect.height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(kFirstButtonId, geometry_.first_button);
  // Without a second button its template control is hidden rather than placed.
  if (second_button_) {
    place(kSecondButtonId, geometry_.second_button);
  } else {
    ::ShowWindow(::GetDlgItem(window(), kSecondButtonId), SW_HIDE);
  }
  ::SetWindowPos(close_button_->window(), nullptr, geometry_.close_x, geometry_.close_y, close_button_->column_width(),
                 close_button_->column_height(), SWP_NOZORDER | SWP_NOACTIVATE);
  place(kTitleId, geometry_.title);
  // With no text, the text control keeps its template position.
  if (!text_.empty()) place(kTextId, geometry_.text);
}

void NoticeDialog::DrawShadow() {
  const int d = ScaleInt(kShadowSize, factor_);
  RECT rect = {};
  ::GetWindowRect(window(), &rect);
  // A layered popup owned by the card, larger by |d| on every side, sits behind it as the drop
  // shadow.
  shadow_ = ::CreateWindowExW(WS_EX_LAYERED, L"STATIC", L"", WS_POPUPWINDOW | WS_VISIBLE, rect.left - d, rect.top - d,
                              rect.right - rect.left + 2 * d, rect.bottom - rect.top + 2 * d, window(), nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  // If creation fails, the card simply has no shadow; MoveShadow checks for that.
  if (!shadow_) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  ArgbCanvas canvas(width + 2 * d, height + 2 * d);
  // Eight pieces, the corners and edges, are drawn onto an ARGB canvas that is then shown in the
  // layered window.
  const std::array<LayoutRect, 8> pieces = NoticeShadowRects(width, height, factor_, inputs_.version);
  const std::array<int, 8> ids = NoticeShadowImageIds(inputs_.version);
  for (size_t i = 0; i < pieces.size(); ++i) {
    canvas.Draw(ResourceBitmap::FromResourcePair(ids[i], 0, factor_), pieces[i].left, pieces[i].top, pieces[i].width(),
                pieces[i].height());
  }
  canvas.ShowIn(shadow_, rect.left - d, rect.top - d);
}

// Keeps the shadow |d| up and to the left of the card; its size does not change.
void NoticeDialog::MoveShadow() {
  if (!shadow_) return;
  const int d = ScaleInt(kShadowSize, factor_);
  RECT rect = {};
  ::GetWindowRect(window(), &rect);
  ::SetWindowPos(shadow_, nullptr, rect.left - d, rect.top - d, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool NoticeDialog::ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // Registered message numbers are not constants, so this comes before the switch. A failed
  // registration yields 0, and the second test keeps WM_NULL from being taken for a move.
  if (message == move_message() && move_message() != 0) {
    MoveShadow();
    *result = 0;
    return true;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      *result = 0;
      return true;
    // Returning 1 skips erasing, because WM_PAINT covers the whole client area.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      RECT client = {};
      ::GetClientRect(window, &client);
      ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      // White first, then the background picture stretched over the client area.
      background_.Draw(dc, 0, 0, client.right, client.bottom, 0, 0, background_.Width(), background_.Height());
      ::EndPaint(window, &paint);
      *result = 0;
      return true;
    }
    // Static controls draw transparently over the background: the title in black, every other
    // static in the grey text colour.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      const bool title = ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kTitleId;
      ::SelectObject(dc, title ? title_font_ : text_font_);
      ::SetTextColor(dc, title ? RGB(0, 0, 0) : kTextColour);
      ::SetBkMode(dc, TRANSPARENT);
      *result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
      return true;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->code != NM_CUSTOMDRAW) return false;
      // NMCUSTOMDRAW begins with its NMHDR, so the same lParam serves both.
      const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
      ImageButton* button = nullptr;
      if (header->idFrom == kFirstButtonId) button = first_button_.get();
      if (header->idFrom == kSecondButtonId) button = second_button_.get();
      if (header->idFrom == kCloseButtonId) button = close_button_.get();
      *result = button ? button->OnCustomDraw(draw, kFocusInset) : 0;
      return true;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == kFirstButtonId) {
        // The action runs before the dialog ends, and only when the spec names one and a runner
        // was given. Either way, the dialog ends with 1.
        if (spec_.action != NoticeAction::kNone && action_) action_(spec_.action);
        ::EndDialog(window, kFirstButtonId);
        *result = 0;
        return true;
      }
      // The second button and the cross end the dialog with their own ids, 212 and 213.
      if (id == kSecondButtonId || id == kCloseButtonId) {
        ::EndDialog(window, id);
        *result = 0;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

std::unique_ptr<NoticeDialog> NoticeDialogFactory::CreateNotice(int kind, const std::wstring& log_file_path) const {
  const std::optional<NoticeSpec> spec = NoticeSpecFor(kind);
  // A number that is not a notice kind gives no notice.
  if (!spec) return nullptr;
  // The log path goes on its own line after the text, only for specs that ask for it.
  const std::wstring suffix = spec->appends_log_path ? L"\r\n" + log_file_path : std::wstring();
  return std::make_unique<NoticeDialog>(*spec, language_, inputs_, factor_, suffix, action_);
}

std::unique_ptr<NoticeDialog> NoticeDialogFactory::CreateForError(int code, bool download_button_disabled,
                                                                  const std::wstring& log_file_path) const {
  const std::optional<int> kind = NoticeKindForError(code, download_button_disabled);
  // An error code with no notice kind, such as 0, gives null.
  return kind ? CreateNotice(*kind, log_file_path) : nullptr;
}

}  // namespace lite_installer
