/*
 * Implements JsonValue as a tagged value: type_ selects which stored field counts, and an object
 * lives in a separately owned map. Copying deep-copies that map, while moving hands the storage
 * over and leaves the source null, so an object-typed value always owns a map. Getters return the
 * stored field or a shared empty one.
 */
#include "base/json_value.h"

#include <utility>

namespace base {

namespace {

const std::string& EmptyString() {
  // Allocated and never freed, so references handed out stay valid while other statics are
  // destroyed.
  static const std::string* const empty = new std::string();
  return *empty;
}

}  // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(bool value) : type_(Type::kBoolean), bool_(value) {}
JsonValue::JsonValue(double value) : type_(Type::kNumber), number_(value) {}
JsonValue::JsonValue(int value) : type_(Type::kNumber), number_(value) {}
JsonValue::JsonValue(const char* value) : JsonValue(std::string(value)) {}
JsonValue::JsonValue(std::string value) : type_(Type::kString), string_(std::move(value)) {}
JsonValue::JsonValue(Array value) : type_(Type::kArray), array_(std::move(value)) {}
JsonValue::JsonValue(Object value) : type_(Type::kObject), object_(std::make_unique<Object>(std::move(value))) {}

JsonValue::JsonValue(const JsonValue& other)
    : type_(other.type_),
      bool_(other.bool_),
      number_(other.number_),
      string_(other.string_),
      array_(other.array_),
      object_(other.object_ ? std::make_unique<Object>(*other.object_) : nullptr) {}

// A moved-from value is null, so it never claims to be an object without one.
JsonValue::JsonValue(JsonValue&& other) noexcept { *this = std::move(other); }

JsonValue& JsonValue::operator=(const JsonValue& other) {
  // Copies into a temporary and moves it in, so the deep copy finishes before any field of *this
  // changes.
  if (this != &other) *this = JsonValue(other);
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  if (this == &other) return *this;
  // All fields move regardless of type_; the source's string and array are then cleared.
  type_ = other.type_;
  bool_ = other.bool_;
  number_ = other.number_;
  string_ = std::move(other.string_);
  array_ = std::move(other.array_);
  object_ = std::move(other.object_);
  other.type_ = Type::kNull;
  other.string_.clear();
  other.array_.clear();
  return *this;
}

JsonValue::~JsonValue() = default;

bool JsonValue::GetBool() const { return is_bool() && bool_; }
double JsonValue::GetNumber() const { return is_number() ? number_ : 0; }
const std::string& JsonValue::GetString() const { return is_string() ? string_ : EmptyString(); }

const JsonValue::Array& JsonValue::GetArray() const {
  static const Array* const empty = new Array();
  return is_array() ? array_ : *empty;
}

const JsonValue::Object& JsonValue::GetObject() const {
  static const Object* const empty = new Object();
  return is_object() ? *object_ : *empty;
}

// Splits at each dot in turn: "a.b" looks up "a", then "b" inside it; "a..b", "a." and "" reach an
// empty segment and give nullptr.
const JsonValue* JsonValue::FindPath(std::string_view dotted_path) const {
  const JsonValue* current = this;
  while (true) {
    const size_t dot = dotted_path.find('.');
    const std::string_view segment = dotted_path.substr(0, dot);
    if (segment.empty() || !current->is_object()) return nullptr;
    const auto it = current->object_->find(std::string(segment));
    if (it == current->object_->end()) return nullptr;
    current = &it->second;
    if (dot == std::string_view::npos) return current;
    dotted_path.remove_prefix(dot + 1);
  }
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case JsonValue::Type::kNull:
      return true;
    case JsonValue::Type::kBoolean:
      return a.bool_ == b.bool_;
    case JsonValue::Type::kNumber:
      return a.number_ == b.number_;
    case JsonValue::Type::kString:
      return a.string_ == b.string_;
    case JsonValue::Type::kArray:
      return a.array_ == b.array_;
    case JsonValue::Type::kObject:
      // Both values are objects here, so both pointers are set; map equality compares the
      // key-sorted pairs one by one.
      return *a.object_ == *b.object_;
  }
  return false;
}

}  // namespace base
