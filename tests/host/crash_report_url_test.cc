/*
 * Checks how crash submit addresses are built. BuildCrashSubmitUrl appends /submit to the base and
 * adds product, version and guid query pieces, and only for those annotation keys.
 * AppendUrlParameter adds a single piece, starting it with ? or & depending on whether the address
 * already has a query, and cuts each piece to 127 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "crash/crash_report_url.h"

namespace upload_file_minicrashpad {
namespace {

constexpr char kBase[] = "http://127.0.0.1:18451/crash";

TEST(CrashReportUrl, CarriesProductVersionAndGuidWhenPresent) {
  struct Case {
    Annotations annotations;
    std::string query;
  } cases[] = {
      {{{"prod", "Korvel"}, {"ver", "25.2.5.956"}, {"guid", "0A-1b"}, {"plat", "Win32"}},
       "?product=Korvel&version=25.2.5.956&guid=0A-1b"},
      {{{"prod", "Korvel"}, {"ver", "25.2.5.956"}, {"uid", "x"}}, "?product=Korvel&version=25.2.5.956"},
      {{{"guid", "g"}}, "?guid=g"},
      {{{"ver", ""}}, "?version="},
      {{}, ""},
      {{{"prod", "a b/\xc3\xa9~-_.?&=%"}}, "?product=a%20b%2F%C3%A9~-_.%3F%26%3D%25"},
  };
  for (const Case& c : cases) {
    // Other keys such as plat and uid add nothing, and an empty value still yields the name and =.
    // Letters, digits and ~-_. pass through unescaped; every other byte is escaped in upper-case
    // hex, which is why the two UTF-8 bytes of é become two escapes.
    EXPECT_EQ(BuildCrashSubmitUrl(kBase, c.annotations), std::string(kBase) + "/submit" + c.query) << c.query;
  }
}

TEST(CrashReportUrl, EachAppendedPieceIsCutTo127Characters) {
  const std::string x(200, 'x');
  struct Case {
    std::string url;
    std::string value;
    std::string piece;
  } cases[] = {
      {"u", "v", "?n=v"},
      {"u?a=b", "v", "&n=v"},
      {"u", x, "?n=" + x.substr(0, 124)},
      // An escape that fits whole stays; one the cut goes through is dropped.
      {"u", x.substr(0, 121) + " ", "?n=" + x.substr(0, 121) + "%20"},
      {"u", x.substr(0, 122) + " ", "?n=" + x.substr(0, 122)},
      {"u", x.substr(0, 123) + " ", "?n=" + x.substr(0, 123)},
      {"u", x.substr(0, 124) + " ", "?n=" + x.substr(0, 124)},
  };
  for (const Case& c : cases) {
    // With name n, ?n= takes 3 characters, so 124 value characters fill all 127. After 121 x's, a
    // space's %20 ends exactly at 127 and is kept. After 122 x's it would end at 128, so the
    // escape is dropped whole rather than split.
    EXPECT_EQ(AppendUrlParameter(c.url, "n", c.value), c.url + c.piece) << c.value.size();
  }
  // The limit is per piece, not for the whole address.
  const std::string long_url = "http://h/" + x;
  // Only the appended piece counts toward the limit, so an address already over 200 characters
  // still gets its short piece.
  EXPECT_EQ(AppendUrlParameter(long_url, "n", "v"), long_url + "?n=v");
}

}  // namespace
}  // namespace upload_file_minicrashpad
