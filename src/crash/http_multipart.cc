#include "crash/http_multipart.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "crash/http_body_gzip.h"

namespace upload_file_minicrashpad {

namespace {

constexpr char kBoundaryCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kBoundaryCharacterCount = sizeof(kBoundaryCharacters) - 1;  // 62
// 248 is the largest multiple of 62 a byte can hold: bytes at or above it would favour the first
// characters, so they are drawn again.
constexpr unsigned kUniformByteLimit = 256 - 256 % kBoundaryCharacterCount;
constexpr size_t kBoundaryRandomLength = 32;
// A source that keeps giving rejected bytes is treated as a failed one rather than waited for.
constexpr int kMaxRandomRounds = 16;

constexpr char kDefaultContentType[] = "application/octet-stream";
constexpr char kCrLf[] = "\r\n";

bool DrawBoundaryCharacters(RandomBytesFunction random, std::string* characters) {
  for (int round = 0; round < kMaxRandomRounds; ++round) {
    uint8_t bytes[2 * kBoundaryRandomLength];
    if (!random(bytes, sizeof(bytes))) return false;
    for (const uint8_t byte : bytes) {
      if (byte >= kUniformByteLimit) continue;
      *characters += kBoundaryCharacters[byte % kBoundaryCharacterCount];
      if (characters->size() == kBoundaryRandomLength) return true;
    }
  }
  return false;
}

// Good enough to keep a boundary out of the body's bytes when the system has no random bytes.
void DrawWeakBoundaryCharacters(std::string* characters) {
  static std::atomic<uint32_t> calls{0};
  const auto now = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32), ++calls,
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(characters))};
  std::mt19937 generator(seed);
  std::uniform_int_distribution<size_t> pick(0, kBoundaryCharacterCount - 1);
  characters->clear();
  while (characters->size() < kBoundaryRandomLength) *characters += kBoundaryCharacters[pick(generator)];
}

std::string ContentDisposition(const std::string& name) {
  return "Content-Disposition: form-data; name=\"" + EncodeMultipartName(name) + "\"";
}

// Stands in for a file that could not be opened again: the body fails rather than carry an
// empty part.
class FailedHttpBodyStream final : public HttpBodyStream {
 public:
  int64_t GetBytesBuffer(uint8_t*, size_t) override { return -1; }
};

}  // namespace

std::string MakeMultipartBoundary(RandomBytesFunction random) {
  std::string characters;
  if (!random || !DrawBoundaryCharacters(random, &characters)) DrawWeakBoundaryCharacters(&characters);
  return "---MultipartBoundary-" + characters + "---";
}

std::string EncodeMultipartName(const std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(name.size());
  for (const char c : name) {
    if (c == '\r' || c == '\n' || c == '"' || c == '%') {
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0xF];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

MultipartFormBody::MultipartFormBody(RandomBytesFunction random) : boundary_(MakeMultipartBoundary(random)) {}

void MultipartFormBody::SetFormData(const std::string& name, const std::string& value) {
  form_data_.erase(name);
  form_data_[name] = value;
}

void MultipartFormBody::SetFileAttachment(const std::string& name, const std::string& file_name, FileStreamFactory file,
                                          const std::string& content_type) {
  form_data_.erase(name);
  file_parts_[name] = FilePart{file_name, content_type.empty() ? kDefaultContentType : content_type, std::move(file)};
}

MultipartFormBody::Headers MultipartFormBody::GetContentHeaders() const {
  Headers headers{{"Content-Type", "multipart/form-data; boundary=" + boundary_}};
  if (gzip_enabled_) headers.emplace_back("Content-Encoding", "gzip");
  return headers;
}

std::unique_ptr<HttpBodyStream> MultipartFormBody::GetBodyStream() const {
  const std::string delimiter = "--" + boundary_ + kCrLf;
  std::vector<std::unique_ptr<HttpBodyStream>> parts;
  // Text runs up to the next file's bytes go into one string stream.
  std::string text;
  for (const auto& [name, value] : form_data_) {
    text += delimiter + ContentDisposition(name) + kCrLf + kCrLf + value + kCrLf;
  }
  for (const auto& [name, part] : file_parts_) {
    text += delimiter + ContentDisposition(name) + "; filename=\"" + EncodeMultipartName(part.file_name) + "\"" +
            kCrLf + "Content-Type: " + part.content_type + kCrLf + kCrLf;
    parts.push_back(std::make_unique<StringHttpBodyStream>(std::move(text)));
    text = kCrLf;
    std::unique_ptr<HttpBodyStream> file = part.file ? part.file() : nullptr;
    if (!file) file = std::make_unique<FailedHttpBodyStream>();
    parts.push_back(std::move(file));
  }
  text += "--" + boundary_ + "--" + kCrLf;
  parts.push_back(std::make_unique<StringHttpBodyStream>(std::move(text)));

  auto body = std::make_unique<CompositeHttpBodyStream>(std::move(parts));
  if (!gzip_enabled_) return body;
  return std::make_unique<GzipHttpBodyStream>(std::move(body));
}

}  // namespace upload_file_minicrashpad
