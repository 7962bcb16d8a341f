// The slide show over a pack of the program's own pictures (nothing fetched), on a fake clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/background_slides_pack_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/slide_show_win.h"
#include "memory_canvas_win.h"

namespace lite_installer {
namespace {

int64_t g_now_us = 0;
int64_t FakeClock() { return g_now_us; }

TEST(SlideShowTest, EachSlideTenSecondsOnTheBottomLeftCorner) {
  GraphicsRuntime runtime;
  ASSERT_TRUE(runtime.gdiplus_started());
  // The first screen's picture (802 x 430 at factor 1) and the progress background.
  const ResourceBitmap first_screen = ResourceBitmap::FromResourcePair(0, 2069, 1.0);
  const ResourceBitmap progress = ResourceBitmap::FromResourcePair(0, 2336, 1.0);
  ASSERT_EQ(first_screen.Width(), 802);
  g_now_us = 1'000'000;
  const HBRUSH brush = ::CreateSolidBrush(RGB(0x20, 0x40, 0x60));
  {
    SlideShow show(
        SIZE{700, 500},
        std::make_unique<BackgroundSlidesPack>(std::vector<ResourceBitmap>{first_screen, progress}, "", true, 0.5),
        brush, SlideShow::kPeriodMs, SlideShow::kFirstIndex, &FakeClock);
    EXPECT_TRUE(show.Tick());  // the first slide is new
    EXPECT_FALSE(show.Tick());
    EXPECT_FALSE(show.HasAdvanced());
    EXPECT_TRUE(show.IsOnFirstImage());
    // Clipped on the right to the window, standing on its bottom edge.
    EXPECT_EQ(show.slide_rect().left, 0);
    EXPECT_EQ(show.slide_rect().top, 500 - 430);
    EXPECT_EQ(show.slide_rect().right, 700);
    EXPECT_EQ(show.slide_rect().bottom, 500);

    test::MemoryCanvas canvas(700, 500);
    show.Draw(canvas.dc(), RECT{0, 0, 700, 500});
    EXPECT_EQ(canvas.At(350, 20), 0x204060u);   // above the slide: the brush
    EXPECT_NE(canvas.At(350, 300), 0x204060u);  // the slide

    g_now_us += 9'999'999;
    EXPECT_FALSE(show.Tick());
    g_now_us += 1;
    EXPECT_TRUE(show.Tick());
    EXPECT_TRUE(show.HasAdvanced());
    EXPECT_FALSE(show.IsOnFirstImage());
    EXPECT_EQ(show.CurrentBitmap().Width(), progress.Width());
    // Then the first screen's picture once more (the end of the first cycle).
    g_now_us += 10'000'000;
    EXPECT_TRUE(show.Tick());
    EXPECT_EQ(show.CurrentBitmap().Width(), first_screen.Width());
  }
  ::DeleteObject(brush);
}

TEST(SlideShowTest, AnEmptyPackPaintsOnlyTheBrush) {
  const HBRUSH brush = ::CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  {
    SlideShow show(SIZE{100, 80}, std::make_unique<BackgroundSlidesPack>(std::vector<ResourceBitmap>{}, "", true, 0.5),
                   brush, SlideShow::kPeriodMs, SlideShow::kFirstIndex, &FakeClock);
    EXPECT_TRUE(show.CurrentBitmap().empty());
    test::MemoryCanvas canvas(100, 80);
    show.Draw(canvas.dc(), RECT{0, 0, 100, 80});
    EXPECT_EQ(canvas.At(50, 70), 0x112233u);
  }
  ::DeleteObject(brush);
}

}  // namespace
}  // namespace lite_installer
