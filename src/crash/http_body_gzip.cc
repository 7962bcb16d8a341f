/*
 * Wraps a source stream in zlib deflate with a gzip wrapper. The state starts at not started, with
 * deflateInit2 run on the first read. It moves to compressing, where the source is read into
 * input_ whenever zlib has used up the previous piece. Next comes input ended, which switches
 * deflate to Z_FINISH, and then finished or failed. deflateEnd runs at most once, on finishing, on
 * a failure after setup, or in the destructor. Each call keeps filling the caller's buffer until
 * it is full or the trailer has been written.
 */
#include "crash/http_body_gzip.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/log_statement.h"

namespace upload_file_minicrashpad {

namespace {

// Compression level, method, window bits (15, plus 16 for a gzip header and trailer), memory level.
constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
constexpr int kWindowBits = 15 + 16;
// Memory level 8 is zlib's default.
constexpr int kMemoryLevel = 8;

}  // namespace

GzipHttpBodyStream::GzipHttpBodyStream(std::unique_ptr<HttpBodyStream> source) : source_(std::move(source)) {}

GzipHttpBodyStream::~GzipHttpBodyStream() {
  // A stream dropped before its end still owns zlib's state.
  if (state_ == State::kCompressing || state_ == State::kInputEnded) deflateEnd(&zlib_);
}

int64_t GzipHttpBodyStream::GetBytesBuffer(uint8_t* buffer, size_t max_length) {
  if (state_ == State::kFailed) return -1;
  if (state_ == State::kFinished) return 0;

  if (state_ == State::kNotStarted) {
    const int code = deflateInit2(&zlib_, kCompressionLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) {
      LOG(ERROR) << "deflateInit2: " << zError(code) << " (" << code << ")";
      state_ = State::kFailed;
      return -1;
    }
    // With avail_in at 0, the loop reads the source before the first deflate call.
    zlib_.next_in = input_;
    zlib_.avail_in = 0;
    state_ = State::kCompressing;
  }

  // uInt is zlib's count type, so one call hands out at most UINT_MAX bytes.
  const uInt room = static_cast<uInt>(std::min<size_t>(max_length, UINT_MAX));
  zlib_.next_out = buffer;
  zlib_.avail_out = room;
  while (zlib_.avail_out > 0) {
    // input_ is reused, so the source is read only after zlib has consumed all of the previous
    // piece. After the input has ended, the source is not read again.
    if (state_ == State::kCompressing && zlib_.avail_in == 0) {
      const int64_t read = source_->GetBytesBuffer(input_, kInputBufferSize);
      // A count above kInputBufferSize would make zlib read past input_, so it is handled as a
      // failure.
      if (read < 0 || read > static_cast<int64_t>(kInputBufferSize)) {
        // The source has reported its own failure; zlib's state goes with the stream.
        deflateEnd(&zlib_);
        state_ = State::kFailed;
        return -1;
      }
      if (read == 0) {
        state_ = State::kInputEnded;
      } else {
        zlib_.next_in = input_;
        zlib_.avail_in = static_cast<uInt>(read);
      }
    }
    // Under Z_FINISH, deflate can return Z_OK with the output buffer full and the trailer still
    // pending. The state stays kInputEnded, so the next call continues finishing.
    const int code = deflate(&zlib_, state_ == State::kInputEnded ? Z_FINISH : Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
      // A failing deflateEnd is only logged, because by then the output is complete and the bytes
      // given still count.
      const int end_code = deflateEnd(&zlib_);
      if (end_code != Z_OK) LOG(ERROR) << "deflateEnd: " << zError(end_code) << " (" << end_code << ")";
      state_ = State::kFinished;
      break;
    }
    if (code != Z_OK) {
      LOG(ERROR) << "deflate: " << zError(code) << " (" << code << ")";
      deflateEnd(&zlib_);
      state_ = State::kFailed;
      return -1;
    }
  }
  // These are the bytes written in this call: with room 32768 and 100 left unused, the call
  // returns 32668.
  return static_cast<int64_t>(room - zlib_.avail_out);
}

}  // namespace upload_file_minicrashpad
