#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_installer/ui/slide_sequence.h"

namespace lite_installer {
namespace {

// The positions the slide show gets for indexes 0 .. count-1, with |downloads[i]| slides arriving
// just before index i is asked for.
std::vector<int> Show(SlideSequence* sequence, int count, const std::vector<int>& downloads = {}) {
  std::vector<int> positions;
  for (int i = 0; i < count; ++i) {
    if (i < static_cast<int>(downloads.size())) {
      for (int d = 0; d < downloads[i]; ++d) sequence->AddDownloaded();
    }
    positions.push_back(sequence->PositionFor(i));
  }
  return positions;
}

TEST(SlideSequenceTest, FirstScreenPictureAtTheStartOnceMoreAfterTheFirstCycleThenNever) {
  SlideSequence sequence(2);                             // 0: first screen's picture, 1: progress background
  for (int i = 0; i < 2; ++i) sequence.AddDownloaded();  // 2, 3
  EXPECT_EQ(Show(&sequence, 12), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1}));
}

TEST(SlideSequenceTest, FirstScreenPictureFlagOnlyAtTheStart) {
  SlideSequence with_picture(2);
  with_picture.PositionFor(0);
  EXPECT_TRUE(with_picture.on_first_image());
  with_picture.PositionFor(1);
  EXPECT_FALSE(with_picture.on_first_image());
  with_picture.PositionFor(2);  // the picture again, but not the start
  EXPECT_FALSE(with_picture.on_first_image());

  SlideSequence without(1);
  without.PositionFor(0);
  EXPECT_FALSE(without.on_first_image());
}

TEST(SlideSequenceTest, ProgressBackgroundAloneSimplyCycles) {
  SlideSequence sequence(1);
  EXPECT_EQ(Show(&sequence, 4), (std::vector<int>{0, 0, 0, 0}));
  // Slides arriving while the show runs join the cycle; the show's index is taken modulo the list's
  // length at that moment.
  EXPECT_EQ(Show(&sequence, 7, {0, 1, 0, 1}), (std::vector<int>{0, 1, 0, 0, 1, 2, 0}));
}

TEST(SlideSequenceTest, SlidesArrivingDuringTheShowKeepTheRules) {
  SlideSequence sequence(2);
  // Nothing downloaded yet: the first cycle is the two pictures, then the picture once more; after
  // that it is skipped, however the list grows.
  EXPECT_EQ(Show(&sequence, 9, {0, 0, 0, 1, 0, 1}), (std::vector<int>{0, 1, 0, 1, 2, 2, 3, 1, 2}));
}

TEST(SlideSequenceTest, EmptyListHasNoPosition) {
  SlideSequence sequence(0);
  EXPECT_EQ(sequence.PositionFor(0), -1);
  sequence.AddDownloaded();
  EXPECT_EQ(sequence.PositionFor(1), 0);
}

TEST(SlideSequenceTest, PngFromWindows8On) {
  EXPECT_FALSE(SlidesArePng(base::VERSION_XP));
  EXPECT_FALSE(SlidesArePng(base::VERSION_WIN7));
  EXPECT_TRUE(SlidesArePng(base::VERSION_WIN8));
  EXPECT_TRUE(SlidesArePng(base::VERSION_WIN11_24H2));
  SlideSequence sequence(1);
  EXPECT_EQ(sequence.NextFileName(SlidesArePng(base::VERSION_WIN7)), "02.jpg");
}

TEST(SlideSequenceTest, FilesAreNumberedFrom02OnePerSlideReceived) {
  for (const int initial : {1, 2}) {
    SlideSequence sequence(initial);
    EXPECT_EQ(sequence.NextFileName(true), "02.png");
    EXPECT_EQ(sequence.NextFileName(false), "02.jpg");
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
      names.push_back(sequence.NextFileName(true));
      sequence.AddDownloaded();
      // The show wrapping (and skipping the first screen's picture) does not move the numbering.
      for (int index = 0; index < 12; ++index) sequence.PositionFor(index);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"02.png", "03.png", "04.png", "05.png", "06.png", "07.png", "08.png",
                                               "09.png", "10.png"}));
    EXPECT_EQ(sequence.NextFileName(false), "11.jpg");
  }
}

}  // namespace
}  // namespace lite_installer
