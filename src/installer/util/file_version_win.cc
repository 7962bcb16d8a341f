/*
 * Reads a file's fixed version information: the product version, packed into one 64-bit number,
 * and the file date. GetFileTimes reads the file system's timestamps instead. ReadFixedFileInfo
 * does the shared work: it sizes the version resource, loads it into a local buffer, copies out
 * the root block and checks its signature.
 */
#include "installer/util/file_version_win.h"

#include <vector>

#include "base/log_statement.h"
#include "installer/util/dotted_version.h"

namespace installer {

namespace {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

bool ReadFixedFileInfo(const std::wstring& path, VS_FIXEDFILEINFO* info) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Zero means the file has no version resource or cannot be read.
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  void* fixed = nullptr;
  UINT fixed_size = 0;
  // The root query "\\" returns the fixed block, and the size check keeps the copy below from
  // reading past a short block.
  if (!::VerQueryValueW(block.data(), L"\\", &fixed, &fixed_size) || !fixed || fixed_size < sizeof(*info)) {
    return false;
  }
  *info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  return info->dwSignature == kFixedFileInfoSignature;
}

uint64_t Join(DWORD most_significant, DWORD least_significant) {
  // Example: MS 0x00190002 and LS 0x000503BC join to 0x00190002000503BC, which is 25.2.5.956.
  return (static_cast<uint64_t>(most_significant) << 32) | least_significant;
}

}  // namespace

bool GetFileVersion(const std::wstring& path, uint64_t* version) {
  VS_FIXEDFILEINFO info;
  if (!ReadFixedFileInfo(path, &info)) return false;
  // The halves are logged as two raw 32-bit numbers, not as four dotted parts.
  LOG(INFO) << "File: " << path << " Version: " << static_cast<uint32_t>(info.dwProductVersionMS) << "."
            << static_cast<uint32_t>(info.dwProductVersionLS);
  *version = Join(info.dwProductVersionMS, info.dwProductVersionLS);
  return true;
}

std::wstring GetFileVersionString(const std::wstring& path) {
  uint64_t version = 0;
  if (!GetFileVersion(path, &version)) version = 0;
  return FormatDottedVersion(version);
}

bool GetVersionInfoFileDate(const std::wstring& path, uint64_t* date) {
  VS_FIXEDFILEINFO info;
  if (!ReadFixedFileInfo(path, &info)) return false;
  *date = Join(info.dwFileDateMS, info.dwFileDateLS);
  return true;
}

bool GetFileTimes(const std::wstring& path, FILETIME* creation, FILETIME* access, FILETIME* write) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // Each time is copied only to the outputs that are not null.
  if (creation) *creation = data.ftCreationTime;
  if (access) *access = data.ftLastAccessTime;
  if (write) *write = data.ftLastWriteTime;
  return true;
}

}  // namespace installer
