#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_installer/ui/link_markup.h"

namespace lite_installer {
namespace {

// Every character 7 pixels wide, a line feed none.
int Measure(const std::wstring& text) {
  int width = 0;
  for (wchar_t c : text) width += c == L'\n' ? 0 : 7;
  return width;
}

struct Line {
  std::wstring text;
  std::vector<bool> links;
};

// The runs line by line: their texts joined, and which of them are links.
std::vector<Line> Lines(const std::vector<PlacedRun>& runs) {
  std::vector<Line> lines(LinkMarkup::LineCount(runs));
  for (const PlacedRun& run : runs) {
    lines[run.line].text += run.text;
    if (!run.text.empty()) lines[run.line].links.push_back(run.is_link);
  }
  return lines;
}

TEST(LinkMarkupTest, SplitsWordsLineFeedsAndLinks) {
  EXPECT_EQ(LinkMarkup::Split(L"By using  Korvel,\nyou ((License agreement)). End"),
            (std::vector<MarkupSegment>{{L"By ", false},
                                        {L"using  ", false},
                                        {L"Korvel,\n", false},
                                        {L"you ", false},
                                        {L"License agreement", true},
                                        {L". ", false},
                                        {L"End", false}}));
  // An unclosed link runs to the end; an empty text has no segment.
  EXPECT_EQ(LinkMarkup::Split(L"see ((site"), (std::vector<MarkupSegment>{{L"see ", false}, {L"site", true}}));
  EXPECT_TRUE(LinkMarkup::Split(L"").empty());
  EXPECT_EQ(LinkMarkup::Split(L"((a))((b))"), (std::vector<MarkupSegment>{{L"a", true}, {L"b", true}}));
}

TEST(LinkMarkupTest, PlainTextDropsTheBrackets) {
  EXPECT_EQ(LinkMarkup::PlainText(L"By using it, you agree to the ((License Agreement))."),
            L"By using it, you agree to the License Agreement.");
  EXPECT_EQ(LinkMarkup::PlainText(L"a\nb ((c"), L"a\nb c");
  EXPECT_EQ(LinkMarkup::PlainText(L"no links"), L"no links");
}

TEST(LinkMarkupTest, TheLicenceTextTakesThreeLines) {
  const std::wstring text = L"By using Korvel Browser,\nyou accept the terms of the\n((License agreement))";
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(text), &Measure, 202);
  const std::vector<Line> lines = Lines(runs);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"By using Korvel Browser,\n");
  EXPECT_EQ(lines[1].text, L"you accept the terms of the\n");
  EXPECT_EQ(lines[2].text, L"License agreement");
  EXPECT_EQ(lines[2].links, std::vector<bool>{true});
  // Centred: each line's offset is half of what it leaves.
  const std::vector<int> offsets = LinkMarkup::LineOffsets(runs, 202, true);
  EXPECT_EQ(offsets, (std::vector<int>{(202 - 24 * 7) / 2, (202 - 27 * 7) / 2, (202 - 17 * 7) / 2}));
  EXPECT_EQ(LinkMarkup::LineOffsets(runs, 202, false), (std::vector<int>{0, 0, 0}));
}

TEST(LinkMarkupTest, WrapsAtTheWidthAndPlacesRunsAlongTheLine) {
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(L"one two ((three four)) five"), &Measure, 70);
  // "one two " is 56 px; the link (70 px) does not fit after it and takes the next line.
  const std::vector<Line> lines = Lines(runs);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"one two ");
  EXPECT_EQ(lines[1].text, L"three four ");
  EXPECT_EQ(lines[1].links, (std::vector<bool>{true, false}));
  EXPECT_EQ(lines[2].text, L"five");
  for (const PlacedRun& run : runs) {
    if (run.text == L" ") {
      EXPECT_EQ(run.x, 70);  // after the link on its line
    }
  }
}

TEST(LinkMarkupTest, APeriodAfterALinkStaysOnItsLine) {
  // The link fills the line exactly; the period would overflow but stays.
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(L"((Privacy policy)). Next"), &Measure, 98);
  const std::vector<Line> lines = Lines(runs);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, L"Privacy policy. ");
  EXPECT_EQ(lines[1].text, L"Next");
}

TEST(LinkMarkupTest, AWordWiderThanTheLineIsNeverBroken) {
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(L"a Donaudampfschifffahrt b"), &Measure, 50);
  const std::vector<Line> lines = Lines(runs);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"a ");
  EXPECT_EQ(lines[1].text, L"Donaudampfschifffahrt ");
  EXPECT_EQ(lines[2].text, L"b");
  // The long word keeps its whole width, past the line.
  for (const PlacedRun& run : runs) {
    if (run.line == 1) {
      EXPECT_GT(run.width, 50);
    }
  }
}

}  // namespace
}  // namespace lite_installer
