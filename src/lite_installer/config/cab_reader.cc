// A cabinet reader for uncompressed and MSZIP folders. The archive comes from our own resources, but
// it is still read as untrusted bytes: every offset and length is checked against the archive before
// it is used, and what the archive may make us inflate is capped.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "lite_installer/config/cab_extractor.h"

namespace lite_installer {

namespace {

constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};
constexpr size_t kHeaderSize = 36;
constexpr uint8_t kVersionMajor = 1;
constexpr uint8_t kVersionMinor = 3;

constexpr uint16_t kFlagPreviousCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;
constexpr uint16_t kMaxHeaderReserve = 60000;

// Folder indexes of files that are continued from or into a neighbouring cabinet.
constexpr uint16_t kFirstContinuedFolderIndex = 0xFFFD;

constexpr uint16_t kCompressionMask = 0x000F;
constexpr uint16_t kCompressionNone = 0;
constexpr uint16_t kCompressionMszip = 1;

constexpr size_t kDataBlockHeaderSize = 8;
constexpr size_t kMaxNameSize = 256;  // terminator included

// A data block holds at most 32 KiB of the folder; MSZIP adds its "CK" and at most a few bytes of
// deflate framing.
constexpr size_t kMaxBlockSize = 32768;
constexpr size_t kMaxMszipBlockSize = kMaxBlockSize + 12;
constexpr size_t kMszipHistorySize = 32768;

// All folders of one extraction together never inflate beyond this.
constexpr uint64_t kMaxTotalUncompressed = 256u * 1024 * 1024;

// Little-endian reads at a cursor; each fails instead of reading past the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t offset() const { return offset_; }

  bool Seek(size_t offset) {
    if (offset > size_) return false;
    offset_ = offset;
    return true;
  }
  bool Skip(size_t count) { return count <= size_ - offset_ && Seek(offset_ + count); }

  bool ReadBytes(size_t count, const uint8_t** bytes) {
    if (count > size_ - offset_) return false;
    *bytes = data_ + offset_;
    offset_ += count;
    return true;
  }
  bool ReadU8(uint8_t* value) {
    const uint8_t* bytes = nullptr;
    if (!ReadBytes(1, &bytes)) return false;
    *value = bytes[0];
    return true;
  }
  bool ReadU16(uint16_t* value) {
    const uint8_t* bytes = nullptr;
    if (!ReadBytes(2, &bytes)) return false;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
  }
  bool ReadU32(uint32_t* value) {
    const uint8_t* bytes = nullptr;
    if (!ReadBytes(4, &bytes)) return false;
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
             (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
  }
  // A zero-terminated string of at most |max_size| bytes, terminator included.
  bool ReadString(size_t max_size, std::string* text) {
    const size_t available = std::min(max_size, size_ - offset_);
    const void* end = std::memchr(data_ + offset_, 0, available);
    if (!end) return false;
    const size_t length = static_cast<const uint8_t*>(end) - (data_ + offset_);
    text->assign(reinterpret_cast<const char*>(data_ + offset_), length);
    offset_ += length + 1;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

struct Folder {
  uint32_t first_block_offset = 0;
  uint16_t block_count = 0;
  uint16_t compression = 0;
};

struct FileEntry {
  std::string name;
  uint32_t size = 0;
  uint32_t folder_offset = 0;
  uint16_t folder = 0;
};

struct Cabinet {
  size_t size = 0;  // as the header states it; never beyond the buffer
  uint8_t block_reserve = 0;
  std::vector<Folder> folders;
  std::vector<FileEntry> files;
};

bool ParseCabinet(const uint8_t* source, size_t length, Cabinet* cabinet) {
  if (!source || length < kHeaderSize || std::memcmp(source, kSignature, sizeof(kSignature)) != 0) return false;
  ByteReader header(source, length);
  uint32_t cabinet_size = 0;
  uint32_t files_offset = 0;
  uint8_t version_minor = 0;
  uint8_t version_major = 0;
  uint16_t folder_count = 0;
  uint16_t file_count = 0;
  uint16_t flags = 0;
  if (!header.Skip(8) || !header.ReadU32(&cabinet_size) || !header.Skip(4) || !header.ReadU32(&files_offset) ||
      !header.Skip(4) || !header.ReadU8(&version_minor) || !header.ReadU8(&version_major) ||
      !header.ReadU16(&folder_count) || !header.ReadU16(&file_count) || !header.ReadU16(&flags) || !header.Skip(4)) {
    return false;
  }
  if (cabinet_size < kHeaderSize || cabinet_size > length) return false;  // cut short
  if (version_major != kVersionMajor || version_minor != kVersionMinor) return false;
  if (flags & (kFlagPreviousCabinet | kFlagNextCabinet)) return false;  // one part of a set

  cabinet->size = cabinet_size;
  ByteReader reader(source, cabinet_size);
  if (!reader.Seek(header.offset())) return false;
  uint8_t folder_reserve = 0;
  if (flags & kFlagReservePresent) {
    uint16_t header_reserve = 0;
    if (!reader.ReadU16(&header_reserve) || !reader.ReadU8(&folder_reserve) ||
        !reader.ReadU8(&cabinet->block_reserve) || header_reserve > kMaxHeaderReserve || !reader.Skip(header_reserve)) {
      return false;
    }
  }

  cabinet->folders.resize(folder_count);
  for (Folder& folder : cabinet->folders) {
    if (!reader.ReadU32(&folder.first_block_offset) || !reader.ReadU16(&folder.block_count) ||
        !reader.ReadU16(&folder.compression) || !reader.Skip(folder_reserve)) {
      return false;
    }
    const uint16_t type = folder.compression & kCompressionMask;
    if (type != kCompressionNone && type != kCompressionMszip) return false;
  }

  if (!reader.Seek(files_offset)) return false;
  cabinet->files.resize(file_count);
  for (FileEntry& file : cabinet->files) {
    // Date, time and attributes (6 bytes) don't matter here.
    if (!reader.ReadU32(&file.size) || !reader.ReadU32(&file.folder_offset) || !reader.ReadU16(&file.folder) ||
        !reader.Skip(6) || !reader.ReadString(kMaxNameSize, &file.name)) {
      return false;
    }
    if (file.folder >= kFirstContinuedFolderIndex) return false;  // begins or ends in another cabinet
    if (file.folder >= folder_count) return false;
    if (uint64_t{file.folder_offset} + file.size > kMaxTotalUncompressed) return false;
  }
  return true;
}

// Appends one MSZIP block to |output|. Its deflate stream may refer back into the previous 32 KiB
// of the folder, so those go in as the dictionary.
bool InflateMszipBlock(z_stream* stream, const uint8_t* data, size_t size, size_t uncompressed, std::string* output) {
  if (size < 2 || data[0] != 'C' || data[1] != 'K') return false;
  if (inflateReset(stream) != Z_OK) return false;
  if (!output->empty()) {
    const size_t history = std::min(output->size(), kMszipHistorySize);
    if (inflateSetDictionary(stream, reinterpret_cast<const Bytef*>(output->data() + output->size() - history),
                             static_cast<uInt>(history)) != Z_OK) {
      return false;
    }
  }
  const size_t start = output->size();
  output->resize(start + uncompressed);
  stream->next_in = const_cast<Bytef*>(data + 2);
  stream->avail_in = static_cast<uInt>(size - 2);
  stream->next_out = reinterpret_cast<Bytef*>(&(*output)[start]);
  stream->avail_out = static_cast<uInt>(uncompressed);
  // The block must end its deflate stream exactly when it has produced its stated size.
  return inflate(stream, Z_NO_FLUSH) == Z_STREAM_END && stream->avail_out == 0;
}

// Inflates the data blocks of one folder, in order, until |output| holds at least |needed| bytes.
class FolderDecoder {
 public:
  FolderDecoder(const uint8_t* source, const Cabinet& cabinet, const Folder& folder, uint64_t* budget)
      : source_(source), cabinet_(cabinet), folder_(folder), budget_(budget) {}
  ~FolderDecoder() {
    if (stream_ready_) inflateEnd(&stream_);
  }
  FolderDecoder(const FolderDecoder&) = delete;
  FolderDecoder& operator=(const FolderDecoder&) = delete;

  bool Decode(uint64_t needed, std::string* output) {
    ByteReader reader(source_, cabinet_.size);
    if (!reader.Seek(folder_.first_block_offset)) return false;
    const bool mszip = (folder_.compression & kCompressionMask) == kCompressionMszip;
    if (mszip) {
      stream_ = z_stream();
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return false;
      stream_ready_ = true;
    }
    for (uint16_t block = 0; block < folder_.block_count && output->size() < needed; ++block) {
      const uint8_t* header = nullptr;
      if (!reader.ReadBytes(kDataBlockHeaderSize, &header)) return false;
      const size_t size = header[4] | (header[5] << 8);
      const size_t uncompressed = header[6] | (header[7] << 8);
      const uint8_t* data = nullptr;
      if (!reader.Skip(cabinet_.block_reserve) || !reader.ReadBytes(size, &data)) return false;
      // An empty block would go on in the next cabinet.
      if (uncompressed == 0 || uncompressed > kMaxBlockSize || uncompressed > *budget_) return false;
      *budget_ -= uncompressed;
      if (!ChecksumMatches(header, data, size)) return false;
      if (mszip) {
        if (size > kMaxMszipBlockSize || !InflateMszipBlock(&stream_, data, size, uncompressed, output)) return false;
      } else {
        if (size != uncompressed) return false;
        output->append(reinterpret_cast<const char*>(data), size);
      }
    }
    return output->size() >= needed;
  }

 private:
  // The stored checksum covers the block's data, then its two size fields; 0 means none is stored.
  static bool ChecksumMatches(const uint8_t* header, const uint8_t* data, size_t size) {
    const uint32_t stored = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                            (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
    return stored == 0 || Checksum(header + 4, 4, Checksum(data, size, 0)) == stored;
  }
  static uint32_t Checksum(const uint8_t* data, size_t size, uint32_t seed) {
    uint32_t value = seed;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      value ^= static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
               (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
    }
    // The last one to three bytes count big-end first.
    uint32_t tail = 0;
    for (; i < size; ++i) tail = (tail << 8) | data[i];
    return value ^ tail;
  }

  const uint8_t* source_;
  const Cabinet& cabinet_;
  const Folder& folder_;
  uint64_t* budget_;
  z_stream stream_ = z_stream();
  bool stream_ready_ = false;
};

}  // namespace

bool ReadCabinet(const uint8_t* source, size_t length, CabFiles* result, const std::string& wanted_name) {
  result->clear();
  Cabinet cabinet;
  if (!ParseCabinet(source, length, &cabinet)) return false;

  auto wanted = [&wanted_name](const FileEntry& file) { return wanted_name.empty() || file.name == wanted_name; };
  // How far into each folder the wanted files reach; each folder is inflated once, that far.
  std::vector<uint64_t> needed(cabinet.folders.size(), 0);
  for (const FileEntry& file : cabinet.files) {
    if (!wanted(file)) continue;
    needed[file.folder] = std::max(needed[file.folder], uint64_t{file.folder_offset} + file.size);
  }

  uint64_t budget = kMaxTotalUncompressed;
  std::vector<std::string> contents(cabinet.folders.size());
  std::vector<bool> decoded(cabinet.folders.size(), false);
  for (const FileEntry& file : cabinet.files) {
    if (!wanted(file)) continue;
    std::string& content = contents[file.folder];
    if (!decoded[file.folder]) {
      FolderDecoder decoder(source, cabinet, cabinet.folders[file.folder], &budget);
      if (!decoder.Decode(needed[file.folder], &content)) return false;
      decoded[file.folder] = true;
    }
    (*result)[file.name] = content.substr(file.folder_offset, file.size);
  }
  return true;
}

}  // namespace lite_installer
