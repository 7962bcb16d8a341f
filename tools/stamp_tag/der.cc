/*
 * Reads DER element headers in place, returning offsets into the caller's buffer instead of
 * copies, and encodes elements from a tag and content. ReadDerChildren walks a range by calling
 * ReadDerElement repeatedly, and the Append overloads splice raw bytes, or a whole parsed element,
 * onto an output buffer.
 */
#include "der.h"

namespace stamp_tag {

bool ReadDerElement(const Bytes& data, size_t offset, size_t limit, DerElement* element) {
  // The range checks come before any read, so data[pos] stays inside both the buffer and the
  // limit; two bytes is the smallest possible header.
  if (limit > data.size() || offset >= limit || limit - offset < 2) return false;
  size_t pos = offset;
  const uint8_t tag = data[pos++];
  if ((tag & 0x1F) == 0x1F) return false;  // multi-byte tags never occur in these structures
  const uint8_t first = data[pos++];
  size_t length = 0;
  if (first < 0x80) {
    length = first;
  } else {
    const size_t count = first & 0x7F;
    // A long form needs between one and four length bytes, all before the limit. Example: 0x82
    // 0x01 0x00 gives a count of 2 and a length of 256.
    if (count < 1 || count > 4 || limit - pos < count) return false;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | data[pos++];
  }
  if (limit - pos < length) return false;
  element->tag = tag;
  element->offset = offset;
  element->header_size = pos - offset;
  element->content_size = length;
  return true;
}

bool ReadDerChildren(const Bytes& data, size_t begin, size_t end, std::vector<DerElement>* children) {
  children->clear();
  size_t pos = begin;
  while (pos < end) {
    DerElement child;
    if (!ReadDerElement(data, pos, end, &child)) return false;
    children->push_back(child);
    pos = child.end();
  }
  return pos == end;
}

Bytes EncodeDer(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const size_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    uint8_t count = 0;
    // count is the number of significant length bytes. Example: a length of 300 (0x012C) gives a
    // count of 2, so the header is tag, 0x82, 0x01, 0x2C.
    for (size_t rest = length; rest != 0; rest >>= 8) ++count;
    out.push_back(static_cast<uint8_t>(0x80 | count));
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
  }
  Append(&out, content);
  return out;
}

void Append(Bytes* to, const Bytes& bytes) { to->insert(to->end(), bytes.begin(), bytes.end()); }

void Append(Bytes* to, const Bytes& data, const DerElement& element) {
  to->insert(to->end(), data.begin() + static_cast<std::ptrdiff_t>(element.offset),
             data.begin() + static_cast<std::ptrdiff_t>(element.end()));
}

}  // namespace stamp_tag
