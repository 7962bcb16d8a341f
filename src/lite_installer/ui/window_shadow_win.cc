#include "lite_installer/ui/window_shadow_win.h"

#include <utility>

#include "lite_installer/ui/main_window_rules.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

WindowShadow::WindowShadow(std::array<ResourceBitmap, 8> pieces, int inset, double factor, bool with_bands)
    : pieces_(std::move(pieces)), inset_(inset), spread_(ScaleInt(kSpread, factor)), with_bands_(with_bands) {}

WindowShadow::~WindowShadow() {
  if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
}

void WindowShadow::Draw(HWND owner, const ResourceBitmap& picture) {
  if (!window_) {
    RECT rect = {};
    ::GetWindowRect(owner, &rect);
    const int d = spread_;
    window_ = ::CreateWindowExW(WS_EX_LAYERED, L"STATIC", L"", WS_POPUPWINDOW, rect.left - d, rect.top - d,
                                rect.right - rect.left + 2 * d, rect.bottom - rect.top + 2 * d, owner, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
  }
  Paint(owner, picture);
}

void WindowShadow::Update(HWND owner, const ResourceBitmap& picture) {
  if (!with_bands_ || !window_) return;
  Paint(owner, picture);
}

void WindowShadow::Paint(HWND owner, const ResourceBitmap& picture) {
  RECT rect = {};
  ::GetWindowRect(owner, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int d = spread_;
  ArgbCanvas canvas(width + 2 * d, height + 2 * d);
  const std::array<LayoutRect, 8> places = MainShadowPieceRects(width, height, d, inset_);
  for (size_t i = 0; i < places.size(); ++i) {
    canvas.Draw(pieces_[i], places[i].left, places[i].top, places[i].width(), places[i].height());
  }
  if (with_bands_ && !picture.empty()) {
    for (const ShadowBand& band : MainShadowBands(width, height, d, picture.Width(), picture.Height())) {
      canvas.DrawPart(picture, band.target.left, band.target.top, band.target.width(), band.target.height(),
                      band.source.left, band.source.top, band.source.width(), band.source.height());
    }
  }
  canvas.ShowIn(window_, rect.left - d, rect.top - d);
}

void WindowShadow::Move(HWND owner) {
  if (!window_) return;
  RECT rect = {};
  ::GetWindowRect(owner, &rect);
  ::SetWindowPos(window_, nullptr, rect.left - spread_, rect.top - spread_, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowShadow::Show() {
  if (window_ && !::IsWindowVisible(window_)) ::ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void WindowShadow::Hide() {
  if (window_) ::ShowWindow(window_, SW_HIDE);
}

}  // namespace lite_installer
