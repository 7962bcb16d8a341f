/*
 * Builds the Crashpad info user stream for a minidump and later patches it inside the written dump
 * file. BuildCrashpadInfoStream lays out a fixed head: version, two GUIDs, dictionary size and
 * position, and an empty module list. Then come the annotation count, one key/value position pair
 * per annotation, and the strings, with positions relative to the stream or to the string area.
 * Once the dump writer has placed the stream, FixUpCrashpadInfoStream finds it through the
 * minidump directory and turns those positions into absolute file positions. Both functions must
 * agree on the layout constants and on the annotation count.
 */
#include "crash/crashpad_info_stream.h"

#include <vector>

#include "base/hex.h"

namespace upload_file_minicrashpad {

namespace {

constexpr uint32_t kStreamVersion = 1;
constexpr uint32_t kMinidumpSignature = 0x504D444D;  // "MDMP"
constexpr size_t kMinidumpHeaderSize = 32;
constexpr size_t kDirectoryEntrySize = 12;
// Offsets inside the stream.
constexpr size_t kDictionarySizeOffset = 36;
constexpr size_t kDictionaryPositionOffset = 40;
// The 4-byte annotation count sits at 52, so entries start at 56. Each entry is a key position
// followed by a value position, 4 bytes each.
constexpr size_t kEntriesOffset = kCrashpadInfoDictionaryOffset + 4;
constexpr size_t kEntrySize = 8;

void AppendLe16(std::string* out, uint16_t value) {
  *out += static_cast<char>(value & 0xFF);
  *out += static_cast<char>(value >> 8);
}

void AppendLe32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *out += static_cast<char>((value >> shift) & 0xFF);
}

// 16 bytes: the three numeric fields in little-endian order, then data4 as raw bytes.
void AppendGuid(std::string* out, const CrashGuid& guid) {
  AppendLe32(out, guid.data1);
  AppendLe16(out, guid.data2);
  AppendLe16(out, guid.data3);
  out->append(reinterpret_cast<const char*>(guid.data4), sizeof(guid.data4));
}

// The length excludes the terminating NUL, so "ab" takes 4 + 2 + 1 = 7 bytes.
void AppendString(std::string* out, const std::string& text) {
  AppendLe32(out, static_cast<uint32_t>(text.size()));
  *out += text;
  *out += '\0';
}

uint32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

struct StreamLocation {
  uint64_t position = 0;
  uint64_t size = 0;
};

// The first directory entry of the stream's type.
bool FindStream(DumpFileAccess* file, StreamLocation* location) {
  uint8_t header[kMinidumpHeaderSize];
  if (!file->ReadAt(0, header, sizeof(header))) return false;
  if (ReadLe32(header) != kMinidumpSignature) return false;
  // In the minidump header, the stream count is at 8 and the directory position at 12. Each
  // directory entry holds the type, data size and position.
  const uint32_t stream_count = ReadLe32(header + 8);
  const uint64_t directory = ReadLe32(header + 12);
  for (uint32_t i = 0; i < stream_count; ++i) {
    uint8_t entry[kDirectoryEntrySize];
    if (!file->ReadAt(directory + uint64_t{i} * kDirectoryEntrySize, entry, sizeof(entry))) return false;
    if (ReadLe32(entry) == kCrashpadInfoStreamType) {
      location->size = ReadLe32(entry + 4);
      location->position = ReadLe32(entry + 8);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string FormatCrashGuid(const CrashGuid& guid) {
  // The 8 bytes of data4 are split into 2 and 6 bytes for the last two dash-separated groups.
  const std::string_view data4(reinterpret_cast<const char*>(guid.data4), sizeof(guid.data4));
  return base::HexNumberUpper(guid.data1, 8) + "-" + base::HexNumberUpper(guid.data2, 4) + "-" +
         base::HexNumberUpper(guid.data3, 4) + "-" + base::HexEncodeUpper(data4.substr(0, 2)) + "-" +
         base::HexEncodeUpper(data4.substr(2));
}

std::string BuildCrashpadInfoStream(const CrashGuid& report_id, const CrashGuid& client_id,
                                    const Annotations& annotations) {
  // Every position and size is a 32-bit field: a stream they cannot describe is not built.
  const uint64_t entries_size = uint64_t{kEntrySize} * annotations.size();
  uint64_t strings_size = 0;
  // Each annotation takes a length field, the key, a NUL, a length field, the value and a NUL. For
  // example, {"ver", "1.0"} adds 4 + 3 + 1 + 4 + 3 + 1 = 16.
  for (const auto& [key, value] : annotations) strings_size += 4 + key.size() + 1 + 4 + value.size() + 1;
  // The empty string is the result whenever the whole stream would exceed what a 32-bit field can
  // describe.
  if (kEntriesOffset + entries_size + strings_size > UINT32_MAX) return std::string();

  std::string stream;
  stream.reserve(static_cast<size_t>(kEntriesOffset + entries_size + strings_size));
  AppendLe32(&stream, kStreamVersion);
  AppendGuid(&stream, report_id);
  AppendGuid(&stream, client_id);
  // The dictionary size counts the 4-byte count plus 8 bytes per entry, so 3 annotations give 28.
  // FixUpCrashpadInfoStream expects exactly this value.
  AppendLe32(&stream, static_cast<uint32_t>(4 + entries_size));
  AppendLe32(&stream, kCrashpadInfoDictionaryOffset);
  AppendLe32(&stream, 0);  // module list: size
  AppendLe32(&stream, 0);  // module list: position
  AppendLe32(&stream, static_cast<uint32_t>(annotations.size()));
  std::string strings;
  // Each entry records where the key's length field starts in the string area, then where the
  // value's does. For a first annotation ("prod", "x"), the key is at 0 and the value at 4 + 4 + 1
  // = 9. Map order sorts both entries and strings by key.
  for (const auto& [key, value] : annotations) {
    AppendLe32(&stream, static_cast<uint32_t>(strings.size()));
    AppendString(&strings, key);
    AppendLe32(&stream, static_cast<uint32_t>(strings.size()));
    AppendString(&strings, value);
  }
  // The string area follows the entries directly, at kEntriesOffset + entries_size within the
  // stream.
  return stream + strings;
}

bool FixUpCrashpadInfoStream(DumpFileAccess* file, uint32_t annotation_count) {
  StreamLocation stream;
  if (!FindStream(file, &stream)) return false;

  // The layout is recomputed from the count alone, so the count must be the one
  // BuildCrashpadInfoStream was given.
  const uint64_t entries_size = uint64_t{kEntrySize} * annotation_count;
  const uint64_t strings_offset = kEntriesOffset + entries_size;
  // Whatever the directory's size gives beyond the head and entries is taken as the string area.
  if (stream.size < strings_offset) return false;
  const uint64_t strings_size = stream.size - strings_offset;

  // Everything is read and checked before the first write, so a dump that does not match is left
  // as it was.
  uint8_t head[kEntriesOffset];
  if (!file->ReadAt(stream.position, head, sizeof(head))) return false;
  // A dictionary position that was already rewritten differs from 52 whenever the stream lies past
  // the file's start, so a repeated fix-up stops here.
  if (ReadLe32(head + kDictionaryPositionOffset) != kCrashpadInfoDictionaryOffset) return false;
  if (ReadLe32(head + kDictionarySizeOffset) != 4 + entries_size) return false;
  if (ReadLe32(head + kCrashpadInfoDictionaryOffset) != annotation_count) return false;

  const uint64_t dictionary_position = stream.position + kCrashpadInfoDictionaryOffset;
  const uint64_t strings_position = stream.position + strings_offset;
  if (dictionary_position > UINT32_MAX || strings_position > UINT32_MAX) return false;

  // Key and value positions sit in one block and get the same treatment, 4 bytes at a time.
  std::vector<uint8_t> entries(static_cast<size_t>(entries_size));
  if (!entries.empty() && !file->ReadAt(stream.position + kEntriesOffset, entries.data(), entries.size())) {
    return false;
  }
  for (size_t offset = 0; offset < entries.size(); offset += 4) {
    const uint64_t relative = ReadLe32(&entries[offset]);
    // A string's length field must lie inside the string area.
    if (relative + 4 > strings_size) return false;
    const uint64_t absolute = strings_position + relative;
    if (absolute > UINT32_MAX) return false;
    WriteLe32(&entries[offset], static_cast<uint32_t>(absolute));
  }

  uint8_t dictionary[4];
  WriteLe32(dictionary, static_cast<uint32_t>(dictionary_position));
  // Only the dictionary position and the entries are rewritten; the rest of the head and the
  // strings stay as built.
  if (!file->WriteAt(stream.position + kDictionaryPositionOffset, dictionary, sizeof(dictionary))) return false;
  // With no annotations, nothing follows the count, so only the dictionary position is written.
  return entries.empty() || file->WriteAt(stream.position + kEntriesOffset, entries.data(), entries.size());
}

}  // namespace upload_file_minicrashpad
