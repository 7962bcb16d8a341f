#include "lite_installer/ui/image_ids.h"

namespace lite_installer {

namespace {

struct ImageAlias {
  int asked;
  int embedded;
};

constexpr ImageAlias kImageAliases[] = {
#include "images/image_aliases.inc"
};

}  // namespace

// Scans the alias table in order and returns the first match; an id that is not listed comes back
// unchanged.
int EmbeddedImageId(int id) {
  for (const ImageAlias& alias : kImageAliases) {
    if (alias.asked == id) return alias.embedded;
  }
  return id;
}

}  // namespace lite_installer
