// Texts with links: "((" and "))" mark a link inside a text ("By using Korvel Browser, you accept
// the ((License agreement))"). The text is split into words and links, wrapped into lines of a
// maximum width (a word is never broken; a period or comma after a link stays on its line), and the
// lines may be centred. The window then places one piece per run. Measuring is left to the caller
// (the font and DC on Windows, a table in tests).
#ifndef LITE_INSTALLER_UI_LINK_MARKUP_H_
#define LITE_INSTALLER_UI_LINK_MARKUP_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lite_installer {

struct MarkupSegment {
  std::wstring text;
  bool is_link = false;

  bool operator==(const MarkupSegment& other) const { return text == other.text && is_link == other.is_link; }
};

// A run of segments of one kind on one line.
struct PlacedRun {
  std::wstring text;
  bool is_link = false;
  int line = 0;
  int width = 0;
  // From the line's start; the line's centring offset comes on top.
  int x = 0;
};

class LinkMarkup {
 public:
  // The width in pixels of a text as drawn.
  using Measure = std::function<int(const std::wstring& text)>;

  // Words carry their trailing spaces; a line feed ends the segment that holds it; a link is one
  // segment without its brackets.
  static std::vector<MarkupSegment> Split(std::wstring_view text);
  // Places the segments in lines of at most |max_width| (a single word wider than that overflows on
  // a line of its own).
  static std::vector<PlacedRun> Wrap(const std::vector<MarkupSegment>& segments, const Measure& measure, int max_width);
  // Each line's offset: half of what it leaves of |max_width| when |centre|, else 0. Indexed by line.
  static std::vector<int> LineOffsets(const std::vector<PlacedRun>& runs, int max_width, bool centre);
  // |text| as read aloud: the words of its links without their brackets.
  static std::wstring PlainText(std::wstring_view text);
  // The number of lines the runs take.
  static int LineCount(const std::vector<PlacedRun>& runs);
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_LINK_MARKUP_H_
