// The floor of the start-up benchmark: the least a Windows program does to show a window of the
// installer's size with one picture on it. A top-level popup window whose WM_PAINT copies one
// bitmap, made in memory before the window; WM_CLOSE ends it.
#include <windows.h>

#include <cstdint>

namespace {

constexpr wchar_t kClassName[] = L"KorvelPaintFloor";
constexpr int kWidth = 800;
constexpr int kHeight = 427;

HDC g_picture = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      ::BitBlt(dc, 0, 0, kWidth, kHeight, g_picture, 0, 0, SRCCOPY);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, w_param, l_param);
  }
}

// A 32-bit picture with a gradient, so that the copy has real pixels to move.
HDC MakePicture() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      pixels[y * kWidth + x] = 0xFF000000u | (x * 255 / kWidth) << 16 | (y * 255 / kHeight);
  }
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SelectObject(dc, bitmap);
  return dc;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  g_picture = MakePicture();
  if (!g_picture) return 1;
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  if (!::RegisterClassW(&window_class)) return 1;
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  if (!::CreateWindowExW(0, kClassName, L"Floor", WS_POPUP | WS_VISIBLE, x, y, kWidth, kHeight, nullptr, nullptr,
                         instance, nullptr)) {
    return 1;
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
