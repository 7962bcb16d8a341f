// A drawing surface for tests of what the windows paint: a 32-bit top-down memory bitmap filled
// with white, selected into a DC of its own, whose pixels the test reads back.
#ifndef TESTS_WIN_MEMORY_CANVAS_WIN_H_
#define TESTS_WIN_MEMORY_CANVAS_WIN_H_

#include <windows.h>

#include <cstdint>

namespace test {

class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height) : width_(width), dc_(::CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<uint32_t*>(bits);
    old_ = ::SelectObject(dc_, bitmap_);
    for (int i = 0; i < width * height; ++i) pixels_[i] = 0xFFFFFF;
  }
  ~MemoryCanvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  HDC dc() const { return dc_; }
  // 0xRRGGBB.
  uint32_t At(int x, int y) const {
    ::GdiFlush();
    return pixels_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  const int width_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

}  // namespace test

#endif  // TESTS_WIN_MEMORY_CANVAS_WIN_H_
