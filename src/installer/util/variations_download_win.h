// Fetches an experiment seed (the variations seed or the ABT configuration) with its metadata
// headers and stores it as the JSON file the browser's setup reads.
#ifndef INSTALLER_UTIL_VARIATIONS_DOWNLOAD_WIN_H_
#define INSTALLER_UTIL_VARIATIONS_DOWNLOAD_WIN_H_

#include <windows.h>

#include <string>

#include "installer/util/variations_seed.h"

namespace installer {

// Downloads |url| into memory (stopped between blocks by |stop_event|, which may be null) and saves
// it at |path|. A failed download or a response without a signature writes nothing, so a file
// already at |path| stays as it was. Failures are logged; true when the file was written.
bool DownloadAndSaveVariations(const std::string& url, const std::wstring& path, HANDLE stop_event);

// Writes the seed file for |seed| at |path|, replacing a file there. A write that fails half-way
// leaves no file behind.
bool SaveVariations(const std::wstring& path, const VariationsSeed& seed);

}  // namespace installer

#endif  // INSTALLER_UTIL_VARIATIONS_DOWNLOAD_WIN_H_
