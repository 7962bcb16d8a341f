/*
 * Checks that SystemRandomBytes fills every byte of a buffer and reports success, including for a
 * zero-length request. It also checks that MakeMultipartBoundary, which draws its bytes through
 * the function it is given, yields 32 letters or digits between fixed dashes, and a different
 * boundary on each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "crash/http_multipart.h"

namespace upload_file_minicrashpad {
namespace {

TEST(SystemRandomBytes, FillsTheWholeBufferWithFreshBytes) {
  uint8_t first[64];
  uint8_t second[64];
  // The buffers start zeroed so that an unfilled tail would still read as zeros in the check
  // below.
  std::memset(first, 0, sizeof(first));
  std::memset(second, 0, sizeof(second));
  ASSERT_TRUE(SystemRandomBytes(first, sizeof(first)));
  ASSERT_TRUE(SystemRandomBytes(second, sizeof(second)));
  // Two draws of 512 bits agree, or the last 16 bytes stay zero, only when bytes were not filled.
  EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
  const uint8_t zeros[16] = {};
  EXPECT_NE(std::memcmp(first + sizeof(first) - sizeof(zeros), zeros, sizeof(zeros)), 0);
  // A request for zero bytes still counts as success.
  EXPECT_TRUE(SystemRandomBytes(first, 0));
}

TEST(SystemRandomBytes, MakesBoundariesOfTheirShape) {
  const std::string boundary = MakeMultipartBoundary(SystemRandomBytes);
  EXPECT_TRUE(std::regex_match(boundary, std::regex("---MultipartBoundary-[0-9A-Za-z]{32}---"))) << boundary;
  EXPECT_NE(boundary, MakeMultipartBoundary(SystemRandomBytes));
}

}  // namespace
}  // namespace upload_file_minicrashpad
