/*
 * Copies a screen rectangle into a 24-bit bottom-up DIB section through a memory DC, then writes a
 * BMP file header, the section's info header and its pixel rows straight from the section's
 * memory; the DC, bitmap and screen DC are released before returning.
 */
#include "screen_capture_win.h"

#include <cstdio>

bool SaveScreenRect(const RECT& rect, const std::wstring& path) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool written = false;
  if (bitmap) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    // BMP rows and DIB section rows are both padded to four bytes, so the bits go out as one
    // block: a 10-pixel row is 30 bytes, stored as 32.
    const DWORD row = ((width * 3 + 3) / 4) * 4;
    const DWORD image_size = row * height;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + image_size;
    if (FILE* out = _wfopen(path.c_str(), L"wb")) {
      written = fwrite(&file, sizeof(file), 1, out) == 1 &&
                fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out) == 1 &&
                fwrite(bits, 1, image_size, out) == image_size;
      // A failed close can lose buffered data, so it also fails the write.
      written = (fclose(out) == 0) && written;
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return written;
}
