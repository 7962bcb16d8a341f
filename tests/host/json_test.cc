#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/json_reader.h"
#include "base/json_writer.h"

namespace base {

// Readable values in failure messages.
void PrintTo(const JsonValue& value, std::ostream* os) {
  // gtest finds this overload through argument-dependent lookup, since it sits in namespace base
  // beside JsonValue. Strings go through PrintToString so control bytes show escaped. Each array
  // item or object member is followed by a space, so an array holding 1 prints as "[1 ]".
  switch (value.type()) {
    case JsonValue::Type::kNull:
      *os << "null";
      break;
    case JsonValue::Type::kBoolean:
      *os << (value.GetBool() ? "true" : "false");
      break;
    case JsonValue::Type::kNumber:
      *os << value.GetNumber();
      break;
    case JsonValue::Type::kString:
      *os << testing::PrintToString(value.GetString());
      break;
    case JsonValue::Type::kArray: {
      *os << "[";
      for (const JsonValue& item : value.GetArray()) PrintTo(item, os), *os << " ";
      *os << "]";
      break;
    }
    case JsonValue::Type::kObject: {
      *os << "{";
      for (const auto& [key, item] : value.GetObject()) *os << key << ": ", PrintTo(item, os), *os << " ";
      *os << "}";
      break;
    }
  }
}

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

JsonValue Obj(JsonValue::Object members) { return JsonValue(std::move(members)); }
JsonValue Arr(JsonValue::Array items) { return JsonValue(std::move(items)); }
JsonValue Str(std::string text) { return JsonValue(std::move(text)); }

// Nested(3) gives "[[[]]]", the text of three nested arrays, and NestedValue(3) builds the
// matching tree.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

JsonValue NestedValue(int depth) {
  JsonValue value = Arr({});
  // Each pass wraps the previous value in a one-element array, so depth - 1 wraps around the
  // starting empty array give depth levels in all.
  for (int i = 1; i < depth; ++i) value = Arr({value});
  return value;
}

// What the packages carry: a signature line, then an object over CR LF lines.
const char kSignedConfig[] =
    "//CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4jSG2St9wBJktwlbrfBClOc5i94gcs"
    "UXabwOUKL1R5nsPoDTJXfKHG6xA1Wn+kye4TOF2Cp8zxFjtgharP9Bk+Y4it0vccQWY=\r\n"
    "{\r\n"
    "  // Where the setup archive comes from.\r\n"
    "  \"install\": {\r\n"
    "    \"setup_url\": \"https://download.korvel.example/browser/korvel/browser-setup.arc\",\r\n"
    "    \"pin\": null, /* present, but null */\r\n"
    "    \"send_statistics\": false,\r\n"
    "    \"greeting\": \"\\x41 line one\r\nline two\"\r\n"
    "  },\r\n"
    "  \"brand_id\" /* before the colon */ : \"korvel\",\r\n"
    "  \"overridden_features\": {\"InstallerDarkTheme2024\": {\"enabled\": true}},\r\n"
    "  \"forced_testids\": [\"123/-1\", \"45/2\", 5, -1.5e2],\r\n"
    "  \"partner_id\": \"\"\r\n"
    "}\r\n"
    "// trailing comment without a line end";

// Each case must parse without error and compare equal to the built value. The cases show several
// things: numbers are doubles (5 equals JsonValue(5), and -1.5e2 equals -150); underflow reads as
// zero; \x41 gives 'A' and \xe9 gives the UTF-8 bytes of U+00E9; raw line breaks inside strings
// are kept; a repeated key keeps its last value; and 200 levels of nesting still parse.
TEST(JsonReader, AcceptsTheDialect) {
  const struct {
    const char* name;
    std::string text;
    JsonValue expected;
  } cases[] = {
      {"signed config", kSignedConfig,
       Obj({{"install", Obj({{"setup_url", Str("https://download.korvel.example/browser/korvel/browser-setup.arc")},
                             {"pin", JsonValue()},
                             {"send_statistics", JsonValue(false)},
                             {"greeting", Str("A line one\r\nline two")}})},
            {"brand_id", Str("korvel")},
            {"overridden_features", Obj({{"InstallerDarkTheme2024", Obj({{"enabled", JsonValue(true)}})}})},
            {"forced_testids", Arr({Str("123/-1"), Str("45/2"), JsonValue(5), JsonValue(-150)})},
            {"partner_id", Str("")}})},
      {"any root type, comments around it", "/* a */ true // b", JsonValue(true)},
      {"null root", "\n\tnull\n", JsonValue()},
      {"string root", "\"x\"", Str("x")},
      {"numbers", "[0, -0, 12, -7, 0.5, 1e3, 2E-2, 1.25e+2, 123456789012, 1.7976931348623157e308, 4.9e-324]",
       Arr({JsonValue(0), JsonValue(-0.0), JsonValue(12), JsonValue(-7), JsonValue(0.5), JsonValue(1000),
            JsonValue(0.02), JsonValue(125), JsonValue(123456789012.0), JsonValue(1.7976931348623157e308),
            JsonValue(4.9e-324)})},
      {"too small for a double reads as zero", "[1e-400, -0.0000001e-999, 100e-99999999999999999999]",
       Arr({JsonValue(0), JsonValue(-0.0), JsonValue(0)})},
      {"standard escapes", R"(["\" \\ \/ \b \f \n \r \t", "\u00e9\u20AC\ud83d\ude00", "\u0000"])",
       Arr({Str("\" \\ / \b \f \n \r \t"), Str("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), Str(std::string(1, '\0'))})},
      {"\\x escapes give U+00HH", R"("\x41\x7a\xe9\xFF\x00.")", Str(std::string("Az\xc3\xa9\xc3\xbf\0.", 8))},
      {"raw UTF-8 and raw line breaks are kept", "\"\xc3\xa9\n\r\n\xf0\x9f\x98\x80\"",
       Str("\xc3\xa9\n\r\n\xf0\x9f\x98\x80")},
      {"LF-only lines, comments everywhere", "{ // c\n\"a\" // c\n: /* c */ [ /* c */ ] , \"b\":/**/{/*\n*/}}",
       Obj({{"a", Arr({})}, {"b", Obj({})}})},
      {"a key given twice keeps the last value", R"({"a": 1, "b": 2, "a": "last"})",
       Obj({{"a", Str("last")}, {"b", JsonValue(2)}})},
      {"200 levels of nesting", Nested(200), NestedValue(200)},
  };
  for (const auto& c : cases) {
    JsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(c.text, &value, &error)) << c.name << ": " << error;
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST(JsonReader, RejectsWithLineAndColumn) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {R"({"a": 1,})", "Line: 1, column: 8, Trailing comma not allowed."},
      {"[1,\r\n 2, // x\r\n]", "Line: 2, column: 3, Trailing comma not allowed."},
      {"{\"a\":\r\n\"x\\vy\"}", "Line: 2, column: 3, Invalid escape sequence."},
      {R"(["\q"])", "Line: 1, column: 3, Invalid escape sequence."},
      {R"("\x4")", "Line: 1, column: 2, Invalid escape sequence."},
      {R"("\u12g4")", "Line: 1, column: 2, Invalid escape sequence."},
      {"\"a\tb\"", "Line: 1, column: 3, Unexpected control character in string."},
      {std::string("\"a\0\"", 4), "Line: 1, column: 3, Unexpected control character in string."},
      {"{\n  \"k\": \"abc\n}", "Line: 2, column: 8, Unterminated string."},
      {"\"abc\\", "Line: 1, column: 1, Unterminated string."},
      {"{\"a\": /* * /", "Line: 1, column: 7, Unterminated comment."},
      {"[1] /* never closed", "Line: 1, column: 5, Unterminated comment."},
      {"{} x", "Line: 1, column: 4, Unexpected data after root value."},
      {"{}\r\n}", "Line: 2, column: 1, Unexpected data after root value."},
      {"1 2", "Line: 1, column: 3, Unexpected data after root value."},
      {Nested(201), "Line: 1, column: 201, Nesting deeper than 200 levels."},
      {"\"\xff\"", "Line: 1, column: 2, Invalid UTF-8 sequence."},
      {"// \xc0\xaf overlong\n{}", "Line: 1, column: 4, Invalid UTF-8 sequence."},
      {"\n\"\xed\xa0\x80\"", "Line: 2, column: 2, Invalid UTF-8 sequence."},  // encoded surrogate
      {"\"ab\xe2\x82", "Line: 1, column: 4, Invalid UTF-8 sequence."},        // cut short
      {R"("\ud800")", "Line: 1, column: 2, Unpaired surrogate in escape sequence."},
      {R"("\udc00\ud800")", "Line: 1, column: 2, Unpaired surrogate in escape sequence."},
      {R"("x\ud800\u0041")", "Line: 1, column: 3, Unpaired surrogate in escape sequence."},
      {"", "Line: 1, column: 1, Unexpected end of input."},
      {"// only a comment\r\n", "Line: 2, column: 1, Unexpected end of input."},
      {"[1,", "Line: 1, column: 4, Unexpected end of input."},
      {"\r\r[1,]", "Line: 1, column: 5, Trailing comma not allowed."},  // a CR alone ends no line
      {"[1 2]", "Line: 1, column: 4, Expected ',' or ']'."},
      {R"({"a" 1})", "Line: 1, column: 6, Expected ':'."},
      {"{a: 1}", "Line: 1, column: 2, Expected a string as member name."},
      {"[,1]", "Line: 1, column: 2, Unexpected token."},
      {"tru", "Line: 1, column: 1, Unexpected token."},
      {"/x", "Line: 1, column: 1, Invalid comment."},
      {"[01]", "Line: 1, column: 2, Invalid number."},
      {"[1.]", "Line: 1, column: 2, Invalid number."},
      {"-", "Line: 1, column: 1, Invalid number."},
      {"1e", "Line: 1, column: 1, Invalid number."},
      {"[.5]", "Line: 1, column: 2, Unexpected token."},
      {"+1", "Line: 1, column: 1, Unexpected token."},
      {"[1e400]", "Line: 1, column: 2, Number out of range."},
      {"-0.001e99999999999999999999", "Line: 1, column: 1, Number out of range."},
      {"1" + std::string(400, '0'), "Line: 1, column: 1, Number out of range."},
      {"1" + std::string(400, '0') + "e-50", "Line: 1, column: 1, Number out of range."},
  };
  for (const auto& c : cases) {
    // Seeded with 7 so the last check can show that a failed parse never overwrites the output.
    JsonValue value(7);
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, &value, &error)) << testing::PrintToString(c.text);
    EXPECT_EQ(error, c.error) << testing::PrintToString(c.text);
    EXPECT_EQ(value, JsonValue(7)) << "a failed parse leaves the value alone";
  }
}

// FindPath splits on dots and descends through objects only. A segment that reaches a string, an
// array or a scalar yields nullptr, and there is no index syntax. An empty segment fails even
// though "" is a key here. A found member comes back by address, so a present null is told apart
// from a missing key.
TEST(JsonValue, FindPathFollowsObjectsOnly) {
  JsonValue root;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"install": {"setup_url": "u", "pin": null, "deep": {"x": true}},
                            "list": [{"a": 1}], "s": "text", "": {"a": 2}})",
                        &root, &error))
      << error;
  const struct {
    const char* path;
    const JsonValue* expected;  // nullptr: not found
  } cases[] = {
      {"install.setup_url", root.GetObject().at("install").FindPath("setup_url")},
      {"install.deep.x", &root.GetObject().at("install").GetObject().at("deep").GetObject().at("x")},
      {"install", &root.GetObject().at("install")},
      {"install.pin", &root.GetObject().at("install").GetObject().at("pin")},  // found, and null
      {"install.missing", nullptr},
      {"missing.setup_url", nullptr},
      {"s.length", nullptr},  // through a string
      {"list.a", nullptr},    // through an array
      {"list.0.a", nullptr},
      {"", nullptr},
      {".a", nullptr},  // an empty segment never matches, even the key ""
      {"install.", nullptr},
      {"install..setup_url", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(root.FindPath(c.path), c.expected) << c.path;
  EXPECT_EQ(root.FindPath("install.setup_url")->GetString(), "u");
  EXPECT_TRUE(root.FindPath("install.pin")->is_null());
  EXPECT_EQ(JsonValue(true).FindPath("a"), nullptr);
}

// A getter of the wrong type returns false, 0, "", or an empty array or object rather than
// failing. The expected 2, "s" and size 1 match the single value of each type in the list.
TEST(JsonValue, GettersOfTheWrongTypeGiveEmptyValues) {
  const JsonValue values[] = {JsonValue(), JsonValue(true),     JsonValue(2),
                              Str("s"),    Arr({JsonValue(1)}), Obj({{"k", JsonValue(1)}})};
  for (const JsonValue& v : values) {
    EXPECT_EQ(v.GetBool(), v.is_bool());
    EXPECT_EQ(v.GetNumber(), v.is_number() ? 2 : 0);
    EXPECT_EQ(v.GetString(), v.is_string() ? "s" : "");
    EXPECT_EQ(v.GetArray().size(), v.is_array() ? 1u : 0u);
    EXPECT_EQ(v.GetObject().size(), v.is_object() ? 1u : 0u);
  }
  // Copies are deep, and a moved-from object is null rather than an object without members.
  JsonValue original = Obj({{"k", Arr({Str("v")})}});
  // The copy is deep, so it still equals the moved-to value after the original is emptied.
  JsonValue copy = original;
  // Moving leaves the source null, and GetObject on that null still yields an empty object.
  JsonValue moved = std::move(original);
  EXPECT_EQ(copy, moved);
  EXPECT_TRUE(original.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(original.GetObject().empty());
}

// WriteJsonStringObject keeps the given member order, indents each member by three spaces,
// separates members with commas and ends with a newline. No members gives "{\n}\n".
TEST(JsonWriter, PrettyPrintsStringMembersInOrder) {
  EXPECT_EQ(WriteJsonStringObject({{"version", "25.2.5.956"}, {"brand", "korvel"}, {"", ""}}),
            "{\n   \"version\": \"25.2.5.956\",\n   \"brand\": \"korvel\",\n   \"\": \"\"\n}\n");
  EXPECT_EQ(WriteJsonStringObject({}), "{\n}\n");
}

TEST(JsonWriter, EscapesWhatJsonRequires) {
  EXPECT_EQ(WriteJsonStringObject({{"k\"\\", std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\0 \xc3\xa9", 18)}}),
            "{\n   \"k\\\"\\\\\": \"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f\\u0000 \xc3\xa9\"\n}\n");
  // Malformed UTF-8 becomes U+FFFD, byte by byte.
  EXPECT_EQ(WriteJsonStringObject({{"a\xff", "\xc0\xaf"}}),
            "{\n   \"a\xef\xbf\xbd\": \"\xef\xbf\xbd\xef\xbf\xbd\"\n}\n");
}

// Every key and value survives the round trip, including the NUL inside a key and text that looks
// like a comment, which stays string content.
TEST(JsonWriter, OutputParsesBackToTheSameMembers) {
  const Members members = {
      {"distrib", "clid=1&partner=x y"},         {"quotes \"and\" \\back\\", "line\r\nbreak\ttab"},
      {std::string("nul\0", 4), "\x01\x1f\x7f"}, {"\xd0\xba\xd0\xbe\xd1\x80", "\xf0\x9f\x98\x80 \xe2\x82\xac"},
      {"/* not a comment */", "// nor this"},    {"bad", "x\xffy"},
  };
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(WriteJsonStringObject(members), &value, &error)) << error;
  JsonValue::Object expected;
  for (const auto& [key, text] : members) expected.emplace(key, Str(text));
  // Only this member differs, since the writer turned its 0xFF byte into EF BF BD.
  expected["bad"] = Str("x\xef\xbf\xbdy");
  EXPECT_EQ(value, Obj(expected));
}

}  // namespace
}  // namespace base
