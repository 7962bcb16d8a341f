#include "crash/http_chunked.h"

#include <cstdint>
#include <vector>

namespace upload_file_minicrashpad {

namespace {

std::string LowerHex(size_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string reversed;
  do {
    reversed += kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  return std::string(reversed.rbegin(), reversed.rend());
}

// Reads |body| piece by piece and hands each piece, and finally the empty one, to |write_piece|.
template <typename WritePiece>
bool PumpBody(HttpBodyStream* body, WritePiece write_piece) {
  std::vector<uint8_t> piece(kMaxBodyPieceSize);
  for (;;) {
    const int64_t read = body->GetBytesBuffer(piece.data(), piece.size());
    // A stream that claims more than it was given room for has broken its contract.
    if (read < 0 || read > static_cast<int64_t>(piece.size())) return false;
    if (!write_piece(piece.data(), static_cast<size_t>(read))) return false;
    if (read == 0) return true;
  }
}

}  // namespace

std::string FrameChunk(const void* data, size_t length) {
  std::string chunk = LowerHex(length);
  chunk += "\r\n";
  if (length != 0) chunk.append(static_cast<const char*>(data), length);
  chunk += "\r\n";
  return chunk;
}

bool WriteChunkedBody(HttpBodyStream* body, BodyWriter* writer) {
  return PumpBody(body, [writer](const uint8_t* data, size_t length) {
    const std::string chunk = FrameChunk(data, length);
    return writer->Write(chunk.data(), chunk.size());
  });
}

bool WritePlainBody(HttpBodyStream* body, BodyWriter* writer) {
  return PumpBody(body,
                  [writer](const uint8_t* data, size_t length) { return length == 0 || writer->Write(data, length); });
}

}  // namespace upload_file_minicrashpad
