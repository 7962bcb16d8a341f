/*
 * Tests SerializeVariationsSeed, which writes a seed as a JSON object of four string members in a
 * fixed order. The body is base64 encoded and the other fields are written as text, with a
 * three-space indent and a final newline. Fields left empty still appear, as empty strings.
 */
#include "installer/util/variations_seed.h"

#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/json_value.h"

namespace installer {
namespace {

TEST(VariationsSeed, FileTextHasTheFourMembersInOrder) {
  VariationsSeed seed;
  // The body holds a zero byte, so its length of 7 is given explicitly; the base64 keeps all seven
  // bytes.
  seed.body = std::string("\x00\xff\x10seed", 7);
  // The signature is written as given and never re-encoded.
  seed.signature = "c2ln+/==";
  seed.last_modified = "Mon, 01 Jan 2024 00:00:00 GMT";
  seed.country = "us";
  EXPECT_EQ(SerializeVariationsSeed(seed),
            "{\n"
            "   \"variations_seed_base64\": \"AP8Qc2VlZA==\",\n"
            "   \"variations_seed_signature\": \"c2ln+/==\",\n"
            "   \"variations_last_modified_time\": \"Mon, 01 Jan 2024 00:00:00 GMT\",\n"
            "   \"variations_country\": \"us\"\n"
            "}\n");
}

TEST(VariationsSeed, EmptyBodyAndMissingHeadersGiveEmptyMembers) {
  VariationsSeed seed;
  seed.signature = "sig";
  EXPECT_EQ(SerializeVariationsSeed(seed),
            "{\n"
            "   \"variations_seed_base64\": \"\",\n"
            "   \"variations_seed_signature\": \"sig\",\n"
            "   \"variations_last_modified_time\": \"\",\n"
            "   \"variations_country\": \"\"\n"
            "}\n");
}

// Header text is stored as received; quotes and control characters must not break the file.
TEST(VariationsSeed, HeaderTextSurvivesTheRoundTrip) {
  VariationsSeed seed;
  // All 256 byte values, so the base64 is checked against every possible byte.
  for (int i = 0; i < 256; ++i) seed.body.push_back(static_cast<char>(i));
  seed.signature = "a\"b\\c\td";
  seed.country = "\x01xx";
  base::JsonValue root;
  // Parsing the text back shows the quote, backslash, tab and control byte were escaped rather
  // than breaking the file.
  ASSERT_TRUE(base::ParseJson(SerializeVariationsSeed(seed), &root, nullptr));
  std::string body;
  ASSERT_TRUE(base::Base64Decode(root.FindPath("variations_seed_base64")->GetString(), &body));
  EXPECT_EQ(body, seed.body);
  EXPECT_EQ(root.FindPath("variations_seed_signature")->GetString(), seed.signature);
  EXPECT_EQ(root.FindPath("variations_country")->GetString(), seed.country);
}

}  // namespace
}  // namespace installer
