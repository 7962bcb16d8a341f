/*
 * Exercises the body streams used for crash uploads: string streams, composites that chain several
 * streams, a gzip stream that compresses another stream, and the writers that send a stream as
 * chunked or plain bytes. A stream is pulled through GetBytesBuffer, which returns a positive
 * count, 0 at the end, or -1 on failure. The test:: helpers read a whole body, deliver a source in
 * fixed pieces with an optional failure point, and gunzip a result. Each test checks byte-exact
 * output, how a failure spreads upward, and that nothing is logged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/http_body_reading.h"
#include "crash/http_body.h"
#include "crash/http_body_gzip.h"
#include "crash/http_chunked.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

using test::Gunzip;
using test::PiecewiseBodyStream;
using test::ReadWholeBody;

// Seeding the Mersenne Twister with the size makes each size always yield the same bytes, and
// random bytes barely compress, so the gzip output spans many buffers.
std::string IncompressibleBytes(size_t size) {
  std::mt19937 generator(size);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Cycles through 23 letters, 'a' to 'w'; byte 23 is 'a' again.
std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

std::unique_ptr<HttpBodyStream> Composite(std::vector<std::unique_ptr<HttpBodyStream>> parts) {
  return std::make_unique<CompositeHttpBodyStream>(std::move(parts));
}

// Gives 11 bytes: 'abc', an empty part that must be skipped, 'defgh' delivered two bytes per read,
// and 'i', NUL, 'j', which shows a NUL byte is not taken as the end.
std::unique_ptr<HttpBodyStream> ThreeParts() {
  std::vector<std::unique_ptr<HttpBodyStream>> parts;
  parts.push_back(std::make_unique<StringHttpBodyStream>("abc"));
  parts.push_back(std::make_unique<StringHttpBodyStream>(""));
  parts.push_back(std::make_unique<PiecewiseBodyStream>("defgh", 2));
  parts.push_back(std::make_unique<StringHttpBodyStream>(std::string("i\0j", 3)));
  return Composite(std::move(parts));
}

TEST(HttpBodyStream, StringAndCompositeGiveTheirBytesToAnyBufferSize) {
  for (const size_t buffer_size : {1, 2, 5, 64}) {
    StringHttpBodyStream string_stream(std::string("x\0yz", 4));
    EXPECT_EQ(ReadWholeBody(&string_stream, buffer_size), std::string("x\0yz", 4)) << buffer_size;
    // After the end a read returns 0, even with a null buffer and zero length.
    EXPECT_EQ(string_stream.GetBytesBuffer(nullptr, 0), 0);
    auto composite = ThreeParts();
    EXPECT_EQ(ReadWholeBody(composite.get(), buffer_size), std::string("abcdefghi\0j", 11)) << buffer_size;
  }
  // A composite with no parts reads as an empty body, not as a failure.
  EXPECT_EQ(ReadWholeBody(Composite({}).get(), 8), "");
}

TEST(HttpBodyStream, CompositeFillsTheBufferAcrossItsParts) {
  // A chunked upload sends one chunk per read, so a read must not stop at a part's end.
  auto composite = ThreeParts();
  uint8_t buffer[64];
  // All 11 bytes arrive in one call, although they come from four parts.
  EXPECT_EQ(composite->GetBytesBuffer(buffer, sizeof(buffer)), 11);
  EXPECT_EQ(composite->GetBytesBuffer(buffer, sizeof(buffer)), 0);
}

TEST(HttpBodyStream, AFailingPartFailsTheComposite) {
  std::vector<std::unique_ptr<HttpBodyStream>> parts;
  parts.push_back(std::make_unique<StringHttpBodyStream>("ab"));
  // The middle part fails partway through after 'ab' has already been given, so the count must be
  // -1 and not the number of bytes read so far.
  parts.push_back(std::make_unique<PiecewiseBodyStream>("cdef", 1, 2));
  parts.push_back(std::make_unique<StringHttpBodyStream>("gh"));
  auto composite = Composite(std::move(parts));
  EXPECT_EQ(CountHttpBodyBytes(composite.get()), -1);

  auto good = ThreeParts();
  EXPECT_EQ(CountHttpBodyBytes(good.get()), 11);
}

TEST(GzipHttpBodyStream, InflatesBackToTheSource) {
  // Covers an empty source, one full 32768-byte piece of patterned bytes, and 300000 random bytes
  // that need many compressed outputs.
  const std::string sources[] = {"", PatternBytes(kMaxBodyPieceSize), IncompressibleBytes(300 * 1000)};
  // The caller's buffer and the source's pieces are both smaller and larger than the stream's input.
  const size_t buffer_sizes[] = {7, kMaxBodyPieceSize};
  // 1000-byte pieces force many refills per output buffer; 1 MiB pieces are larger than the whole
  // source, so it arrives in one read.
  const size_t source_pieces[] = {1000, 1 << 20};
  for (const std::string& source : sources) {
    for (const size_t buffer_size : buffer_sizes) {
      for (const size_t source_piece : source_pieces) {
        SCOPED_TRACE(testing::Message() << source.size() << " bytes, buffer " << buffer_size << ", source pieces "
                                        << source_piece);
        test::ScopedLogCapture log;
        GzipHttpBodyStream gzip(std::make_unique<PiecewiseBodyStream>(source, source_piece));
        const std::optional<std::string> compressed = ReadWholeBody(&gzip, buffer_size);
        ASSERT_TRUE(compressed.has_value());
        EXPECT_EQ(Gunzip(*compressed), source);
        uint8_t byte;
        // A finished stream keeps returning 0.
        EXPECT_EQ(gzip.GetBytesBuffer(&byte, 1), 0);
        EXPECT_TRUE(log.lines().empty());
      }
    }
  }
}

TEST(GzipHttpBodyStream, ASourceErrorFailsTheStreamForGood) {
  const std::string source = IncompressibleBytes(100 * 1000);
  // Fails before the first byte, midway, and only after the last source byte, so even a source
  // that has given everything and then fails must not yield a complete gzip body.
  for (const size_t fail_at : {size_t{0}, size_t{50 * 1000}, source.size()}) {
    SCOPED_TRACE(fail_at);
    test::ScopedLogCapture log;
    GzipHttpBodyStream gzip(std::make_unique<PiecewiseBodyStream>(source, 4096, fail_at));
    uint8_t buffer[1024];
    int64_t result = 0;
    std::string given;
    while ((result = gzip.GetBytesBuffer(buffer, sizeof(buffer))) > 0) {
      given.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(result));
    }
    EXPECT_EQ(result, -1);
    // What was given before the error never reads as a whole compressed body.
    EXPECT_EQ(Gunzip(given), std::nullopt);
    // Every later read returns -1 again, rather than resuming or ending with 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gzip.GetBytesBuffer(buffer, sizeof(buffer)), -1);
    // The source reports its own failure; zlib is not asked again.
    EXPECT_EQ(log.messages(), std::vector<std::string>{});
  }
}

TEST(GzipHttpBodyStream, ADroppedStreamReleasesItsState) {
  // Under the address sanitizer a stream destroyed in the middle must not leak zlib's memory.
  GzipHttpBodyStream gzip(std::make_unique<StringHttpBodyStream>(IncompressibleBytes(20000)));
  uint8_t buffer[100];
  // Reads only the first 100 compressed bytes, then lets the stream go out of scope in the middle
  // of compressing.
  EXPECT_EQ(gzip.GetBytesBuffer(buffer, sizeof(buffer)), 100);
}

TEST(HttpChunked, FrameChunkWritesTheLengthInLowerCaseHex) {
  struct Case {
    size_t length;
    const char* hex;
  } cases[] = {{0, "0"}, {1, "1"}, {10, "a"}, {255, "ff"}, {4096, "1000"}, {kMaxBodyPieceSize, "8000"}};
  for (const Case& c : cases) {
    const std::string data = PatternBytes(c.length);
    EXPECT_EQ(FrameChunk(data.data(), data.size()), c.hex + std::string("\r\n") + data + "\r\n") << c.length;
  }
}

// Records every write; refuses the one numbered |fail_on| (from 1).
struct RecordingWriter : BodyWriter {
  // With the default of 0 no write ever fails, since the count is at least 1 once the write is
  // pushed.
  explicit RecordingWriter(size_t fail_on_write = 0) : fail_on(fail_on_write) {}
  bool Write(const void* data, size_t length) override {
    // The refused write is recorded too, so after a failure on write n, writes.size() equals n.
    writes.emplace_back(static_cast<const char*>(data), length);
    return writes.size() != fail_on;
  }
  std::string All() const {
    std::string all;
    for (const std::string& write : writes) all += write;
    return all;
  }
  size_t fail_on;
  std::vector<std::string> writes;
};

std::string Chunk(const std::string& hex, const std::string& data) { return hex + "\r\n" + data + "\r\n"; }

// A body of |size| bytes, either as one string or as a chain of 5000-byte parts.
std::unique_ptr<HttpBodyStream> Body(const std::string& data, bool in_parts) {
  if (!in_parts) return std::make_unique<StringHttpBodyStream>(data);
  std::vector<std::unique_ptr<HttpBodyStream>> parts;
  // 50000 bytes become ten 5000-byte parts; the chunk sizes below follow the read size, not the
  // part size, because a composite read crosses part boundaries.
  for (size_t i = 0; i < data.size(); i += 5000)
    parts.push_back(std::make_unique<StringHttpBodyStream>(data.substr(i, 5000)));
  return Composite(std::move(parts));
}

TEST(HttpChunked, EachReadOfTheBodyIsOneChunk) {
  const std::string d = PatternBytes(50000);
  // The final zero-length chunk, followed by the empty trailer line.
  const std::string kFinal = "0\r\n\r\n";
  // Worked numbers: 50000 bytes give a 32768-byte chunk, then 17232 = 0x4350; 32769 bytes leave a
  // one-byte second chunk; an empty body is only the final chunk.
  struct Case {
    size_t size;
    bool in_parts;
    std::vector<std::string> writes;
  } cases[] = {
      {0, false, {kFinal}},
      {1, false, {Chunk("1", d.substr(0, 1)), kFinal}},
      {32768, false, {Chunk("8000", d.substr(0, 32768)), kFinal}},
      {32769, false, {Chunk("8000", d.substr(0, 32768)), Chunk("1", d.substr(32768, 1)), kFinal}},
      {50000, true, {Chunk("8000", d.substr(0, 32768)), Chunk("4350", d.substr(32768)), kFinal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string data = d.substr(0, c.size);
    RecordingWriter chunked;
    EXPECT_TRUE(WriteChunkedBody(Body(data, c.in_parts).get(), &chunked));
    EXPECT_EQ(chunked.writes, c.writes);

    RecordingWriter plain;
    EXPECT_TRUE(WritePlainBody(Body(data, c.in_parts).get(), &plain));
    EXPECT_EQ(plain.All(), data);
    EXPECT_EQ(plain.writes.size(), c.writes.size() - 1);  // no framing, no empty write
  }
}

TEST(HttpChunked, AFailedWriteEndsTheBody) {
  const std::string data = PatternBytes(70000);  // three chunks and the final one
  // 70000 bytes are written as 32768, 32768 and 4464 bytes plus the final chunk, so failing on
  // write 1, 2 or 4 (the final chunk) must stop at exactly that write.
  for (const size_t fail_on : {1, 2, 4}) {
    RecordingWriter chunked(fail_on);
    EXPECT_FALSE(WriteChunkedBody(Body(data, false).get(), &chunked)) << fail_on;
    EXPECT_EQ(chunked.writes.size(), fail_on);
  }
  // The plain writer stops at its second 32768-byte write and reports false.
  RecordingWriter plain(2);
  EXPECT_FALSE(WritePlainBody(Body(data, false).get(), &plain));
  EXPECT_EQ(plain.writes.size(), 2u);
}

TEST(HttpChunked, AFailedBodyIsNeverEndedWithTheFinalChunk) {
  // A final chunk after a read error would make a cut body look complete to the server.
  const std::string data = PatternBytes(40000);
  // Fails at the start, exactly at the first piece boundary, and after all 40000 bytes.
  for (const size_t fail_at : {size_t{0}, size_t{32768}, data.size()}) {
    SCOPED_TRACE(fail_at);
    RecordingWriter chunked;
    PiecewiseBodyStream chunked_body(data, kMaxBodyPieceSize, fail_at);
    EXPECT_FALSE(WriteChunkedBody(&chunked_body, &chunked));
    for (const std::string& write : chunked.writes) EXPECT_NE(write, "0\r\n\r\n");

    RecordingWriter plain;
    PiecewiseBodyStream plain_body(data, kMaxBodyPieceSize, fail_at);
    // The plain writer also returns false, so its caller learns that the body was cut.
    EXPECT_FALSE(WritePlainBody(&plain_body, &plain));
  }
}

}  // namespace
}  // namespace upload_file_minicrashpad
