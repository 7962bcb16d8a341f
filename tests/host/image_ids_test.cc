#include <gtest/gtest.h>

#include "lite_installer/ui/image_ids.h"

namespace lite_installer {
namespace {

TEST(ImageIdsTest, AliasesLeadToTheEmbeddedPicture) {
  EXPECT_EQ(EmbeddedImageId(2329), 2022);  // first screen off, older Windows
  EXPECT_EQ(EmbeddedImageId(2331), 2069);
  EXPECT_EQ(EmbeddedImageId(2238), 2030);  // the notice's close button
  EXPECT_EQ(EmbeddedImageId(2073), 2336);
  // Embedded ids and unknown ids stay as they are.
  EXPECT_EQ(EmbeddedImageId(2022), 2022);
  EXPECT_EQ(EmbeddedImageId(2336), 2336);
  EXPECT_EQ(EmbeddedImageId(9999), 9999);
}

}  // namespace
}  // namespace lite_installer
