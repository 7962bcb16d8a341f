// Extraction of files from a cabinet archive (Microsoft CAB) held in memory: the brand and partner
// packages are cabinets in the installer's resources. Nothing is written to disk.
#ifndef LITE_INSTALLER_CONFIG_CAB_EXTRACTOR_H_
#define LITE_INSTALLER_CONFIG_CAB_EXTRACTOR_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace lite_installer {

// Name as stored in the archive (for example "resources\configs\all_zip") -> complete content.
using CabFiles = std::map<std::string, std::string>;

// Clears |result| and extracts |wanted_name| (exact, case-sensitive byte comparison; empty: every
// file) from the cabinet in |source|, which is read in place. Returns whether the extraction as a
// whole succeeded; files completed before a failure may stay in |result|. A name stored twice keeps
// the content of its last copy. Windows: cabinet.dll's decompression interface (FDI), loaded on
// first use and kept. Elsewhere: ReadCabinet.
bool ExtractFromCab(const uint8_t* source, size_t length, CabFiles* result, const std::string& wanted_name);

// Our own reader with the same contract, for uncompressed and MSZIP folders. Spanned cabinets (a
// file continued from or into another cabinet, or a cabinet that names a previous or next one) and
// other compression types are refused.
bool ReadCabinet(const uint8_t* source, size_t length, CabFiles* result, const std::string& wanted_name);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_CAB_EXTRACTOR_H_
