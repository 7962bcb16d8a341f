// The multipart/form-data body of a crash upload: form fields, file parts, optional gzip.
#ifndef CRASH_HTTP_MULTIPART_H_
#define CRASH_HTTP_MULTIPART_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crash/http_body.h"

namespace upload_file_minicrashpad {

// Fills |buffer| with |length| random bytes; false when no random bytes can be had.
using RandomBytesFunction = bool (*)(void* buffer, size_t length);

// The system's random source (RtlGenRandom on Windows, /dev/urandom elsewhere).
bool SystemRandomBytes(void* buffer, size_t length);

// "---MultipartBoundary-", 32 characters drawn uniformly from [0-9A-Za-z], "---". Falls back to a
// weaker source only when |random| fails.
std::string MakeMultipartBoundary(RandomBytesFunction random = SystemRandomBytes);

// A name or file name as it goes between the double quotes of a Content-Disposition line: CR, LF,
// '"' and '%' become '%' and two lower-case hex digits.
std::string EncodeMultipartName(const std::string& name);

class MultipartFormBody {
 public:
  // Makes a fresh stream over a file part's bytes, from its first byte (so a body can be read twice).
  using FileStreamFactory = std::function<std::unique_ptr<HttpBodyStream>()>;
  using Headers = std::vector<std::pair<std::string, std::string>>;

  explicit MultipartFormBody(RandomBytesFunction random = SystemRandomBytes);
  MultipartFormBody(const MultipartFormBody&) = delete;
  MultipartFormBody& operator=(const MultipartFormBody&) = delete;

  // Both replace a form field of the same name.
  void SetFormData(const std::string& name, const std::string& value);
  // An empty |content_type| means "application/octet-stream".
  void SetFileAttachment(const std::string& name, const std::string& file_name, FileStreamFactory file,
                         const std::string& content_type);
  void SetGzipEnabled(bool gzip_enabled) { gzip_enabled_ = gzip_enabled; }

  // "Content-Type" (and "Content-Encoding" = "gzip" when compressed).
  Headers GetContentHeaders() const;
  // A new stream over the whole body; this object must outlive it.
  std::unique_ptr<HttpBodyStream> GetBodyStream() const;

  const std::string& boundary() const { return boundary_; }

 private:
  struct FilePart {
    std::string file_name;
    std::string content_type;
    FileStreamFactory file;
  };

  const std::string boundary_;
  std::map<std::string, std::string> form_data_;
  std::map<std::string, FilePart> file_parts_;
  bool gzip_enabled_ = false;
};

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_MULTIPART_H_
