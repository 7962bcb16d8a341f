// A parsed JSON value: null, boolean, number (double), UTF-8 string, array or object.
#ifndef BASE_JSON_VALUE_H_
#define BASE_JSON_VALUE_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class JsonValue {
 public:
  enum class Type { kNull, kBoolean, kNumber, kString, kArray, kObject };
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;  // a key given twice keeps the last value

  JsonValue();  // null
  explicit JsonValue(bool value);
  explicit JsonValue(double value);
  explicit JsonValue(int value);  // a number; spares callers the bool/double ambiguity
  explicit JsonValue(const char* value);
  explicit JsonValue(std::string value);
  explicit JsonValue(Array value);
  explicit JsonValue(Object value);
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_bool() const { return type_ == Type::kBoolean; }
  bool is_number() const { return type_ == Type::kNumber; }
  bool is_string() const { return type_ == Type::kString; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_object() const { return type_ == Type::kObject; }

  bool GetBool() const;                  // false unless boolean
  double GetNumber() const;              // 0 unless number
  const std::string& GetString() const;  // UTF-8; empty unless string
  const Array& GetArray() const;         // empty unless array
  const Object& GetObject() const;       // empty unless object

  // The member reached by a dotted path ("install.setup_url": member "setup_url" of member
  // "install"); nullptr when any step is missing or not an object. An empty segment never matches.
  const JsonValue* FindPath(std::string_view dotted_path) const;

  // Same type and same content, members compared by key.
  friend bool operator==(const JsonValue& a, const JsonValue& b);
  friend bool operator!=(const JsonValue& a, const JsonValue& b) { return !(a == b); }

 private:
  Type type_ = Type::kNull;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  Array array_;
  // Behind a pointer: a map of a type that is still incomplete here is not guaranteed to compile.
  std::unique_ptr<Object> object_;
};

}  // namespace base

#endif  // BASE_JSON_VALUE_H_
