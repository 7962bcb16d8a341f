/*
 * Pins the encoding helpers: base64 round trips and strict rejection, hex encoding and decoding of
 * byte strings, zero-filled hex numbers, and a SHA-256 digest shown in hex. Every rejection case
 * also checks that the output keeps its earlier value, so a failed decode must leave its
 * destination untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "base/hex.h"
#include "base/sha256.h"

namespace base {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\x00", 3), "+/8A"},  // both extra letters and a zero byte
      {std::string("\x02", 1), "Ag=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    // Preset with text, so the equality check proves that a successful decode replaces the output
    // rather than appending to it.
    std::string decoded = "untouched";
    EXPECT_TRUE(Base64Decode(c.text, &decoded)) << c.text;
    EXPECT_EQ(decoded, c.bytes) << c.text;
  }
}

TEST(Base64, RejectsAnythingButTheCanonicalForm) {
  for (const char* text : {
           "Zg",        // unpadded
           "Zg=",       // short
           "Z===",      // three padding characters
           "====",      //
           "=Zg=",      // padding first
           "Zg==Zg==",  // padding inside
           "Zh==",      // leftover bits set: two texts would name one byte
           "Zm9=",      //
           "Zm 9v",     // white space
           "Zm9v\n",    //
           "Zm-_",      // URL-safe alphabet
           "Zm9\x80",   // not ASCII
       }) {
    std::string decoded = "untouched";
    EXPECT_FALSE(Base64Decode(text, &decoded)) << text;
    EXPECT_EQ(decoded, "untouched") << text;
  }
}

TEST(Hex, EncodesUpperCaseAndDecodesEitherCase) {
  EXPECT_EQ(HexEncodeUpper(std::string("\x00\x0a\xff\x7f", 4)), "000AFF7F");
  EXPECT_EQ(HexEncodeUpper(""), "");
  std::string bytes;
  ASSERT_TRUE(HexDecode("00aAfF7f", &bytes));
  EXPECT_EQ(bytes, std::string("\x00\xaa\xff\x7f", 4));
  // These are refused: an odd digit count, a non-hex digit, a leading blank, a sign and a "0x"
  // prefix.
  for (const char* text : {"0", "0g", " 00", "+1", "0x00"}) {
    std::string decoded = "untouched";
    EXPECT_FALSE(HexDecode(text, &decoded)) << text;
    EXPECT_EQ(decoded, "untouched");
  }
}

TEST(Hex, NumbersAreZeroFilledToTheWidthAndNeverCut) {
  const struct {
    uint64_t value;
    size_t min_digits;
    const char* upper;
    const char* lower;
  } cases[] = {
      {0, 1, "0", "0"},
      {0, 0, "0", "0"},
      {0x2efd, 1, "2EFD", "2efd"},
      {0x2efd, 8, "00002EFD", "00002efd"},
      {0x80004002u, 8, "80004002", "80004002"},
      {0xABCDEF, 2, "ABCDEF", "abcdef"},
      {UINT64_MAX, 16, "FFFFFFFFFFFFFFFF", "ffffffffffffffff"},
      {0x10, 20, "00000000000000000010", "00000000000000000010"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexNumberUpper(c.value, c.min_digits), c.upper) << c.value << " " << c.min_digits;
    EXPECT_EQ(HexNumberLower(c.value, c.min_digits), c.lower) << c.value << " " << c.min_digits;
  }
}

TEST(Sha256, DigestOfAKnownText) {
  std::string digest;
  ASSERT_TRUE(Sha256("abc", &digest));
  // The 32-byte digest becomes 64 upper-case hex characters.
  EXPECT_EQ(HexEncodeUpper(digest), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

}  // namespace
}  // namespace base
