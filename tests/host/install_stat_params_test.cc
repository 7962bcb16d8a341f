#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "installer/util/install_stat_params.h"
#include "installer/util/url_escape.h"

namespace installer {
namespace {

constexpr char kHost[] = "https://stat.example";
constexpr wchar_t kPrefix[] = L"https://stat.example/installstats/send/dtype=stred/pid=457";

TEST(UrlEscape, SegmentEscapingMatchesTheSystem) {
  // Controls, space, '/', '?', '&', '#', the listed punctuation and 0x7F-0xFF become upper-case
  // %XX, while '%', '=', '-' and the other listed marks stay as they are.
  struct Case {
    std::wstring text;
    const wchar_t* escaped;
  } cases[] = {
      {L"a b/c?d=e&f%g#h", L"a%20b%2Fc%3Fd=e%26f%g%23h"},  // the measured reference
      {L"\x01\x1f\x7f\x80\xe9\xff", L"%01%1F%7F%80%E9%FF"},
      {L"\"<>[\\]^`{|}", L"%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
      {L"!$'()*+,-.:;=@_~azAZ09", L"!$'()*+,-.:;=@_~azAZ09"},
      {L"\x0100\x4e2d\xd83d\xde00", L"\x0100\x4e2d\xd83d\xde00"},  // above U+00FF: untouched
      {std::wstring(L"ab\0c d", 6), L"ab"},                        // ends at the first NUL
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeUrlSegment(c.text), std::wstring(c.escaped));
}

TEST(UrlEscape, SegmentFailsWhenTheBufferIsTooShort) {
  // 2083 characters fit and 2084 do not, and the terminator needs room as the size-6 case shows,
  // so the default buffer holds 2084 wide characters.
  EXPECT_EQ(EscapeUrlSegment(std::wstring(2083, L'a')), std::wstring(2083, L'a'));
  EXPECT_EQ(EscapeUrlSegment(std::wstring(2084, L'a')), std::nullopt);
  EXPECT_EQ(EscapeUrlSegment(L"a b", 5), std::nullopt);  // "a%20b" needs 6 with the terminator
  EXPECT_EQ(EscapeUrlSegment(L"a b", 6), L"a%20b");
}

TEST(UrlEscape, QueryValueEscapesItsSetAsUpperCaseBytes) {
  // This set is wider than the segment's: ':', '-', '=', '$', '%', '*', '+', ',', ';' and '@' are
  // escaped as well. UTF-8 bytes come out one per %XX, and only ! ' ( ) . _ ~, letters and digits
  // stay.
  EXPECT_EQ(EscapeQueryValue("http://h.example/a-b?x=1&y=2#f"), "http%3A%2F%2Fh.example%2Fa%2Db%3Fx%3D1%26y%3D2%23f");
  EXPECT_EQ(EscapeQueryValue(" \"$%*+,;<>@[\\]^`{|}\x7f"),
            "%20%22%24%25%2A%2B%2C%3B%3C%3E%40%5B%5C%5D%5E%60%7B%7C%7D%7F");
  EXPECT_EQ(EscapeQueryValue("\xc3\xa9!'()._~aZ0"), "%C3%A9!'()._~aZ0");
  EXPECT_EQ(EscapeQueryValue(std::string("\0\t", 2)), "%00%09");
}

TEST(InstallStat, PersistedFormRoundTripsInKeyOrder) {
  const StatParams params{{"ui", L"ABC"}, {"brand_id", L"korvel"}, {"old_ver", L""}, {"x", L"caf\xe9 \x4e2d"}};
  const std::wstring text = SerializeInstallStat(params);
  // Each pair is written as a key line then a value line, in key order; an empty value is an empty
  // line, and wide characters are written unchanged.
  EXPECT_EQ(text, L"brand_id\nkorvel\nold_ver\n\nui\nABC\nx\ncaf\xe9 \x4e2d\n");
  StatParams parsed;
  ParseInstallStat(text, &parsed);
  EXPECT_EQ(parsed, params);
}

TEST(InstallStat, ParsingWalksLinesWithOnePendingKey) {
  struct Case {
    const wchar_t* text;
    StatParams expected;
  } cases[] = {
      {L"", {}},
      {L"a", {}},                                 // a key without a value line is dropped
      {L"a\n", {{"a", L""}}},                     // the piece after the last line feed is its value
      {L"\n\na\nv\n\n", {{"a", L"v"}}},           // empty lines where a key is expected are skipped
      {L"a\n\nb\nw", {{"a", L""}, {"b", L"w"}}},  // an empty value is kept
      {L"a\n1\na\n2\n", {{"a", L"2"}}},           // later pairs overwrite
      {L"a\r\nv\r\n", {{"a\r", L"v\r"}}},         // only line feeds separate
      {L"\x0141\x4e62y\nv\n", {{"Aby", L"v"}}},   // keys keep the low byte: U+0141 -> 'A', U+4E62 -> 'b'
  };
  for (const Case& c : cases) {
    // Parsing merges into the map it is given: 'a' starts as 'old', and emplace keeps that in the
    // expectation unless the case sets 'a' itself.
    StatParams parsed{{"a", L"old"}};
    StatParams expected = c.expected;
    expected.emplace("a", L"old");
    ParseInstallStat(c.text, &parsed);
    EXPECT_EQ(parsed, expected) << c.text;
  }
}

TEST(InstallStat, EventUrlPacksSortedEscapedPairs) {
  InstallStatParams stat;
  stat.Set("brand_id", L"korvel");
  stat.Set("ui", L"ABC");
  stat.Set("installer_type", L"lite");
  // Besides the event's action and stage, old_style=0 is always added, and all pairs come out
  // sorted by key.
  EXPECT_EQ(stat.GetQueryUrl(DownloadStartedEvent(), kHost),
            std::wstring(kPrefix) +
                L"/cid=72992/path=extended_stat/vars=-action=download,-brand_id=korvel,-installer_type=lite,"
                L"-old_style=0,-stage=started,-ui=ABC/*");

  // Separators inside keys and values become "_", then the segment is escaped.
  InstallStatParams odd;
  // Worked: '-', ',' and '=' in 'a-b,c=d' all become '_', giving a_b_c_d; the space in the key is
  // then escaped as %20, while the value's '%' stays.
  odd.Set("a-b", L"a-b,c=d");
  odd.Set("sp ace", L"x/y?z&w#%");
  EXPECT_EQ(odd.GetQueryUrl({}, kHost),
            std::wstring(kPrefix) +
                L"/cid=72992/path=extended_stat/vars=-a_b=a_b_c_d,-brand_id=unknown,-old_style=0,"
                L"-sp%20ace=x%2Fy%3Fz%26w%23%/*");
}

TEST(InstallStat, StandingParametersWinAndDialogKindSwitchesTheRequest) {
  InstallStatParams stat;
  stat.Set("brand_id", L"korvel");
  stat.Set("old_style", L"7");
  // The object's own brand_id beats the event's 'other', and old_style is sent as 0 even after
  // being set to 7.
  const StatParams extra{{"brand_id", L"other"}, {"z", L"1"}};
  EXPECT_EQ(stat.GetQueryUrl(extra, kHost),
            std::wstring(kPrefix) + L"/cid=72992/path=extended_stat/vars=-brand_id=korvel,-old_style=0,-z=1/*");

  // A dialog kind changes the cid and path; setting the extended kind again restores them.
  stat.SetEventKind(StatEventKind::kReinstallDialog);
  EXPECT_EQ(stat.GetQueryUrl(DialogEvent(DialogChoice::kClickedButton, L"uac_declined"), kHost),
            std::wstring(kPrefix) +
                L"/cid=72696/path=kvbrowser_reinstall_dialog/vars=-brand_id=korvel,-clicked_button=uac_declined,"
                L"-dialog_window=liteinstall,-old_style=0/*");
  stat.SetEventKind(StatEventKind::kExtendedStat);
  EXPECT_NE(stat.GetQueryUrl({}, kHost).find(L"/cid=72992/path=extended_stat/"), std::wstring::npos);
}

TEST(InstallStat, AnElementThatCannotBeEscapedIsSentEmpty) {
  InstallStatParams stat;
  stat.Set("big", std::wstring(1000, L' '));  // 3000 characters once escaped
  // 3000 escaped characters exceed the 2084-character buffer, so escaping fails and the value is
  // sent empty while its key stays.
  EXPECT_EQ(stat.GetQueryUrl({}, kHost),
            std::wstring(kPrefix) + L"/cid=72992/path=extended_stat/vars=-big=,-brand_id=unknown,-old_style=0/*");
}

TEST(InstallStat, ParamsByNumber) {
  InstallStatParams stat;
  const struct {
    StatParam param;
    const char* key;
  } keys[] = {{StatParam::kBrandId, "brand_id"},
              {StatParam::kPartnerId, "partner_id"},
              {StatParam::kBannerId, "banner_id"},
              {StatParam::kKorvelUid, "korvel_uid"},
              {StatParam::kDistrKorvelUid, "distr_korvel_uid"},
              {StatParam::kNewVersion, "new_ver"},
              {StatParam::kOldVersion, "old_ver"},
              {StatParam::kInstallType, "install_type"},
              {StatParam::kBrowserPresent, "browser_present"},
              {StatParam::kTestIds, "testids"}};
  for (const auto& k : keys) {
    stat.SetParam(k.param, std::string("v-") + k.key);
    // SetParam takes a byte string and stores a wide one; for these ASCII values each byte becomes
    // one wide character.
    EXPECT_EQ(stat.params().at(k.key), L"v-" + std::wstring(k.key, k.key + strlen(k.key)));
  }
  // A number with no key maps to nullptr, and SetParam with such a number adds nothing, so ten
  // keys remain.
  EXPECT_EQ(StatParamKey(static_cast<StatParam>(8)), nullptr);
  stat.SetParam(static_cast<StatParam>(9), "ignored");
  EXPECT_EQ(stat.params().size(), 10u);
  stat.SetParam(StatParam::kTestIds, "1/2%3B3 \xc3\xa9");
  // The UTF-8 pair C3 A9 is decoded to U+00E9, while '%3B' is kept as it is and not unescaped.
  EXPECT_EQ(stat.GetParam(StatParam::kTestIds), L"1/2%3B3 \xe9");
  EXPECT_EQ(InstallStatParams().GetParam(StatParam::kOldVersion), L"");
  stat.SetParam(StatParam::kBrowserPresent, "corporate");
  EXPECT_EQ(stat.GetParam(StatParam::kBrowserPresent), L"corporate");
  EXPECT_EQ(stat.GetParam(StatParam::kBrandId), L"");  // only three are readable
}

// Every event of the catalogue, checked as the whole request it becomes.
TEST(InstallStat, EventCatalogue) {
  InstallStatParams stat;
  stat.Set("brand_id", L"korvel");
  const std::wstring base = std::wstring(kPrefix) + L"/cid=72992/path=extended_stat/vars=";
  // Cuts off the shared prefix, so each check compares only the vars text.
  const auto url = [&](const StatParams& extra) { return stat.GetQueryUrl(extra, kHost).substr(base.size()); };

  // The scale factor is sent times 100: 1.25 gives 125 and 1.006 gives 101, so it is not
  // truncated; the resolution is sent as width x height.
  EXPECT_EQ(url(InstallerStartedEvent(1.25, 1920, 1080)),
            L"-action=installer_started,-brand_id=korvel,-dpi=125,-old_style=0,-resolution=1920x1080/*");
  EXPECT_EQ(url(InstallerStartedEvent(1.006, 800, 600)).substr(0, 59),
            L"-action=installer_started,-brand_id=korvel,-dpi=101,-old_st");

  DownloadAttemptReport failed;
  failed.error = "http-404";
  failed.attempt_number = 2;
  failed.downloaded_size = 100;
  failed.total_size = 5000000000;
  failed.url = L"http://h.example/a b?x=%41";
  failed.redirect = L"mirror.example";
  failed.x64 = true;
  // The error gets an 'attempt_2_' prefix and its '-' becomes '_'. The url is escaped twice, so
  // ':' shows as %253A and the input's '%41' as %252541, and the segment escaper then leaves every
  // '%' alone.
  EXPECT_EQ(url(DownloadErrorEvent(failed)),
            L"-action=download,-brand_id=korvel,-error=attempt_2_http_404,-old_style=0,"
            L"-redirect=mirror.example,-stage=error,"
            L"-url=http%253A%252F%252Fh.example%252Fa%2520b%253Fx%253D%252541/*");
  // The attempt event adds the number, both sizes, the status and x64=1; a total_size of
  // 5000000000 shows that sizes are not cut to 32 bits.
  EXPECT_EQ(url(DownloadAttemptEvent(failed)),
            L"-action=download_attempt,-attempt_number=2,-brand_id=korvel,-downloaded_size=100,-error=http_404,"
            L"-old_style=0,-redirect=mirror.example,-status=failed,-total_size=5000000000,"
            L"-url=http%253A%252F%252Fh.example%252Fa%2520b%253Fx%253D%252541,-x64=1/*");
  DownloadAttemptReport ok;
  ok.success = true;
  ok.error = "ignored";
  ok.attempt_number = 1;
  ok.url = L"u";
  // On success the error is dropped even though it was set, and x64 is absent when false.
  EXPECT_EQ(url(DownloadAttemptEvent(ok)),
            L"-action=download_attempt,-attempt_number=1,-brand_id=korvel,-downloaded_size=0,-old_style=0,"
            L"-status=success,-total_size=0,-url=u/*");

  EXPECT_EQ(url(DownloadStartedEvent()), L"-action=download,-brand_id=korvel,-old_style=0,-stage=started/*");
  // Durations are divided by 1000000 and truncated, so 12999999 gives 12; a failed download sends
  // no download_time.
  EXPECT_EQ(url(DownloadFinishedEvent(true, 12999999)),
            L"-action=download,-brand_id=korvel,-download_time=12,-old_style=0,-stage=finished/*");
  EXPECT_EQ(url(DownloadFinishedEvent(false, 12999999)),
            L"-action=download,-brand_id=korvel,-old_style=0,-stage=finished/*");
  EXPECT_EQ(url(SetupArchiveLockFailedEvent()), L"-action=setup_arc_lock,-brand_id=korvel,-old_style=0,-stage=error/*");
  EXPECT_EQ(url(VerificationFailedEvent()), L"-action=verification,-brand_id=korvel,-old_style=0,-stage=error/*");

  // An empty old version gives action=setup and any other gives update; each elevation kind sends
  // its own uac number.
  EXPECT_EQ(url(SetupLaunchedEvent(L"", SetupElevation::kUacDisabled)),
            L"-action=setup,-brand_id=korvel,-old_style=0,-stage=setup_exe_launched,-uac=100/*");
  EXPECT_EQ(url(SetupLaunchedEvent(L"24.1.0.1", SetupElevation::kElevatedHolder)),
            L"-action=update,-brand_id=korvel,-old_style=0,-stage=setup_exe_launched,-uac=1/*");
  EXPECT_EQ(url(SetupLaunchedEvent(L"", SetupElevation::kNotElevated)),
            L"-action=setup,-brand_id=korvel,-old_style=0,-stage=setup_exe_launched,-uac=0/*");

  // Which exit codes count as errors depends on elevation: unelevated 1, 3 and 5 and elevated 400
  // send no error, while 0, other codes and elevated 1 do. No code at all gives FailedToStart, and
  // -5 is sent as _5.
  struct ExitCase {
    std::optional<int32_t> code;
    bool elevated;
    const wchar_t* error;  // nullptr: no "error" key
  } exits[] = {{std::nullopt, false, L"FailedToStart"},
               {1, false, nullptr},
               {3, false, nullptr},
               {5, false, nullptr},
               {0, false, L"0"},
               {400, false, L"400"},
               {400, true, nullptr},
               {1, true, L"1"},
               {-5, false, L"_5"}};
  for (const ExitCase& c : exits) {
    std::wstring expected = L"-action=update,-brand_id=korvel,";
    if (c.error) expected += std::wstring(L"-error=") + c.error + L",";
    expected += L"-old_style=0,-setup_time=61,-stage=setup_exe_exited/*";
    // 61500000 gives setup_time=61.
    EXPECT_EQ(url(SetupExitedEvent(L"1.0", c.code, c.elevated, 61500000)), expected)
        << c.code.value_or(-1) << " " << c.elevated;
  }
  // kUnboundedDuration appears as 9223372036854775807, the largest int64_t, and not as a number of
  // seconds.
  EXPECT_EQ(url(SetupExitedEvent(L"", 1, false, kUnboundedDuration)),
            L"-action=setup,-brand_id=korvel,-old_style=0,-setup_time=9223372036854775807,-stage=setup_exe_exited/*");

  EXPECT_EQ(url(InstallButtonClickedEvent(true, false)),
            L"-action=install_browser_button_clicked,-brand_id=korvel,-checkbox_default=1,-checkbox_sendstat=0,"
            L"-old_style=0/*");
  // DialogEvent alone gives only the chosen key and dialog_window; brand_id and old_style come
  // from GetQueryUrl.
  EXPECT_EQ(DialogEvent(DialogChoice::kClickedLink, L"license"),
            (StatParams{{"clicked_link", L"license"}, {"dialog_window", L"liteinstall"}}));
  EXPECT_EQ(DialogEvent(DialogChoice::kChosenCheckbox, L"x"),
            (StatParams{{"chosen_checkbox", L"x"}, {"dialog_window", L"liteinstall"}}));
}

TEST(InstallStat, LaunchEventName) {
  // One quote is removed at each end independently, the text is lower-cased, backslashes turn into
  // '!', and 'Global\' goes in front.
  EXPECT_EQ(LaunchEventName(L"\"C:\\Users\\Me\\AppData\\Browser.EXE\""), L"Global\\c:!users!me!appdata!browser.exe");
  EXPECT_EQ(LaunchEventName(L"C:\\A\\b \"x\""), L"Global\\c:!a!b \"x");  // one quote at each end only
  EXPECT_EQ(LaunchEventName(L"\"\"\""), L"Global\\\"");
  // The two-character input and the empty input give no name.
  EXPECT_EQ(LaunchEventName(L"ab"), std::nullopt);
  EXPECT_EQ(LaunchEventName(L""), std::nullopt);
}

TEST(InstallStat, SummaryUrl) {
  // Times are divided by 1000000 and truncated. download_time and install_time are added only for
  // nonzero inputs, so 500000 still adds install_time=0, and the unbounded value is sent as it is.
  EXPECT_EQ(GetSummaryUrl("https://s.example", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", InstallationResult::kCancelled,
                          7999999, 0, 0),
            "https://s.example/get/browser/install?ui=1B4E28BA-2FA1-11D2-883F-0016D3CCA427&result=cancelled&time=7");
  EXPECT_EQ(GetSummaryUrl("https://s.example", "ID", InstallationResult::kSuccess, 90000000, 30000000, 500000),
            "https://s.example/get/browser/install?ui=ID&result=success&time=90&download_time=30&install_time=0");
  EXPECT_EQ(GetSummaryUrl("https://s.example", "ID", InstallationResult::kFailed, 1000000, 0, kUnboundedDuration),
            "https://s.example/get/browser/install?ui=ID&result=failed&time=1&install_time=9223372036854775807");
}

}  // namespace
}  // namespace installer
