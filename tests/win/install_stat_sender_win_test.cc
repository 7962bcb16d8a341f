/*
 * Tests how the install statistics sender seeds its parameters from browser registry values and
 * the machine, and how it writes and removes the install_stat value. Also tests how the reporter
 * routes ordinary events and dialog events to their separate statistics requests, including from
 * two threads at once. Reporters here send through RecordingSender, which appends each URL to a
 * local vector. The fixture clears the browser values before and after each test, so no test sees
 * another's values through the sender's seeding.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "installer/util/endpoints.h"
#include "installer/util/install_stat_sender_win.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "redirecting_sender_win.h"
#include "zovuzerivo/user_id.h"

namespace installer {
namespace {

// Must name every browser value a test here stores, or a later test would read it back.
constexpr const wchar_t* kValues[] = {L"install_stat", L"InstallerSuccessLaunchCmdLine", L"kpv", L"pv"};

// Clears the browser values the statistics read, before and after each test.
class InstallStatSenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const wchar_t* value : kValues) RemoveBrowserValue(value);
  }
};

TEST_F(InstallStatSenderTest, SeedsFromTheRegistryAndTheMachine) {
  // install_stat holds keys and values on alternating lines; "launched" is stored as "stale" to
  // show that the sender recomputes it.
  ASSERT_TRUE(StoreBrowserValue(L"install_stat", L"brand_id\nkorvel\nold_ver\n24.1\nlaunched\nstale\n"));
  ASSERT_TRUE(StoreBrowserValue(L"kpv", L"25.0"));
  const std::wstring browser = L"C:\\Users\\Me\\Korvel\\Browser" + std::to_wstring(::GetCurrentProcessId()) + L".EXE";
  // The process id in the path keeps the derived event name unique to this test process.
  ASSERT_TRUE(StoreBrowserValue(L"InstallerSuccessLaunchCmdLine", L"\"" + browser + L"\""));
  {
    // Not launched: nobody holds the event.
    InstallStatSender sender;
    // No event of the derived name exists yet, so "launched" is "false" despite the stored
    // "stale".
    EXPECT_EQ(sender.params().params().at("launched"), L"false");
  }
  // Stored again because destroying the first sender cleared install_stat, as the end of this test
  // checks.
  ASSERT_TRUE(StoreBrowserValue(L"install_stat", L"brand_id\nkorvel\nold_ver\n24.1\nlaunched\nstale\n"));
  // Lowercased launch path with backslashes as '!': C:\Users\Me\Korvel\Browser123.EXE becomes
  // Global\c:!users!me!korvel!browser123.exe.
  std::wstring event_name = L"Global\\c:!users!me!korvel!browser" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
  // Only the event's existence matters; it is never signalled.
  const base::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, event_name.c_str()));
  ASSERT_TRUE(event.IsValid());

  auto sender = std::make_unique<InstallStatSender>();
  const StatParams& params = sender->params().params();
  EXPECT_EQ(params.at("launched"), L"true");
  EXPECT_EQ(params.at("brand_id"), L"korvel");
  // The stored old_ver wins over kpv's "25.0".
  EXPECT_EQ(params.at("old_ver"), L"24.1");  // an earlier process's value stays
  EXPECT_EQ(sender->GetParam(StatParam::kOldVersion), L"24.1");
  EXPECT_EQ(params.at("installer_type"), L"lite");
  EXPECT_EQ(params.at("lite_ver").empty(), false);
  EXPECT_EQ(params.at("ui"), base::Utf8ToWide(zovuzerivo::StripUserIdBraces(zovuzerivo::GetUserId())));
  EXPECT_EQ(params.at("ui").find(L'{'), std::wstring::npos);

  // Adds browser_present so the stored text below holds a key that was not seeded.
  sender->SetParam(StatParam::kBrowserPresent, "user");
  sender->StoreInstallStat();
  EXPECT_EQ(ReadBrowserValue(L"install_stat"), SerializeInstallStat(params));
  // In the stored text itself: the pairs in key order, each as a key line and a value line.
  const std::wstring stored = ReadBrowserValue(L"install_stat");
  // Keys come out in sorted order: brand_id, browser_present, installer_type, launched.
  EXPECT_EQ(stored.rfind(L"brand_id\nkorvel\nbrowser_present\nuser\ninstaller_type\nlite\nlaunched\ntrue\n", 0), 0u)
      << base::WideToUtf8(stored);
  EXPECT_NE(stored.find(L"\nold_ver\n24.1\n"), std::wstring::npos);
  // Destroying the sender removes install_stat from the registry.
  sender.reset();
  EXPECT_EQ(ReadBrowserValue(L"install_stat"), L"");
}

// kpv takes precedence over pv: with only pv the old version is "23.9", and once kpv is set it is
// "25.0".
TEST_F(InstallStatSenderTest, OldVersionFromKpvThenPv) {
  ASSERT_TRUE(StoreBrowserValue(L"pv", L"23.9"));
  // Each temporary sender rereads the registry when it is built.
  EXPECT_EQ(InstallStatSender().GetParam(StatParam::kOldVersion), L"23.9");
  ASSERT_TRUE(StoreBrowserValue(L"kpv", L"25.0"));
  EXPECT_EQ(InstallStatSender().GetParam(StatParam::kOldVersion), L"25.0");
}

TEST(RedirectHost, HostOfTheRedirectAddress) {
  // The host keeps its case and drops the scheme, port, user info, path, query and fragment.
  EXPECT_EQ(RedirectHost(L"http://mirror.example:8080/a%20b/../c?x=1#f"), L"mirror.example");
  EXPECT_EQ(RedirectHost(L"https://User:pw@CDN2.Example.com/browser-setup.arc"), L"CDN2.Example.com");
  // Empty or unparsable input gives nullopt rather than an empty host.
  EXPECT_EQ(RedirectHost(L""), std::nullopt);
  EXPECT_EQ(RedirectHost(L"no address at all"), std::nullopt);
}

TEST_F(InstallStatSenderTest, ReporterSendsEventsAndDialogEventsToTheirRequests) {
  std::vector<std::wstring> urls;
  {
    // The reporter owns the RecordingSender; each sent request appends one URL to urls.
    lite_installer::StatReporter reporter(std::make_unique<test::RecordingSender>(&urls));
    reporter.SetParam(StatParam::kBrandId, "korvel");
    EXPECT_EQ(reporter.GetParam(StatParam::kBrandId), L"");  // not one of the readable three
    EXPECT_TRUE(reporter.SendDialogEvent(DialogEvent(DialogChoice::kClickedButton, L"uac_declined")));
    EXPECT_TRUE(reporter.Send(DownloadStartedEvent()));
    reporter.StoreInstallStat();
    EXPECT_NE(ReadBrowserValue(L"install_stat").find(L"brand_id\nkorvel\n"), std::wstring::npos);
  }
  // Destroying the reporter clears install_stat, just as destroying a sender does.
  EXPECT_EQ(ReadBrowserValue(L"install_stat"), L"");
  ASSERT_EQ(urls.size(), 2u);
  const std::wstring prefix = base::Utf8ToWide(std::string(installer::endpoints::kStatisticsHost) +
                                               "/installstats/send/dtype=stred/pid=457/cid=");
  // Dialog events go to cid 72696 and path kvbrowser_reinstall_dialog, carrying brand_id and
  // dialog_window=liteinstall.
  EXPECT_EQ(urls[0].rfind(prefix + L"72696/path=kvbrowser_reinstall_dialog/vars=-brand_id=korvel,-clicked_button="
                                   L"uac_declined,-dialog_window=liteinstall,",
                          0),
            0u)
      << urls[0];
  // Ordinary events go to cid 72992 and path extended_stat, with vars in key order.
  EXPECT_EQ(urls[1].rfind(prefix + L"72992/path=extended_stat/vars=-action=download,-brand_id=korvel,", 0), 0u)
      << urls[1];
}

// What the window reports through the installer: dialog events under their own request, the Install
// click as an ordinary event.
TEST_F(InstallStatSenderTest, WindowReportsReachTheirRequests) {
  std::vector<std::wstring> urls;
  {
    // The reporter is moved into the installer; no brand id is set, so the URLs below carry
    // brand_id=unknown.
    lite_installer::Installer installer(
        lite_installer::CommandLine(L"lite.exe"), nullptr, nullptr, nullptr, false,
        std::make_unique<lite_installer::StatReporter>(std::make_unique<test::RecordingSender>(&urls)));
    installer.window_statistics().ReportClickedButton(L"minimize");
    // The link is encoded: '/' becomes %2F, '?' becomes %3F and '=' becomes '_', giving
    // https:%2F%2Fkorvel.example%2Flicence%3Flang_uk.
    installer.window_statistics().ReportClickedLink(L"https://korvel.example/licence?lang=uk");
    installer.window_statistics().ReportChosenCheckbox(L"default");
    // The arguments (true, false) appear as checkbox_default=1 and checkbox_sendstat=0.
    installer.window_statistics().ReportInstallButtonClicked(true, false);
  }
  const std::wstring prefix = base::Utf8ToWide(std::string(installer::endpoints::kStatisticsHost) +
                                               "/installstats/send/dtype=stred/pid=457/cid=");
  const std::wstring dialog = prefix + L"72696/path=kvbrowser_reinstall_dialog/vars=-brand_id=unknown,";
  const std::wstring event = prefix + L"72992/path=extended_stat/vars=-action=install_browser_button_clicked,";
  const struct {
    const std::wstring& start;
    const wchar_t* holds;
  } expected[] = {
      {dialog, L",-clicked_button=minimize,-dialog_window=liteinstall,"},
      {dialog, L",-clicked_link=https:%2F%2Fkorvel.example%2Flicence%3Flang_uk,-dialog_window=liteinstall,"},
      {dialog, L",-chosen_checkbox=default,-dialog_window=liteinstall,"},
      {event, L",-checkbox_default=1,-checkbox_sendstat=0,"},
  };
  // One URL per report, in the order the reports were made.
  ASSERT_EQ(urls.size(), std::size(expected));
  for (size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(urls[i].rfind(expected[i].start, 0), 0u) << base::WideToUtf8(urls[i]);
    EXPECT_NE(urls[i].find(expected[i].holds), std::wstring::npos) << base::WideToUtf8(urls[i]);
  }
}

// The window's thread sends dialog events (a declined elevation prompt, its buttons) while the install
// thread sets parameters and sends its own events: no event may go out under the other kind.
TEST_F(InstallStatSenderTest, EventsFromTwoThreadsKeepTheirKinds) {
  // Each thread makes this many calls, so 800 URLs are expected in all.
  constexpr int kRounds = 400;
  std::vector<std::wstring> urls;
  {
    lite_installer::StatReporter reporter(std::make_unique<test::RecordingSender>(&urls));
    struct Thread {
      lite_installer::StatReporter* reporter;
      HANDLE start;
      bool dialog;
      static DWORD WINAPI Run(void* context) {
        // Both threads block on one manual-reset event, so they start together and their calls
        // interleave.
        const auto* self = static_cast<Thread*>(context);
        ::WaitForSingleObject(self->start, INFINITE);
        for (int i = 0; i < kRounds; ++i) {
          if (self->dialog) {
            self->reporter->SendDialogEvent(DialogEvent(DialogChoice::kClickedButton, L"uac_declined"));
          } else {
            // The install thread changes shared parameters between sends while the window thread
            // sends dialog events.
            self->reporter->SetParam(StatParam::kNewVersion, "25.2." + std::to_string(i));
            self->reporter->Send(DownloadStartedEvent());
          }
        }
        return 0;
      }
    };
    const base::ScopedHandle start(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Thread threads[] = {{&reporter, start.Get(), true}, {&reporter, start.Get(), false}};
    const base::ScopedHandle window(::CreateThread(nullptr, 0, &Thread::Run, &threads[0], 0, nullptr));
    const base::ScopedHandle install(::CreateThread(nullptr, 0, &Thread::Run, &threads[1], 0, nullptr));
    ASSERT_TRUE(window.IsValid() && install.IsValid());
    ::SetEvent(start.Get());
    const HANDLE both[] = {window.Get(), install.Get()};
    // Waits for both threads at once, for up to 60 seconds.
    ASSERT_EQ(::WaitForMultipleObjects(2, both, TRUE, 60000), WAIT_OBJECT_0);
  }
  ASSERT_EQ(urls.size(), 2u * kRounds);
  int dialogs = 0;
  for (const std::wstring& url : urls) {
    // The dialog marker decides the kind, and each URL must then carry that kind's cid and path.
    const bool dialog = url.find(L"clicked_button=uac_declined") != std::wstring::npos;
    dialogs += dialog;
    EXPECT_NE(url.find(dialog ? L"/cid=72696/path=kvbrowser_reinstall_dialog/" : L"/cid=72992/path=extended_stat/"),
              std::wstring::npos)
        << base::WideToUtf8(url);
  }
  // Exactly half of the URLs are dialog events: none were lost or sent under the other kind.
  EXPECT_EQ(dialogs, kRounds);
}

}  // namespace
}  // namespace installer
