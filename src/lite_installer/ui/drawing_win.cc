#include "lite_installer/ui/drawing_win.h"

namespace lite_installer {

void BufferedPaint(HDC target, const RECT& rect, const std::function<void(HDC dc, const RECT& rect)>& paint) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  HDC memory = ::CreateCompatibleDC(target);
  HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  const RECT local = {0, 0, width, height};
  paint(memory, local);
  ::BitBlt(target, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

void AlphaText(HDC dc, const RECT& rect, const std::wstring& text, HFONT font, COLORREF colour, BYTE alpha,
               UINT flags) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || text.empty()) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old_bitmap = ::SelectObject(memory, bitmap);
  // What lies below, so that the blended text keeps it.
  ::BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
  HGDIOBJ old_font = ::SelectObject(memory, font);
  ::SetBkMode(memory, TRANSPARENT);
  ::SetTextColor(memory, colour);
  RECT local = {0, 0, width, height};
  ::DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &local, flags | DT_WORDBREAK);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, 0};
  ::AlphaBlend(dc, rect.left, rect.top, width, height, memory, 0, 0, width, height, blend);
  ::SelectObject(memory, old_font);
  ::SelectObject(memory, old_bitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

int LineHeight(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  RECT rect = {0, 0, 0, 0};
  ::DrawTextW(screen, L"anything", -1, &rect, DT_CALCRECT);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return rect.bottom - rect.top;
}

void DrawBackgroundSlice(HDC dc, HWND control, const ResourceBitmap& background) {
  if (background.empty()) return;
  HWND parent = ::GetParent(control);
  RECT parent_client = {};
  ::GetClientRect(parent, &parent_client);
  RECT own = {};
  ::GetWindowRect(control, &own);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
  if (parent_client.right <= 0 || parent_client.bottom <= 0) return;
  // The whole picture, stretched over the parent as the parent paints it and shifted so that the
  // control's corner lies at (0, 0): the control's DC clips it to the control. The same mapping as
  // the parent's gives the same pixels; a slice cut from the picture in picture coordinates falls
  // between its pixels, and a GDI+ that rounds that edge the other way (Wine's 32-bit one at 125 %
  // and 150 %) leaves the control's first row unpainted.
  background.Draw(dc, -own.left, -own.top, parent_client.right, parent_client.bottom, 0, 0, background.Width(),
                  background.Height());
}

}  // namespace lite_installer
