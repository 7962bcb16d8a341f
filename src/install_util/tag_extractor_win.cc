/*
 * Provides the path-taking tag readers on Windows by loading the file and handing its bytes to the
 * in-memory parsers. The certificate reader copies the whole file into a string with a chunked
 * read loop and logs any failure. The block reader maps the file read-only and parses the mapping
 * in place. A file the block reader cannot open or map gives an empty view, and so an empty tag,
 * with nothing logged.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "install_util/tag_extractor.h"

namespace install_util {

namespace {

// The whole file in |bytes|. The installer reads its own file, which is small.
bool ReadAllBytesFromFile(const std::wstring& path, std::string* bytes) {
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't open file " << path;
    return false;
  }
  LARGE_INTEGER size = {};
  // A negative size, or one larger than the string can hold, is refused before resize, which could
  // otherwise throw.
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > bytes->max_size()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to get length of " << path;
    return false;
  }
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes->size()) {
    // ReadFile takes a DWORD count, so the file is read in chunks of at most 1 GiB; a 3 GiB file
    // takes three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 30));
    DWORD read = 0;
    // A zero-byte read before the expected size means the file ended early; without this test the
    // loop would never finish.
    if (!::ReadFile(file.Get(), &(*bytes)[done], chunk, &read, nullptr) || read == 0) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to read all bytes of " << path;
      // Partial content is dropped, so callers never parse a truncated file.
      bytes->clear();
      return false;
    }
    done += read;
  }
  return true;
}

// A read-only view of a whole file, unmapped when it goes.
class ScopedFileView {
 public:
  explicit ScopedFileView(const std::wstring& path) {
    base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // An empty file is refused because a zero-length file cannot be mapped, and so is a size
    // larger than the address space.
    if (!file.IsValid() || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        static_cast<unsigned long long>(size.QuadPart) > static_cast<SIZE_T>(-1)) {
      return;
    }
    // Both handles may close when the constructor returns; the mapped view stays usable on its own
    // until it is unmapped.
    base::ScopedHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.IsValid()) return;
    view_ = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    // size_ is set only when mapping succeeded, so after any failure bytes() returns an empty
    // view.
    if (view_) size_ = static_cast<size_t>(size.QuadPart);
  }
  ~ScopedFileView() {
    if (view_) ::UnmapViewOfFile(view_);
  }
  ScopedFileView(const ScopedFileView&) = delete;
  ScopedFileView& operator=(const ScopedFileView&) = delete;

  // With view_ null and size_ 0 this returns an empty view, which the block parser rejects as too
  // short.
  std::string_view bytes() const { return std::string_view(static_cast<const char*>(view_), size_); }

 private:
  void* view_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

std::string ExtractTagFromFakeCertificate(const std::wstring& path) {
  std::string bytes;
  if (!ReadAllBytesFromFile(path, &bytes)) {
    LOG(ERROR) << "Failed to read file " << path;
    return std::string();
  }
  return ExtractTagFromFakeCertificate(bytes, path);
}

std::string ExtractTagFromAppendedBlock(const std::wstring& path) {
  const ScopedFileView view(path);
  return ExtractTagFromAppendedBlock(view.bytes());
}

}  // namespace install_util
