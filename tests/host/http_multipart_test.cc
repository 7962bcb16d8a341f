/*
 * Tests the multipart/form-data body built for crash uploads: the random boundary, the escaping of
 * names, and the layout, replacement, gzip and failure behaviour of MultipartFormBody. Randomness
 * comes in as a function, so a global byte script replayed cyclically makes boundaries
 * predictable. Each test resets the script before it builds a body. Bodies are read through
 * GetBodyStream and compared byte for byte.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/http_body_reading.h"
#include "crash/http_multipart.h"

namespace upload_file_minicrashpad {
namespace {

using test::Gunzip;
using test::ReadWholeBody;

// The random source the tests hand to the body: it repeats a script of bytes.
std::vector<uint8_t> g_random_script;
// Only grows; ScriptedRandom takes it modulo the script size, so the script repeats.
size_t g_random_position = 0;

bool ScriptedRandom(void* buffer, size_t length) {
  // An empty script acts as a failing source.
  if (g_random_script.empty()) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < length; ++i) bytes[i] = g_random_script[g_random_position++ % g_random_script.size()];
  return true;
}

bool FailingRandom(void*, size_t) { return false; }

void SetRandomScript(std::vector<uint8_t> script) {
  g_random_script = std::move(script);
  g_random_position = 0;
}

// Bytes 0, 1, 2, ... pick the characters in order.
constexpr char kCountingBoundary[] = "---MultipartBoundary-0123456789ABCDEFGHIJKLMNOPQRSTUV---";

// Bytes 0 to 31 pick the first 32 characters of the alphabet 0-9, A-Z, a-z, which spell
// kCountingBoundary.
void UseCountingRandom() {
  std::vector<uint8_t> script;
  for (int i = 0; i < 32; ++i) script.push_back(static_cast<uint8_t>(i));
  SetRandomScript(script);
}

bool HasBoundaryShape(const std::string& boundary) {
  return std::regex_match(boundary, std::regex("---MultipartBoundary-[0-9A-Za-z]{32}---"));
}

TEST(MultipartBoundary, EachByteBelow248PicksOneCharacter) {
  // Worked case: 255 and 248 are skipped, 0 gives '0', 61 gives 'z', 62 mod 62 = 0 gives '0', 247
  // mod 62 = 61 gives 'z' and 125 mod 62 = 1 gives '1', so each seven-byte cycle adds '0z0z1'.
  struct Case {
    std::vector<uint8_t> script;
    std::string characters;
  } cases[] = {
      {{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
       "0123456789ABCDEFGHIJKLMNOPQRSTUV"},
      // 248 to 255 would favour the first eight characters: they are drawn again.
      {{255, 248, 0, 61, 62, 247, 125}, "0z0z10z0z10z0z10z0z10z0z10z0z10z"},
      // The remainder by 62 picks: 36, 98, 160 and 222 all give "a".
      {{36, 98, 160, 222, 37}, "aaaabaaaabaaaabaaaabaaaabaaaabaa"},
  };
  for (const Case& c : cases) {
    SetRandomScript(c.script);
    EXPECT_EQ(MakeMultipartBoundary(ScriptedRandom), "---MultipartBoundary-" + c.characters + "---");
  }
}

TEST(MultipartBoundary, HasItsShapeWhateverTheRandomSource) {
  // A failing source and one that only gives rejected bytes fall back to the weaker source.
  SetRandomScript({248, 255});
  for (const RandomBytesFunction random : {&FailingRandom, &ScriptedRandom, &SystemRandomBytes}) {
    EXPECT_TRUE(HasBoundaryShape(MakeMultipartBoundary(random))) << MakeMultipartBoundary(random);
  }
  EXPECT_NE(MakeMultipartBoundary(SystemRandomBytes), MakeMultipartBoundary(SystemRandomBytes));
  // Two calls still differ when the injected source fails, so the fallback is not a fixed string.
  EXPECT_NE(MakeMultipartBoundary(FailingRandom), MakeMultipartBoundary(FailingRandom));
}

TEST(MultipartName, OnlyCrLfQuoteAndPercentAreEncoded) {
  // Only '"', CR, LF and '%' become lower-case %xx, so '%22' turns into '%2522'; other control
  // bytes, NUL and UTF-8 bytes pass unchanged.
  struct Case {
    std::string name;
    std::string encoded;
  } cases[] = {
      {"a\"b", "a%22b"},
      {"\r\n", "%0d%0a"},
      {"100%", "100%25"},
      {"%22", "%2522"},
      {"plain name; x=y", "plain name; x=y"},
      {std::string("\xc3\xa9\t\x01\0z", 6), std::string("\xc3\xa9\t\x01\0z", 6)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeMultipartName(c.name), c.encoded) << c.name;
}

MultipartFormBody::FileStreamFactory FileOf(const std::string& bytes) {
  // Captures a copy of the bytes and builds a new stream on each call, which a body that is read
  // twice needs.
  return [bytes] { return std::make_unique<StringHttpBodyStream>(bytes); };
}

std::string Plain(const MultipartFormBody& body, size_t buffer_size = 4096) {
  // A failed read becomes '<failed>', so a mismatch prints visibly instead of comparing an empty
  // optional.
  return ReadWholeBody(body.GetBodyStream().get(), buffer_size).value_or("<failed>");
}

TEST(MultipartFormBody, LaysOutFieldsInOrderThenFilesThenTheEnd) {
  UseCountingRandom();
  MultipartFormBody body(ScriptedRandom);
  body.SetFormData("ver", "25.2");
  body.SetFormData("prod\"uct", "Kor\"vel\r\n");
  body.SetFileAttachment("upload_file_minidump", "a\"b.dmp", FileOf(std::string("MD\0\xff", 4)), "");

  const std::string b = kCountingBoundary;
  // Fields come sorted by name, 'prod"uct' before 'ver', and then the file. Names and the filename
  // are escaped, but values, even with quotes and CRLF, are copied raw. An empty content type
  // becomes application/octet-stream, and the body ends with the boundary followed by '--'.
  const std::string expected =
      "--" + b + "\r\n" +
      "Content-Disposition: form-data; name=\"prod%22uct\"\r\n\r\n"
      "Kor\"vel\r\n\r\n"
      "--" +
      b + "\r\n" +
      "Content-Disposition: form-data; name=\"ver\"\r\n\r\n"
      "25.2\r\n"
      "--" +
      b + "\r\n" +
      "Content-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"a%22b.dmp\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      std::string("MD\0\xff", 4) + "\r\n" + "--" + b + "--\r\n";
  EXPECT_EQ(body.boundary(), b);
  // Read twice, in small and large pieces: each stream starts the file afresh.
  EXPECT_EQ(Plain(body, 3), expected);
  EXPECT_EQ(Plain(body, 32768), expected);
}

TEST(MultipartFormBody, GzipChangesTheBytesAndTheHeadersOnly) {
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip);
    // Resetting the script each round gives both rounds the same boundary.
    UseCountingRandom();
    MultipartFormBody body(ScriptedRandom);
    body.SetFormData("k", "v");
    body.SetFileAttachment("f", "f.dmp", FileOf(std::string(5000, 'x')), "");
    // Read before gzip is switched on, to serve as the reference for the decompressed body.
    const std::string plain = Plain(body);
    body.SetGzipEnabled(gzip);

    MultipartFormBody::Headers expected{
        {"Content-Type", std::string("multipart/form-data; boundary=") + kCountingBoundary}};
    if (gzip) expected.emplace_back("Content-Encoding", "gzip");
    EXPECT_EQ(body.GetContentHeaders(), expected);
    EXPECT_EQ(gzip ? Gunzip(Plain(body)) : Plain(body), plain);
  }
}

TEST(MultipartFormBody, AFileOrAFieldReplacesTheFieldOfItsName) {
  UseCountingRandom();
  MultipartFormBody body(ScriptedRandom);
  body.SetFormData("a", "1");
  body.SetFormData("a", "2");
  body.SetFormData("b", "3");
  // The file takes the place of the field 'b' and uses the content type it was given.
  body.SetFileAttachment("b", "b.txt", FileOf("file b"), "text/plain");
  const std::string b = kCountingBoundary;
  EXPECT_EQ(Plain(body), "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n2\r\n" + "--" + b +
                             "\r\nContent-Disposition: form-data; name=\"b\"; filename=\"b.txt\"\r\n" +
                             "Content-Type: text/plain\r\n\r\nfile b\r\n" + "--" + b + "--\r\n");
}

TEST(MultipartFormBody, AFileThatCannotBeReadFailsTheBody) {
  const MultipartFormBody::FileStreamFactory files[] = {
      [] { return std::unique_ptr<HttpBodyStream>(); },
      [] { return std::make_unique<test::PiecewiseBodyStream>("abcdef", 2, 4); },
  };
  for (const bool gzip : {false, true}) {
    for (const auto& file : files) {
      MultipartFormBody body(SystemRandomBytes);
      body.SetFormData("k", "v");
      body.SetFileAttachment("f", "f.dmp", file, "");
      body.SetGzipEnabled(gzip);
      EXPECT_EQ(ReadWholeBody(body.GetBodyStream().get(), 4096), std::nullopt) << gzip;
    }
  }
}

}  // namespace
}  // namespace upload_file_minicrashpad
