/*
 * Downloads an experiment seed into memory, collects its signature and metadata headers, and
 * writes them as one JSON file. DownloadAndSaveVariations calls SaveVariations only after it has
 * the body and a non-empty signature. SaveVariations serializes the seed and replaces the file at
 * the path, deleting it again if the write comes up short.
 */
#include "installer/util/variations_download_win.h"

#include <limits>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "installer/util/downloader_win.h"

namespace installer {

bool DownloadAndSaveVariations(const std::string& url, const std::wstring& path, HANDLE stop_event) {
  Downloader downloader;
  VariationsSeed seed;
  if (!downloader.DownloadToString(url, stop_event, &seed.body)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to download variations seed: " << downloader.error();
    return false;
  }
  seed.signature = downloader.GetResponseHeader(kSeedSignatureHeader);
  // An absent header and an empty one are both rejected here, before anything touches the file.
  if (seed.signature.empty()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to get variations seed signature";
    return false;
  }
  seed.last_modified = downloader.GetResponseHeader(kSeedLastModifiedHeader);
  seed.country = downloader.GetResponseHeader(kSeedCountryHeader);
  if (!SaveVariations(path, seed)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to save variations in " << path;
    return false;
  }
  LOG(INFO) << "Variations are saved in " << path;
  return true;
}

bool SaveVariations(const std::wstring& path, const VariationsSeed& seed) {
  const std::string text = SerializeVariationsSeed(seed);
  bool written = false;
  DWORD error = ERROR_SUCCESS;
  // WriteFile takes a DWORD length, so text too long for one call fails with
  // ERROR_ARITHMETIC_OVERFLOW instead of being cut short by the cast.
  if (text.size() <= std::numeric_limits<DWORD>::max()) {
    base::ScopedHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) {
      DWORD count = 0;
      written = ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &count, nullptr) &&
                count == text.size();
      // Read now, because closing and deleting the file below can overwrite the thread's last
      // error.
      error = ::GetLastError();
      // The handle is closed first: the file was opened with no sharing, so it cannot be deleted
      // while this handle is open.
      file.Reset(nullptr);
      // The browser must never read a seed file that was cut short.
      if (!written) ::DeleteFileW(path.c_str());
    } else {
      error = ::GetLastError();
    }
  } else {
    error = ERROR_ARITHMETIC_OVERFLOW;
  }
  // Restoring the error lets DownloadAndSaveVariations log the save's own error code.
  if (!written) {
    LOG_ERROR_WITH_CODE(error) << "Failed to save downloaded variations update to " << path;
    ::SetLastError(error);
  }
  return written;
}

}  // namespace installer
