// A picture of the installer's windows: a GDI+ image decoded from PNG or JPEG bytes (a resource of
// this program or a downloaded slide), with the scale between its pixels and the window's. A small
// value: copies share the image, which goes with the last copy.
#ifndef LITE_INSTALLER_UI_RESOURCE_BITMAP_WIN_H_
#define LITE_INSTALLER_UI_RESOURCE_BITMAP_WIN_H_

#include <windows.h>

#include <objidl.h>

#include <memory>
#include <string>

namespace lite_installer {

class ResourceBitmap {
 public:
  ResourceBitmap() = default;

  // Decodes |stream| (the caller keeps its reference); null gives false without a log line.
  bool Load(IStream* stream, double scale);
  // Decodes |bytes| through a memory stream.
  bool LoadBytes(const std::string& bytes, double scale);

  // The picture with normal and double-resolution ids (0 where there is none) for the process's
  // scale factor, or for |factor|. A missing resource gives an empty bitmap without a log line.
  static ResourceBitmap FromResourcePair(int normal_id, int double_id);
  static ResourceBitmap FromResourcePair(int normal_id, int double_id, double factor);
  // RCDATA resource |id| of this program (through the alias table) as a stream of its own; null
  // when it is missing. The caller releases it.
  static IStream* OpenResourceStream(int id);

  bool empty() const { return !image_; }
  double scale() const { return scale_; }
  // Size in window pixels: image pixels times the scale, truncated or rounded up.
  int Width() const;
  int Height() const;
  int CeilWidth() const;
  int CeilHeight() const;

  // Draws the part (source, in window pixels) into the destination rectangle of |dc|.
  void Draw(HDC dc, int x, int y, int width, int height, int source_x, int source_y, int source_width,
            int source_height) const;

 private:
  friend class ArgbCanvas;
  struct Image;
  std::shared_ptr<Image> image_;
  double scale_ = 1.0;
};

// A 32-bit picture with per-pixel alpha that pictures are drawn into (stretched), then shown as a
// layered window's whole surface (a drop shadow).
class ArgbCanvas {
 public:
  ArgbCanvas(int width, int height);
  ArgbCanvas(const ArgbCanvas&) = delete;
  ArgbCanvas& operator=(const ArgbCanvas&) = delete;
  ~ArgbCanvas();

  // Draws the whole of |bitmap| stretched over the rectangle.
  void Draw(const ResourceBitmap& bitmap, int x, int y, int width, int height);
  // Draws the part of |bitmap| (source, in window pixels) stretched over the rectangle.
  void DrawPart(const ResourceBitmap& bitmap, int x, int y, int width, int height, int source_x, int source_y,
                int source_width, int source_height);
  // Gives |window| (a layered window) this picture at |x|, |y| of the screen and the canvas's size.
  bool ShowIn(HWND window, int x, int y);

 private:
  const int width_;
  const int height_;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
  void* bitmap_ = nullptr;    // GDI+ bitmap over the bits
  void* graphics_ = nullptr;  // its graphics
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_RESOURCE_BITMAP_WIN_H_
