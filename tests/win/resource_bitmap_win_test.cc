// The window's pictures decoded with GDI+ from this program's resources (the test program carries
// them) and drawn into a memory bitmap.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gtest_support/log_capture.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "memory_canvas_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

class ResourceBitmapTest : public ::testing::Test {
 protected:
  GraphicsRuntime runtime_;
};

TEST_F(ResourceBitmapTest, PairsPickTheDoubleResolutionPictureAboveFactorOne) {
  ASSERT_TRUE(runtime_.gdiplus_started());
  const struct {
    int normal, twice;
    double factor;
    double scale;
    int width, height;
  } cases[] = {
      {2019, 2020, 1.0, 1.0, 96, 16},      // the check box sprite at 1x
      {2019, 2020, 1.25, 0.625, 120, 20},  // its 2x picture, 192 x 32, at 1.25
      {0, 2069, 1.0, 0.5, 802, 430},       // a background that exists only at 2x
      {0, 2331, 1.5, 0.75, 1203, 645},     // an alias of that background
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normal + c.twice);
    const ResourceBitmap bitmap = ResourceBitmap::FromResourcePair(c.normal, c.twice, c.factor);
    ASSERT_FALSE(bitmap.empty());
    EXPECT_EQ(bitmap.scale(), c.scale);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
  }
  const ResourceBitmap odd = ResourceBitmap::FromResourcePair(2019, 2020, 1.1);  // 192 x 32 at 0.55
  EXPECT_EQ(odd.Width(), 105);                                                   // 105.6
  EXPECT_EQ(odd.CeilWidth(), 106);
  EXPECT_EQ(odd.Height(), 17);  // 17.6
  EXPECT_EQ(odd.CeilHeight(), 18);
}

TEST_F(ResourceBitmapTest, MissingAndBrokenPictures) {
  test::ScopedLogCapture log;
  EXPECT_TRUE(ResourceBitmap::FromResourcePair(9999, 0, 1.0).empty());
  EXPECT_EQ(ResourceBitmap::OpenResourceStream(9999), nullptr);
  ResourceBitmap bitmap;
  EXPECT_FALSE(bitmap.Load(nullptr, 1.0));
  EXPECT_TRUE(log.lines().empty()) << "a missing picture is no error";
  EXPECT_EQ(bitmap.Width(), 0);

  EXPECT_FALSE(bitmap.LoadBytes("\x89PNG but nothing more", 1.0));
  EXPECT_TRUE(bitmap.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].severity, base::LOG_ERROR);
  EXPECT_EQ(log.lines()[0].message.rfind("Failed to load a bitmap", 0), 0u) << log.lines()[0].message;
}

TEST_F(ResourceBitmapTest, DrawsAtItsScaledSizeAndAnEmptyOneDrawsNothing) {
  // The progress bar's fill: 393 x 4 at 1x, one colour in the middle.
  const ResourceBitmap fill = ResourceBitmap::FromResourcePair(2038, 2039, 1.0);
  ASSERT_EQ(fill.Width(), 393);
  test::MemoryCanvas canvas(500, 20);
  fill.Draw(canvas.dc(), 10, 5, fill.Width(), fill.Height(), 0, 0, fill.Width(), fill.Height());
  EXPECT_EQ(canvas.At(200, 6), 0x969BB1u);   // (150, 155, 177)
  EXPECT_EQ(canvas.At(5, 6), 0xFFFFFFu);     // left of it
  EXPECT_EQ(canvas.At(450, 6), 0xFFFFFFu);   // right of it
  EXPECT_EQ(canvas.At(200, 12), 0xFFFFFFu);  // below it

  // A source rectangle in window pixels: the 2x picture at factor 1.5 copies its left half here.
  const ResourceBitmap wide = ResourceBitmap::FromResourcePair(2038, 2039, 1.5);
  test::MemoryCanvas half(500, 20);
  wide.Draw(half.dc(), 0, 0, wide.Width() / 2, wide.Height(), 0, 0, wide.Width() / 2, wide.Height());
  EXPECT_NE(half.At(wide.Width() / 2 - 10, 1), 0xFFFFFFu);
  EXPECT_EQ(half.At(wide.Width() / 2 + 10, 1), 0xFFFFFFu);

  test::MemoryCanvas untouched(50, 20);
  ResourceBitmap().Draw(untouched.dc(), 0, 0, 50, 20, 0, 0, 50, 20);
  EXPECT_EQ(untouched.At(25, 10), 0xFFFFFFu);
}

}  // namespace
}  // namespace lite_installer
