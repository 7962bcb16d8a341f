// Reads the distribution tag that a distributor stamps into a signed installer file after signing.
// Two carriers exist: a certificate inside the file's Authenticode signature whose to-be-signed part
// starts like our fake certificate template (the tag sits in its first extension), and a block
// ("Kact", a 16-bit big-endian length, the text) placed right after the certificate table entry.
// Neither carrier changes the file's signed hash.
#ifndef INSTALL_UTIL_TAG_EXTRACTOR_H_
#define INSTALL_UTIL_TAG_EXTRACTOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace install_util {

// The first bytes of a tag certificate's to-be-signed part.
inline constexpr size_t kFakeCertificateTemplateSize = 110;
extern const uint8_t kFakeCertificateTemplate[kFakeCertificateTemplateSize];

// The tags of all tag certificates in the certificate table of the PE image |file|, concatenated;
// empty when there is none or the table is malformed. |path| only names the file in the log lines.
std::string ExtractTagFromFakeCertificate(std::string_view file, const std::wstring& path);

// The text of the appended tag block of the PE image |file| without a final zero byte; empty when
// the block is missing or does not fit the file. Silent.
std::string ExtractTagFromAppendedBlock(std::string_view file);

// The same for a file on disk (Windows only). Reading failures are logged by the certificate reader
// and ignored by the block reader.
std::string ExtractTagFromFakeCertificate(const std::wstring& path);
std::string ExtractTagFromAppendedBlock(const std::wstring& path);

}  // namespace install_util

#endif  // INSTALL_UTIL_TAG_EXTRACTOR_H_
