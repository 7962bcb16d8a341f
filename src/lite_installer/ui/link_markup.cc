/*
 * Turns a text marked with double parentheses into word and link segments, packs them into lines
 * of limited width, and computes per-line centring offsets. Split feeds Wrap, and the caller
 * supplies the measuring function, so all pixel widths come from outside. PlainText reuses Split
 * to drop the markers, and LineOffsets relies on LineCount to size its table. Every function is
 * static and keeps no state between calls.
 */
#include "lite_installer/ui/link_markup.h"

namespace lite_installer {

namespace {

// These are the characters that may end a line: Wrap treats a segment made only of them as
// attached to whatever precedes it.
bool IsBreakOrPunctuation(wchar_t c) {
  switch (c) {
    case L' ':
    case L'\n':
    case L'\0':
    case L'.':
    case L',':
    case L':':
    case L';':
    case L'?':
    case L'!':
      return true;
    default:
      return false;
  }
}

}  // namespace

// static
std::vector<MarkupSegment> LinkMarkup::Split(std::wstring_view text) {
  // For "see ((terms)) now" the result is "see ", link "terms", " " and "now"; the space after the
  // link becomes its own segment because a word begins after it.
  std::vector<MarkupSegment> segments;
  size_t start = 0;
  bool in_link = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (in_link) {
      // Inside a link only a closing "))" matters, so line feeds and single parentheses stay part
      // of the link text, and an unclosed link runs to the end of the text.
      if (c == L')' && i + 1 < text.size() && text[i + 1] == L')') {
        segments.push_back({std::wstring(text.substr(start, i - start)), true});
        in_link = false;
        start = i + 2;
        ++i;
      }
      continue;
    }
    if (c == L'\n' || c == L'\0') {
      // The break character stays at the end of its segment; for a line feed, Wrap finds it in the
      // pending run and starts a new line after it.
      segments.push_back({std::wstring(text.substr(start, i + 1 - start)), false});
      start = i + 1;
    } else if (c == L'(' && i + 1 < text.size() && text[i + 1] == L'(') {
      // Plain text before "((" is flushed as its own segment, and an empty one is skipped.
      if (i > start) segments.push_back({std::wstring(text.substr(start, i - start)), false});
      in_link = true;
      start = i + 2;
      ++i;
    } else if (c != L' ' && i > start && (text[i - 1] == L' ' || text[i - 1] == L'\0')) {
      // A word begins: the one before keeps its trailing spaces.
      segments.push_back({std::wstring(text.substr(start, i - start)), false});
      start = i;
    }
  }
  // Whatever remains after the loop keeps the current kind, so an unclosed link ends the list as a
  // link segment.
  if (start < text.size()) segments.push_back({std::wstring(text.substr(start)), in_link});
  return segments;
}

// static
std::vector<PlacedRun> LinkMarkup::Wrap(const std::vector<MarkupSegment>& segments, const Measure& measure,
                                        int max_width) {
  std::vector<PlacedRun> runs;
  PlacedRun pending;
  int line = 0;
  int line_x = 0;
  // Stamps the pending run with the current line and x, advances x by the run's width, and starts
  // a fresh pending run.
  const auto emit = [&] {
    pending.line = line;
    pending.x = line_x;
    line_x += pending.width;
    runs.push_back(pending);
    pending = PlacedRun();
  };
  for (const MarkupSegment& segment : segments) {
    const int width = measure(segment.text);
    // A link segment never counts as break-only, even when its words are punctuation.
    bool only_breaks = !segment.is_link;
    for (wchar_t c : segment.text) only_breaks = only_breaks && IsBreakOrPunctuation(c);
    if (only_breaks) {
      // Spaces and punctuation stay with what they follow, whatever the width.
      emit();
      pending = {segment.text, false, line, width, 0};
      continue;
    }
    // A new line starts after a run that holds a line feed, or when the pending run plus this
    // segment would pass max_width, and the pending run is first flushed on the old line. E.g.
    // with max_width 100, line_x 40, a pending width of 30 and a segment of 40, the total is 110 >
    // 100, so the segment moves down.
    if (pending.text.find(L'\n') != std::wstring::npos || line_x + pending.width + width > max_width) {
      emit();
      ++line;
      line_x = 0;
    }
    if (pending.text.empty()) {
      pending = {segment.text, segment.is_link, line, width, 0};
    } else if (pending.is_link == segment.is_link) {
      pending.text += segment.text;
      pending.width += width;
    } else {
      emit();
      pending = {segment.text, segment.is_link, line, width, 0};
    }
  }
  if (!pending.text.empty()) emit();
  return runs;
}

// static
std::wstring LinkMarkup::PlainText(std::wstring_view text) {
  std::wstring plain;
  for (const MarkupSegment& segment : Split(text)) plain += segment.text;
  return plain;
}

// static
int LinkMarkup::LineCount(const std::vector<PlacedRun>& runs) {
  int lines = 0;
  // Gives the highest line index plus one, or 0 when there are no runs.
  for (const PlacedRun& run : runs) lines = run.line + 1 > lines ? run.line + 1 : lines;
  return lines;
}

// static
std::vector<int> LinkMarkup::LineOffsets(const std::vector<PlacedRun>& runs, int max_width, bool centre) {
  std::vector<int> used(LineCount(runs), 0);
  for (const PlacedRun& run : runs) used[run.line] += run.width;
  std::vector<int> offsets(used.size(), 0);
  if (centre) {
    // Halving rounds toward zero, e.g. max_width 200 with 151 used gives 24; a line wider than
    // max_width gets a negative offset.
    for (size_t line = 0; line < used.size(); ++line) offsets[line] = (max_width - used[line]) / 2;
  }
  return offsets;
}

}  // namespace lite_installer
