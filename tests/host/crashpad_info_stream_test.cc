/*
 * Tests the building of the annotation stream and its later fix-up inside a minidump.
 * BuildCrashpadInfoStream lays out two GUIDs, a dictionary header and key/value entries whose
 * positions are relative to the stream. FixUpCrashpadInfoStream then finds that stream through the
 * dump header and directory and rewrites those positions into file positions through
 * DumpFileAccess. A map of byte runs implements DumpFileAccess, so tests can see exactly what was
 * written, count or refuse writes, and place a stream near 4 GiB without allocating that much.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "crash/crashpad_info_stream.h"

namespace upload_file_minicrashpad {
namespace {

// Little-endian encoding, lowest byte first, which is how every field in the stream and the dump
// header is laid out.
std::string Le32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Reads from the highest byte down so that each shift makes room for the next lower byte; at()
  // throws on an offset past the image instead of reading beyond it.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}

TEST(CrashpadInfoStream, GuidTextIsUpperCaseWithDashes) {
  struct Case {
    CrashGuid guid;
    const char* text;
  } cases[] = {
      {{}, "00000000-0000-0000-0000-000000000000"},
      {{0x0123abcd, 0x4567, 0x89ef, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}},
       "0123ABCD-4567-89EF-FEDC-BA9876543210"},
      {{1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 5}}, "00000001-0002-0003-0000-000000000005"},
  };
  // The three integer fields print most significant digit first with zero padding kept, and the
  // eight bytes print in array order, giving groups of 8, 4, 4, 4 and 12 digits.
  for (const Case& c : cases) EXPECT_EQ(FormatCrashGuid(c.guid), c.text);
}

const CrashGuid kReportId = {0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
const CrashGuid kClientId = {0xd0c0b0a0, 0xf0e0, 0x1101, {0x21, 0x31, 0x41, 0x51, 0x61, 0x71, 0x81, 0x91}};

TEST(CrashpadInfoStream, LayoutWithRelativePositions) {
  const std::string ids =
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
      "\xa0\xb0\xc0\xd0\xe0\xf0\x01\x11\x21\x31\x41\x51\x61\x71\x81\x91";
  // Keys in byte order; each entry points at its key, then its value, in the string area.
  const std::string two = Le32(1) + ids + Le32(4 + 16) + Le32(52) + Le32(0) + Le32(0) +  //
                          Le32(2) + Le32(0) + Le32(7) + Le32(12) + Le32(18) +            //
                          Le32(2) + "ab" + '\0' + Le32(0) + '\0' + Le32(1) + "k" + '\0' + Le32(2) + "vv" + '\0';
  // The map comes back sorted even though it was given out of order. Each string is a 4-byte
  // length, its bytes and a zero, so "ab" takes 7 bytes and the strings start at 0, 7, 12 and 18.
  // The size field is 4 for the count plus 8 per entry, and the dictionary sits at 52.
  EXPECT_EQ(BuildCrashpadInfoStream(kReportId, kClientId, {{"k", "vv"}, {"ab", ""}}), two);

  // With no annotations the dictionary is only its zero count: size 4, still at relative position
  // 52, and no string area follows.
  const std::string none = Le32(1) + ids + Le32(4) + Le32(52) + Le32(0) + Le32(0) + Le32(0);
  EXPECT_EQ(BuildCrashpadInfoStream(kReportId, kClientId, {}), none);
}

// A dump file made of byte runs at given positions; reads and writes must fall inside one run.
class FakeDumpFile : public DumpFileAccess {
 public:
  // Maps each run's starting file position to its bytes; runs need not touch, and any access that
  // falls in a gap fails.
  std::map<uint64_t, std::string> runs;
  // Write budget: once writes reaches this value WriteAt fails, so a test can stop the fix-up
  // partway through.
  int writes_allowed = INT_MAX;
  // Counts every write that passes the budget check, including writes that then miss every run.
  int writes = 0;

  bool ReadAt(uint64_t position, void* buffer, size_t length) override {
    size_t offset = 0;
    std::string* run = Find(position, length, &offset);
    if (!run) return false;
    std::memcpy(buffer, run->data() + offset, length);
    return true;
  }
  bool WriteAt(uint64_t position, const void* buffer, size_t length) override {
    if (writes == writes_allowed) return false;
    ++writes;
    size_t offset = 0;
    std::string* run = Find(position, length, &offset);
    if (!run) return false;
    std::memcpy(&(*run)[offset], buffer, length);
    return true;
  }

 private:
  // The run that holds all of [position, position + length), and where in it the range starts.
  std::string* Find(uint64_t position, size_t length, size_t* offset) {
    // upper_bound gives the first run starting after position, so only the run before it can hold
    // position; if there is none, position lies before every run.
    auto it = runs.upper_bound(position);
    if (it == runs.begin()) return nullptr;
    --it;
    const uint64_t start = position - it->first;
    // Written as two comparisons so that start + length cannot overflow; a start exactly at the
    // run's end succeeds only for zero length.
    if (start > it->second.size() || length > it->second.size() - start) return nullptr;
    *offset = static_cast<size_t>(start);
    return &it->second;
  }
};

// Minidump stream type numbers for the thread list and module list, used for the streams around
// the annotation stream.
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;

struct SyntheticDump {
  std::string image;
  uint32_t stream_position;
  size_t directory_entry;  // where the stream's directory entry starts
};

// A header, three directory entries and three streams; the annotation stream sits in the middle at
// an odd position.
SyntheticDump MakeDump(const Annotations& annotations, uint32_t stream_position = 79) {
  const std::string stream = BuildCrashpadInfoStream(kReportId, kClientId, annotations);
  const uint32_t directory = 32;
  const uint32_t threads = directory + 3 * 12;  // 68: eleven bytes of thread list
  // The header is 32 bytes: the signature, the stream count of 3 at offset 8, the directory
  // position at offset 12 and 16 filler bytes. Three 12-byte directory entries of type, size and
  // position follow it.
  std::string head = "MDMP" + Le32(0xa793) + Le32(3) + Le32(directory) + std::string(16, '\x5a');
  head += Le32(kThreadListStream) + Le32(11) + Le32(threads);
  head += Le32(kCrashpadInfoStreamType) + Le32(static_cast<uint32_t>(stream.size())) + Le32(stream_position);
  // The module list starts right after the annotation stream, which is why the stream is built
  // first to learn its size. The image itself ends at the default 79, where the 11 thread-list
  // bytes stop.
  head += Le32(kModuleListStream) + Le32(4) + Le32(stream_position + static_cast<uint32_t>(stream.size()));
  head += std::string(11, '\x77');
  // 44 is the start of the second directory entry, the annotation stream's, which the failure
  // cases corrupt by offset from here.
  return {head, stream_position, 32 + 12};
}

FakeDumpFile OneRun(const std::string& image) {
  FakeDumpFile file;
  file.runs[0] = image;
  return file;
}

std::string ImageWithStream(const SyntheticDump& dump, const Annotations& annotations) {
  return dump.image + BuildCrashpadInfoStream(kReportId, kClientId, annotations) + "\x44\x44\x44\x44";
}

// The string a fixed-up position points at: its length, bytes and terminating zero.
std::string StringAt(const std::string& image, uint32_t position) {
  // Checks the terminating zero, then returns the length-counted bytes; at() makes a position
  // outside the image throw rather than read past it.
  const uint32_t length = ReadLe32(image, position);
  EXPECT_EQ(image.at(position + 4 + length), '\0');
  return image.substr(position + 4, length);
}

TEST(CrashpadInfoStream, FixUpMakesEveryPositionAFilePosition) {
  const Annotations cases[] = {
      {{"ab", "c"}, {"key", "value"}, {"uid", "00000000-0000-0000-0000-000000000000"}},
      {{"only", ""}},
      {},
  };
  for (const Annotations& annotations : cases) {
    SCOPED_TRACE(annotations.size());
    const SyntheticDump dump = MakeDump(annotations);
    const std::string before = ImageWithStream(dump, annotations);
    FakeDumpFile file = OneRun(before);
    // The count given must equal the stream's own count field, as the mismatch cases in the next
    // test show.
    ASSERT_TRUE(FixUpCrashpadInfoStream(&file, static_cast<uint32_t>(annotations.size())));
    const std::string& after = file.runs[0];
    const uint32_t s = dump.stream_position;

    ASSERT_EQ(after.size(), before.size());
    // Offset 36 holds the dictionary size and offset 40 its position, after the 4-byte first field
    // and the two 16-byte GUIDs; the fix-up turns the relative 52 into s + 52.
    const uint32_t dictionary = ReadLe32(after, s + 40);
    EXPECT_EQ(dictionary, s + 52);
    EXPECT_EQ(ReadLe32(after, dictionary), annotations.size());
    size_t entry = dictionary + 4;
    for (const auto& [key, value] : annotations) {
      // Each entry's rewritten key and value positions must now lead straight to the
      // length-counted string in the file.
      EXPECT_EQ(StringAt(after, ReadLe32(after, entry)), key);
      EXPECT_EQ(StringAt(after, ReadLe32(after, entry + 4)), value);
      entry += 8;
    }
    // Nothing else changed.
    std::string masked = after;
    // Putting back the dictionary position and the 8 bytes per entry that follow the count at s +
    // 52 must restore the original image, so nothing else was written.
    masked.replace(s + 40, 4, before, s + 40, 4);
    masked.replace(s + 56, 8 * annotations.size(), before, s + 56, 8 * annotations.size());
    EXPECT_EQ(masked, before);
  }
}

TEST(CrashpadInfoStream, FixUpLeavesADumpThatDoesNotMatchAsItWas) {
  const Annotations annotations = {{"ab", "c"}, {"key", "value"}};
  const SyntheticDump dump = MakeDump(annotations);
  const std::string good = ImageWithStream(dump, annotations);
  const uint32_t s = dump.stream_position;
  const size_t entry = dump.directory_entry;
  struct Case {
    const char* what;
    std::string image;
    uint32_t count;
  } cases[] = {
      {"not a minidump", std::string(good).replace(0, 4, "MDMX"), 2},
      {"no such stream", std::string(good).replace(entry, 4, Le32(5)), 2},
      {"more annotations expected", good, 3},
      {"fewer annotations expected", good, 1},
      {"stream smaller than its entries", std::string(good).replace(entry + 4, 4, Le32(56 + 16 - 1)), 2},
      {"dictionary not where it is written", std::string(good).replace(s + 40, 4, Le32(53)), 2},
      {"dictionary size off", std::string(good).replace(s + 36, 4, Le32(4 + 24)), 2},
      {"count field off", std::string(good).replace(s + 52, 4, Le32(3)), 2},
      {"string position outside the stream", std::string(good).replace(s + 60, 4, Le32(1000)), 2},
      {"directory beyond the end", std::string(good).replace(12, 4, Le32(0x10000)), 2},
      {"count of streams beyond the directory", std::string(good).replace(entry, 4, Le32(5)).replace(8, 4, Le32(~0u)),
       2},
      {"cut in the directory", good.substr(0, entry + 8), 2},
      {"cut in the stream's head", good.substr(0, s + 30), 2},
      {"cut in the entries", good.substr(0, s + 60), 2},
  };
  // Every rejected dump must receive no write and stay byte for byte as it was. For example, a
  // stream size of 71 is one short of the 56 + 2 * 8 bytes two entries need, a dictionary size of
  // 28 describes three entries, and a count field of 3 disagrees with the 2 expected.
  for (const Case& c : cases) {
    FakeDumpFile file = OneRun(c.image);
    EXPECT_FALSE(FixUpCrashpadInfoStream(&file, c.count)) << c.what;
    EXPECT_EQ(file.writes, 0) << c.what;
    EXPECT_EQ(file.runs[0], c.image) << c.what;
  }

  // A dump fixed once no longer reads as written.
  FakeDumpFile file = OneRun(good);
  // After one fix-up the dictionary position is no longer the relative 52, so a second call is
  // refused like the "dictionary not where it is written" case, and positions are never shifted
  // twice.
  ASSERT_TRUE(FixUpCrashpadInfoStream(&file, 2));
  const std::string fixed = file.runs[0];
  EXPECT_FALSE(FixUpCrashpadInfoStream(&file, 2));
  EXPECT_EQ(file.runs[0], fixed);
}

TEST(CrashpadInfoStream, FixUpFailsOnAShortWrite) {
  const Annotations annotations = {{"ab", "c"}};
  const SyntheticDump dump = MakeDump(annotations);
  // With no write allowed, or with only one, the fix-up cannot complete all its writes and must
  // report failure.
  for (const int writes_allowed : {0, 1}) {
    FakeDumpFile file = OneRun(ImageWithStream(dump, annotations));
    file.writes_allowed = writes_allowed;
    EXPECT_FALSE(FixUpCrashpadInfoStream(&file, 1)) << writes_allowed;
  }
}

TEST(CrashpadInfoStream, FixUpRefusesPositionsBeyond32Bits) {
  const Annotations two = {{"ab", "c"}, {"key", "value"}};
  // The strings begin after the 56 bytes through the count plus 8 bytes per entry: 72 for two
  // entries.
  const uint32_t strings_offset = 56 + 2 * 8;
  struct Case {
    Annotations annotations;
    uint32_t stream_position;
    bool fits;
  } cases[] = {
      {two, 0x10000, true},
      {two, UINT32_MAX - strings_offset - 1000, true},
      // The strings start below 4 GiB, the first value string does not.
      {two, UINT32_MAX - strings_offset - 3, false},
      {{}, UINT32_MAX - 100, true},
      // Not even the dictionary fits.
      {{}, UINT32_MAX - 40, false},
  };
  for (const Case& c : cases) {
    const SyntheticDump dump = MakeDump(c.annotations, c.stream_position);
    FakeDumpFile file;
    file.runs[0] = dump.image;
    const std::string stream = BuildCrashpadInfoStream(kReportId, kClientId, c.annotations);
    // The stream is its own run at its own position, so a position near 4 GiB needs no image that
    // large; the directory entry in run 0 points there.
    file.runs[c.stream_position] = stream;
    const auto count = static_cast<uint32_t>(c.annotations.size());
    // At UINT32_MAX - 75 the strings start at UINT32_MAX - 3, but "ab" takes 7 bytes, so the value
    // "c" would start at UINT32_MAX + 4. With no entries, UINT32_MAX - 40 puts even the dictionary
    // at UINT32_MAX + 12.
    EXPECT_EQ(FixUpCrashpadInfoStream(&file, count), c.fits) << c.stream_position;
    if (!c.fits) {
      // A refused fix-up leaves the stream's bytes untouched.
      EXPECT_EQ(file.runs[c.stream_position], stream) << c.stream_position;
    }
  }
}

}  // namespace
}  // namespace upload_file_minicrashpad
