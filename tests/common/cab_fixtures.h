// The cabinet fixtures (tests/fixtures/cab, made by make_fixtures.sh there) and the extraction cases
// that the host tests and the Windows tests (through cabinet.dll and through our own reader) share.
#ifndef TESTS_COMMON_CAB_FIXTURES_H_
#define TESTS_COMMON_CAB_FIXTURES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/md5_hex.h"
#include "lite_installer/config/cab_extractor.h"

namespace test {

// The bytes of a fixture by file name ("package.cab"); empty for an unknown name.
std::string CabFixture(const char* name);
std::vector<std::string> CabFixtureNames();

// Name -> MD5 of the content, so that large files compare in one line.
inline std::map<std::string, std::string> ContentDigests(const lite_installer::CabFiles& files) {
  std::map<std::string, std::string> digests;
  for (const auto& [name, content] : files) digests[name] = base::Md5Hex(content);
  return digests;
}

struct CabCase {
  const char* label;
  std::string cabinet;
  std::string wanted_name;
  bool succeeds;
  // On success: the files extracted. On failure: the complete files that may stay behind; a file
  // cut short by the failure never does.
  std::map<std::string, std::string> digests;
};

// Whether |files| is what |c| allows.
inline bool MatchesCase(const CabCase& c, const lite_installer::CabFiles& files) {
  const std::map<std::string, std::string> digests = ContentDigests(files);
  if (c.succeeds) return digests == c.digests;
  for (const auto& [name, digest] : digests) {
    const auto allowed = c.digests.find(name);
    if (allowed == c.digests.end() || allowed->second != digest) return false;
  }
  return true;
}

// |cabinet| with the byte at |offset| changed.
inline std::string WithByteFlipped(std::string cabinet, size_t offset) {
  cabinet.at(offset) ^= 1;
  return cabinet;
}

inline std::vector<CabCase> CabExtractionCases() {
  // What cabextract reports for the files of the fixtures.
  const std::string partner_config = "9c3f3655d6d51f710ce6a0e7eec13e71";
  const std::string grida = "263ebb2f6c7647ccda902e055270572f";
  const std::string all_zip = "e7212adc7375690cb50ed263cef90140";  // 100 KB over four MSZIP blocks
  const std::string package = CabFixture("package.cab");
  const std::string stored = CabFixture("stored.cab");
  // The stored fixture's first block holds 32768 bytes; the second one starts after it.
  const size_t stored_second_block =
      (static_cast<uint8_t>(stored.at(36)) | (static_cast<uint8_t>(stored.at(37)) << 8)) + 8 + 32768;
  const std::string stored_grida = "ca83cf9d07cfdc5c93168efde5e1c000";
  return {
      {"one wanted file", package, "partner_config", true, {{"partner_config", partner_config}}},
      {"a name with backslashes",
       package,
       "resources\\configs\\all_zip",
       true,
       {{"resources\\configs\\all_zip", all_zip}}},
      {"every file",
       package,
       "",
       true,
       {{"partner_config", partner_config}, {"resources\\grida", grida}, {"resources\\configs\\all_zip", all_zip}}},
      {"a name in another case", package, "Partner_Config", true, {}},
      {"forward slashes", package, "resources/grida", true, {}},
      {"an absent name", package, "partner", true, {}},
      {"uncompressed folder",
       CabFixture("stored.cab"),
       "",
       true,
       {{"partner_config", base::Md5Hex("{\"stored\": true}\n")},
        {"resources\\grida", "ca83cf9d07cfdc5c93168efde5e1c000"}}},
      {"a name stored twice keeps the last copy",
       CabFixture("duplicate.cab"),
       "",
       true,
       {{"partner_config", base::Md5Hex("second copy, longer than the first\n")},
        {"resources\\grida", base::Md5Hex("grid\n")}}},
      {"the last copy of a wanted name",
       CabFixture("duplicate.cab"),
       "partner_config",
       true,
       {{"partner_config", base::Md5Hex("second copy, longer than the first\n")}}},
      {"MSZIP blocks that refer back into the previous block",
       CabFixture("history.cab"),
       "",
       true,
       {{"partner_config", base::Md5Hex("head\n")},
        {"resources\\configs\\all_zip", "ac9ae7c48b33233ed583a885340b5d1c"}}},
      {"reserved areas in header, folder and data blocks",
       CabFixture("reserve.cab"),
       "",
       true,
       {{"partner_config", base::Md5Hex("{\"reserve\": 1}\n")},
        {"resources\\grida", "20bd92ae28d7c4b6b3b5a0196e2c83b6"}}},
      {"truncated",
       CabFixture("truncated.cab"),
       "",
       false,
       {{"partner_config", partner_config}, {"resources\\grida", grida}}},
      {"a damaged block in the middle of a file",
       WithByteFlipped(stored, stored_second_block + 8 + 100),
       "",
       false,
       {{"partner_config", base::Md5Hex("{\"stored\": true}\n")}}},
      {"continued from a previous cabinet", CabFixture("spanned_prev.cab"), "", false, {}},
      {"continued in a next cabinet",
       CabFixture("spanned_next.cab"),
       "",
       false,
       {{"partner_config", base::Md5Hex(std::string(20, 'p'))}}},
      {"not a cabinet", "MSCX" + package.substr(4), "", false, {}},
      {"nothing at all", "", "", false, {}},
  };
}

}  // namespace test

#endif  // TESTS_COMMON_CAB_FIXTURES_H_
