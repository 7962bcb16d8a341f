/*
 * Tests the cabinet reader on fixture archives: correct extraction, refusal of every truncated
 * prefix, refusal of targeted damage made by patching single header fields, and agreement with an
 * external extractor. Small helpers read and write little-endian fields and locate file entries
 * and data blocks in the fixture layout, so that each damage case can change one field and nothing
 * else.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/cab_fixtures.h"
#include "lite_installer/config/cab_extractor.h"

namespace lite_installer {
namespace {

bool Read(const std::string& cabinet, CabFiles* files, const std::string& wanted_name = "") {
  return ReadCabinet(reinterpret_cast<const uint8_t*>(cabinet.data()), cabinet.size(), files, wanted_name);
}

uint32_t GetU32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // Bytes are folded from index 3 down to 0, so the value is little-endian: bytes 01 02 03 04 give
  // 0x04030201. at() throws instead of reading past the end.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}

void PutU16(std::string* bytes, size_t offset, uint16_t value) {
  // The low byte goes first, the same order GetU32 reads.
  bytes->at(offset) = static_cast<char>(value & 0xFF);
  bytes->at(offset + 1) = static_cast<char>(value >> 8);
}

void PutU32(std::string* bytes, size_t offset, uint32_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Offsets in the fixtures made by gcab: no reserved areas, one folder right after the header.
constexpr size_t kFlagsOffset = 30;
// The folder entry starts with the 32-bit offset of its first data block, followed by a 16-bit
// block count at +4 and the compression type at +6, the fields the damage cases patch.
constexpr size_t kFolderOffset = 36;

size_t FileEntryOffset(const std::string& cabinet, const std::string& name) {
  const size_t name_offset = cabinet.find(name + '\0', kFolderOffset);
  EXPECT_NE(name_offset, std::string::npos) << name;
  // A file entry has 16 bytes of fields before its zero-terminated name, so the entry begins 16
  // bytes before the name. The damage cases patch its first 32-bit field and its 16-bit folder
  // index at +8.
  return name_offset - 16;
}

size_t BlockOffset(const std::string& cabinet, int index) {
  size_t offset = GetU32(cabinet, kFolderOffset);
  // A block has an 8-byte header: the checksum at +0, then a word at +4 with the compressed size
  // in its low 16 bits and the uncompressed size in its high 16 bits. The next block starts 8 plus
  // the compressed size later, so a compressed size of 100 puts it 108 bytes on.
  for (int i = 0; i < index; ++i) offset += 8 + (GetU32(cabinet, offset + 4) & 0xFFFF);
  return offset;
}

TEST(ReadCabinet, ExtractsFixtures) {
  for (const test::CabCase& c : test::CabExtractionCases()) {
    // Seeded with a stale entry, so the comparisons prove that the reader clears its output before
    // filling it.
    CabFiles files = {{"left over", "from an earlier call"}};
    EXPECT_EQ(Read(c.cabinet, &files, c.wanted_name), c.succeeds) << c.label;
    EXPECT_TRUE(test::MatchesCase(c, files))
        << c.label << ": " << ::testing::PrintToString(test::ContentDigests(files));
    // The host's extraction is this reader.
    CabFiles extracted;
    EXPECT_EQ(
        ExtractFromCab(reinterpret_cast<const uint8_t*>(c.cabinet.data()), c.cabinet.size(), &extracted, c.wanted_name),
        c.succeeds)
        << c.label;
    EXPECT_EQ(extracted, files) << c.label;
  }
  CabFiles files = {{"left over", ""}};
  // Null data of zero length fails and still leaves the output empty.
  EXPECT_FALSE(ReadCabinet(nullptr, 0, &files, ""));
  EXPECT_TRUE(files.empty());
}

// Every prefix of a cabinet, also with its stated size made to match, is refused without reading
// beyond it (the sanitizers watch).
TEST(ReadCabinet, RefusesEveryPrefix) {
  for (const char* fixture : {"history.cab", "duplicate.cab", "stored.cab"}) {
    const std::string cabinet = test::CabFixture(fixture);
    ASSERT_FALSE(cabinet.empty());
    // Every length up to 300 is tried, which covers all header cuts, and beyond that steps of 97
    // keep the run short on larger fixtures.
    for (size_t length = 0; length < cabinet.size(); length += (length < 300 ? 1 : 97)) {
      std::string prefix = cabinet.substr(0, length);
      CabFiles files;
      EXPECT_FALSE(Read(prefix, &files)) << fixture << " cut to " << length;
      if (length >= 12) {
        // Offset 8 holds the cabinet's stated total size. Patching it to the cut length means a
        // refusal cannot come only from a size mismatch.
        PutU32(&prefix, 8, static_cast<uint32_t>(length));
        EXPECT_FALSE(Read(prefix, &files)) << fixture << " cut to " << length << ", size patched";
      }
    }
  }
}

TEST(ReadCabinet, RefusesDamagedStructures) {
  const std::string package = test::CabFixture("package.cab");
  const std::string stored = test::CabFixture("stored.cab");
  const size_t grida = FileEntryOffset(package, "resources\\grida");
  // Drops a block's checksum, so that what the case changed is what gets judged.
  auto unsum = [](std::string* cabinet, int block) {
    const size_t offset = BlockOffset(*cabinet, block);
    PutU32(cabinet, offset, 0);
    return offset;
  };
  // Changes a block's stated sizes by the given amounts.
  auto resize = [&](std::string* cabinet, int block, int size_change, int uncompressed_change) {
    const size_t offset = unsum(cabinet, block);
    const uint32_t sizes = GetU32(*cabinet, offset + 4);
    PutU16(cabinet, offset + 4, static_cast<uint16_t>((sizes & 0xFFFF) + size_change));
    PutU16(cabinet, offset + 6, static_cast<uint16_t>((sizes >> 16) + uncompressed_change));
  };
  struct Case {
    const char* label;
    const std::string& fixture;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"unknown version", package, [](std::string* c) { (*c)[24] = 4; }},
      {"names a previous cabinet", package, [](std::string* c) { PutU16(c, kFlagsOffset, 1); }},
      {"names a next cabinet", package, [](std::string* c) { PutU16(c, kFlagsOffset, 2); }},
      {"file continued from the previous cabinet", package, [&](std::string* c) { PutU16(c, grida + 8, 0xFFFD); }},
      {"file continued in the next cabinet", package, [&](std::string* c) { PutU16(c, grida + 8, 0xFFFE); }},
      {"file continued both ways", package, [&](std::string* c) { PutU16(c, grida + 8, 0xFFFF); }},
      {"file in a folder that does not exist", package, [&](std::string* c) { PutU16(c, grida + 8, 1); }},
      {"file reaching beyond its folder", package, [&](std::string* c) { PutU32(c, grida, 0xFFFFFF00); }},
      {"name longer than 255 bytes", package,
       [](std::string* c) {
         // The 32-bit field at 16 gives the first file entry, whose name starts 16 bytes later.
         // The 300 'x' bytes leave no terminator within 255 bytes.
         const size_t first_name = GetU32(*c, 16) + 16;
         std::fill(c->begin() + first_name, c->begin() + first_name + 300, 'x');
       }},
      {"files table beyond the end", package, [](std::string* c) { PutU32(c, 16, 0x7FFFFFFF); }},
      {"Quantum folder", package, [](std::string* c) { PutU16(c, kFolderOffset + 6, 2); }},
      {"LZX folder", package, [](std::string* c) { PutU16(c, kFolderOffset + 6, 0x1503); }},
      {"data beyond the end", package, [](std::string* c) { PutU32(c, kFolderOffset, 0xFFFFFFF0); }},
      {"too few blocks", package, [](std::string* c) { PutU16(c, kFolderOffset + 4, 3); }},
      {"MSZIP block without its signature", package, [&](std::string* c) { (*c)[unsum(c, 1) + 9] = 'X'; }},
      {"MSZIP block inflating to more than it states", package, [&](std::string* c) { resize(c, 0, 0, -1); }},
      {"MSZIP block inflating to less than it states", package, [&](std::string* c) { resize(c, 3, 0, 1); }},
      {"MSZIP block cut short", package, [&](std::string* c) { resize(c, 3, -1, 0); }},
      {"block over 32 KiB", stored, [&](std::string* c) { resize(c, 0, 1, 1); }},
      {"block of nothing, as if it went on elsewhere", stored, [&](std::string* c) { PutU16(c, unsum(c, 1) + 6, 0); }},
      {"stored block of another size", stored, [&](std::string* c) { resize(c, 1, -1, 0); }},
      {"checksum of a changed byte", stored, [](std::string* c) { (*c)[BlockOffset(*c, 1) + 100] ^= 1; }},
  };
  // The helpers alone break nothing: a block without its checksum still reads.
  std::string control = package;
  // The package fixture has four blocks, numbered 0 to 3.
  for (int block = 0; block < 4; ++block) unsum(&control, block);
  CabFiles control_files;
  ASSERT_TRUE(Read(control, &control_files));
  ASSERT_EQ(control_files.size(), 3u);

  for (const Case& c : cases) {
    // The case holds a reference to a shared fixture, so each damage is applied to a fresh copy
    // and cannot leak into later cases.
    std::string cabinet = c.fixture;
    c.damage(&cabinet);
    CabFiles files;
    EXPECT_FALSE(Read(cabinet, &files)) << c.label;
  }
}

// cabextract (libmspack) is the independent reading: it must agree on success and on every byte.
TEST(ReadCabinet, AgreesWithCabextract) {
  if (std::system("cabextract --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "cabextract is not installed (Debian package cabextract); the cross-check did not run";
  }
  namespace fs = std::filesystem;
  // The process id in the directory name keeps concurrent runs apart.
  const fs::path root = fs::temp_directory_path() / ("cab_reader_test_" + std::to_string(::getpid()));
  for (const std::string& name : test::CabFixtureNames()) {
    const std::string cabinet = test::CabFixture(name.c_str());
    const fs::path directory = root / name;
    fs::create_directories(directory);
    const fs::path archive = root / (name + ".in");
    std::ofstream(archive, std::ios::binary) << cabinet;
    const std::string command = "cabextract -q -d '" + directory.string() + "' '" + archive.string() + "' 2>/dev/null";
    const bool cabextract_succeeded = std::system(command.c_str()) == 0;

    CabFiles files;
    EXPECT_EQ(Read(cabinet, &files), cabextract_succeeded) << name;
    // When extraction fails, only agreement on the failure is checked.
    if (!cabextract_succeeded) continue;
    CabFiles extracted;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
      if (!entry.is_regular_file()) continue;
      std::string stored_name = fs::relative(entry.path(), directory).generic_string();
      // Relative paths come back with "/" separators, which are turned into the backslashes stored
      // in the cabinet, so "resources/grida" becomes "resources\grida".
      std::replace(stored_name.begin(), stored_name.end(), '/', '\\');
      std::ifstream in(entry.path(), std::ios::binary);
      extracted[stored_name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty result would make the equality below pass without comparing anything.
    EXPECT_FALSE(extracted.empty()) << name;
    EXPECT_EQ(files, extracted) << name;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace lite_installer
