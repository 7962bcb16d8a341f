/*
 * Decodes images with the flat GDI+ API, either from this program's resources or from bytes copied
 * into a memory stream. The result is held in a shared Image that copies of ResourceBitmap point
 * to. FromResourcePair picks the normal or double-resolution resource and records the scale from
 * image pixels to window pixels, which sizes and drawing apply. ArgbCanvas is a top-down 32-bit
 * DIB with a GDI+ bitmap over the same memory, so what is drawn lands in the bits that ShowIn
 * passes to a layered window.
 */
#include "lite_installer/ui/resource_bitmap_win.h"

#include <cmath>
#include <cstring>

// GDI+ wants min/max from the system headers, which NOMINMAX keeps out.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "base/log_statement.h"
#include "lite_installer/ui/image_ids.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

namespace gp = Gdiplus::DllExports;

// Owns one GDI+ image and caches its pixel size. It cannot be copied, so the image is disposed
// once, when the last shared_ptr goes.
struct ResourceBitmap::Image {
  explicit Image(Gdiplus::GpImage* decoded) : image(decoded) {
    gp::GdipGetImageWidth(image, &width);
    gp::GdipGetImageHeight(image, &height);
  }
  ~Image() { gp::GdipDisposeImage(image); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Gdiplus::GpImage* const image;
  UINT width = 0;
  UINT height = 0;
};

bool ResourceBitmap::Load(IStream* stream, double scale) {
  if (!stream) return false;
  Gdiplus::GpImage* decoded = nullptr;
  // A failed decode may still return an image pointer, so it is disposed here. On failure the
  // bitmap keeps its earlier image and scale.
  if (gp::GdipLoadImageFromStreamICM(stream, &decoded) != Gdiplus::Ok || !decoded) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to load a bitmap";
    if (decoded) gp::GdipDisposeImage(decoded);
    return false;
  }
  image_ = std::make_shared<Image>(decoded);
  scale_ = scale;
  return true;
}

namespace {

// A stream over a copy of |size| bytes at |data|, owning its memory; null on failure.
IStream* StreamOverCopy(const void* data, size_t size) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* target = ::GlobalLock(memory);
  if (!target) {
    ::GlobalFree(memory);
    return nullptr;
  }
  if (size) std::memcpy(target, data, size);
  ::GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, which frees it on its last Release; the memory is freed
  // here only when no stream was created.
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    ::GlobalFree(memory);
    return nullptr;
  }
  return stream;
}

}  // namespace

bool ResourceBitmap::LoadBytes(const std::string& bytes, double scale) {
  IStream* stream = StreamOverCopy(bytes.data(), bytes.size());
  if (!stream) return false;
  const bool loaded = Load(stream, scale);
  // Load does not release the stream, so this drops the reference StreamOverCopy returned.
  stream->Release();
  return loaded;
}

// static
IStream* ResourceBitmap::OpenResourceStream(int id) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(EmbeddedImageId(id)), RT_RCDATA);
  if (!resource) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, resource);
  const DWORD size = ::SizeofResource(module, resource);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  // A resource with no bytes is treated as missing.
  if (!data || size == 0) return nullptr;
  return StreamOverCopy(data, size);
}

// static
ResourceBitmap ResourceBitmap::FromResourcePair(int normal_id, int double_id) {
  return FromResourcePair(normal_id, double_id, ScaleFactor());
}

// static
ResourceBitmap ResourceBitmap::FromResourcePair(int normal_id, int double_id, double factor) {
  // The double-resolution id is taken at half the factor when there is no normal id, or when the
  // factor is not 1 and that id exists. At factor 1.5 with ids 10 and 11 this gives 11 at scale
  // 0.75, so a 200-pixel-wide picture is 150 window pixels wide.
  const ResourceChoice choice = ChooseResource(normal_id, double_id, factor);
  ResourceBitmap bitmap;
  IStream* stream = choice.id ? OpenResourceStream(choice.id) : nullptr;
  if (stream) {
    // A failed decode leaves the bitmap empty, as do a missing resource and two ids of 0.
    bitmap.Load(stream, choice.scale);
    stream->Release();
  }
  return bitmap;
}

// Truncates: a 201-pixel image at scale 0.75 is 150.75 wide, so Width gives 150 and CeilWidth 151.
int ResourceBitmap::Width() const { return image_ ? static_cast<int>(image_->width * scale_) : 0; }
int ResourceBitmap::Height() const { return image_ ? static_cast<int>(image_->height * scale_) : 0; }
int ResourceBitmap::CeilWidth() const { return image_ ? static_cast<int>(std::ceil(image_->width * scale_)) : 0; }
int ResourceBitmap::CeilHeight() const { return image_ ? static_cast<int>(std::ceil(image_->height * scale_)) : 0; }

void ResourceBitmap::Draw(HDC dc, int x, int y, int width, int height, int source_x, int source_y, int source_width,
                          int source_height) const {
  // A non-positive scale would divide the source by zero or flip it, so nothing is drawn.
  if (!image_ || scale_ <= 0) return;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return;
  // Pixel centres on half coordinates: pieces drawn side by side meet without a gap between them.
  gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
  // Stretching samples beyond the part's edges; mirrored edges keep them from blending in as a seam.
  Gdiplus::GpImageAttributes* attributes = nullptr;
  // If the attributes cannot be created, null is passed and the default wrap mode applies.
  if (gp::GdipCreateImageAttributes(&attributes) == Gdiplus::Ok) {
    gp::GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  }
  // The source is given in window pixels; the image's own pixels are that divided by the scale.
  gp::GdipDrawImageRectRect(
      graphics, image_->image, static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
      static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height),
      static_cast<Gdiplus::REAL>(source_x / scale_), static_cast<Gdiplus::REAL>(source_y / scale_),
      static_cast<Gdiplus::REAL>(source_width / scale_), static_cast<Gdiplus::REAL>(source_height / scale_),
      Gdiplus::UnitPixel, attributes, nullptr, nullptr);
  if (attributes) gp::GdipDisposeImageAttributes(attributes);
  gp::GdipDeleteGraphics(graphics);
}

ArgbCanvas::ArgbCanvas(int width, int height) : width_(width), height_(height) {
  // Non-positive sizes leave every handle null, so Draw, DrawPart and ShowIn do nothing.
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as GDI+ lays rows out
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = ::CreateCompatibleDC(nullptr);
  dib_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!dib_ || !bits_) return;
  old_ = ::SelectObject(dc_, dib_);
  // Zeroed bits make the canvas fully transparent before anything is drawn.
  std::memset(bits_, 0, static_cast<size_t>(width) * height * 4);
  Gdiplus::GpBitmap* bitmap = nullptr;
  // The GDI+ bitmap draws into bits_ with a stride of width*4. Premultiplied alpha is what
  // UpdateLayeredWindow expects with AC_SRC_ALPHA.
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits_),
                                    &bitmap) != Gdiplus::Ok) {
    return;
  }
  bitmap_ = bitmap;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipGetImageGraphicsContext(bitmap, &graphics) == Gdiplus::Ok) graphics_ = graphics;
}

ArgbCanvas::~ArgbCanvas() {
  // Teardown runs in reverse: the graphics before its bitmap, the bitmap before the bits it wraps,
  // and the DIB deselected before deletion, since GDI does not delete a selected object.
  if (graphics_) gp::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(graphics_));
  if (bitmap_) gp::GdipDisposeImage(static_cast<Gdiplus::GpBitmap*>(bitmap_));
  if (old_) ::SelectObject(dc_, old_);
  if (dib_) ::DeleteObject(dib_);
  if (dc_) ::DeleteDC(dc_);
}

void ArgbCanvas::Draw(const ResourceBitmap& bitmap, int x, int y, int width, int height) {
  if (!graphics_ || bitmap.empty() || width <= 0 || height <= 0) return;
  // The source is the image's full pixel size, so the scale plays no part here, unlike in
  // DrawPart.
  gp::GdipDrawImageRectRect(
      static_cast<Gdiplus::GpGraphics*>(graphics_), bitmap.image_->image, static_cast<Gdiplus::REAL>(x),
      static_cast<Gdiplus::REAL>(y), static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height), 0, 0,
      static_cast<Gdiplus::REAL>(bitmap.image_->width), static_cast<Gdiplus::REAL>(bitmap.image_->height),
      Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

void ArgbCanvas::DrawPart(const ResourceBitmap& bitmap, int x, int y, int width, int height, int source_x, int source_y,
                          int source_width, int source_height) {
  if (!graphics_ || bitmap.empty() || bitmap.scale_ <= 0 || width <= 0 || height <= 0) return;
  if (source_width <= 0 || source_height <= 0) return;
  gp::GdipDrawImageRectRect(
      static_cast<Gdiplus::GpGraphics*>(graphics_), bitmap.image_->image, static_cast<Gdiplus::REAL>(x),
      static_cast<Gdiplus::REAL>(y), static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height),
      static_cast<Gdiplus::REAL>(source_x / bitmap.scale_), static_cast<Gdiplus::REAL>(source_y / bitmap.scale_),
      static_cast<Gdiplus::REAL>(source_width / bitmap.scale_),
      static_cast<Gdiplus::REAL>(source_height / bitmap.scale_), Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
}

bool ArgbCanvas::ShowIn(HWND window, int x, int y) {
  if (!dib_ || !graphics_) return false;
  // The synchronous flush makes pending GDI+ drawing reach the bits before UpdateLayeredWindow
  // reads them from dc_.
  gp::GdipFlush(static_cast<Gdiplus::GpGraphics*>(graphics_), Gdiplus::FlushIntentionSync);
  POINT origin = {x, y};
  POINT source = {0, 0};
  SIZE size = {width_, height_};
  // Constant alpha 255 leaves the opacity to each pixel's own alpha.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return ::UpdateLayeredWindow(window, nullptr, &origin, &size, dc_, &source, 0, &blend, ULW_ALPHA) != FALSE;
}

}  // namespace lite_installer
