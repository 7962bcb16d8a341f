// Just enough DER for rewriting an Authenticode signature: reading one element's header and
// encoding an element from its tag and content.
#ifndef TOOLS_STAMP_TAG_DER_H_
#define TOOLS_STAMP_TAG_DER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stamp_tag {

using Bytes = std::vector<uint8_t>;

// One element inside a buffer: [offset, offset + header_size) is the tag and length,
// [content_offset(), end()) the content.
struct DerElement {
  uint8_t tag = 0;
  size_t offset = 0;
  size_t header_size = 0;
  size_t content_size = 0;

  size_t content_offset() const { return offset + header_size; }
  size_t end() const { return offset + header_size + content_size; }
};

// Reads the element starting at `offset` that must end at or before `limit`. Accepts one-byte tags
// and definite lengths in short form or long form with 1 to 4 length bytes.
bool ReadDerElement(const Bytes& data, size_t offset, size_t limit, DerElement* element);

// Reads every element of [begin, end), which must be covered exactly.
bool ReadDerChildren(const Bytes& data, size_t begin, size_t end, std::vector<DerElement>* children);

// Tag, minimal length, content.
Bytes EncodeDer(uint8_t tag, const Bytes& content);

void Append(Bytes* to, const Bytes& bytes);
void Append(Bytes* to, const Bytes& data, const DerElement& element);  // the whole element

}  // namespace stamp_tag

#endif  // TOOLS_STAMP_TAG_DER_H_
