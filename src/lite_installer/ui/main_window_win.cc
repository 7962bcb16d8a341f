/*
 * Runs the installer's dialog: it collects the brand's settings, starts the Installer, swaps the
 * first screen for the progress screen and ends the dialog. The Installer's threads reach the
 * window only through the InstallerUi methods, which post private messages through mailbox_;
 * ProcessWindowMessage then handles them on the window's thread with setup's registered messages
 * and ordinary window messages. The virtual hooks (fonts, controls, layout, shadow, painting) are
 * left to a subclass, and OnInitDialog and LayoutProgressDialog call them in a fixed order. Every
 * path that ends the dialog goes through EndWith, and ending_ keeps a second ending path from
 * running.
 */
#include "lite_installer/ui/main_window_win.h"

#include <shellapi.h>

#include <map>
#include <utility>

#include "base/log_statement.h"
#include "base/utf_string.h"
#include "installer/util/existing_install_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/config/download_page.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/switches.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/main_window_rules.h"
#include "lite_installer/ui/notice_actions_win.h"
#include "lite_installer/ui/notice_rules.h"
#include "lite_installer/ui/scale_factor.h"
#include "lite_installer/ui/window_strings_win.h"
#include "win10_default_browser/default_browser_helper_win.h"
#include "zovuzerivo/file_logger.h"

namespace lite_installer {

namespace {

// The order here is the index into stage_texts_, which stage_text and OnInitDialog both rely on.
constexpr int kStageStringIds[] = {412, 413, 414};
constexpr int kCaptionStringId = 400;

// The notices setup's messages ask for.
constexpr int kNoticeHigherVersion = 0;
constexpr int kNoticeCorpUserHigherVersion = 4;
constexpr int kNoticeCorpUserBrowserExists = 5;
constexpr int kNoticeCorporateBrowserExists = 6;

// A notice-action runner from the environment wins; otherwise one is built from the brand id and
// the download page, with an empty parameter map when params is null.
NoticeDialog::ActionRunner NoticeActionsFor(const BrandPackageInfo& brand, const DistribInfoParams* params,
                                            const MainWindow::Environment& environment) {
  if (environment.notice_actions) return environment.notice_actions;
  const std::map<std::string, std::string> no_params;
  return MakeNoticeActions(brand.brand_id(), GetDownloadPageUrl(brand, params ? params->params() : no_params));
}

}  // namespace

// command_line_ reads environment_ after the move and notices_ uses theme_inputs_ and factor_, so
// these members must be declared, and hence initialised, in this order.
MainWindow::MainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, Environment environment)
    : brand_(brand),
      params_(params),
      environment_(std::move(environment)),
      command_line_(environment_.command_line ? environment_.command_line : CommandLine::ForCurrentProcess()),
      messages_(MainWindowMessages::Register()),
      version_(base::GetWindowsVersion()),
      factor_(ScaleFactor()),
      theme_inputs_(ThemeInputsFor(version_, brand)),
      first_screen_off_(HasPresetChoices(brand, params)),
      elevation_mode_(GetUacMode(brand, params, *command_line_)),
      pin_state_(GetKvpinTrialState(params, brand, *command_line_)),
      download_button_disabled_(command_line_->HasSwitch(switches::kDisableErrorDialogDownloadButton)),
      notices_(brand.language_id(), theme_inputs_, factor_, NoticeActionsFor(brand, params, environment_)) {
  RegisterMoveMessage();
  // One confirmation dialog is made here and reused for every close question on the progress
  // screen.
  cancel_confirmation_ = notices_.CreateCancelConfirmation();
  no_user_install_ = !installer::HasNonCorporateInstall();
}

void MainWindow::StartInstaller(bool start_early) {
  start_early_ = start_early;
  // Without an early start installer_ stays null, and the paths below that need it (install click,
  // progress layout, elevation, statistics) do nothing.
  if (!start_early) return;
  installer_ = environment_.create_installer
                   ? environment_.create_installer(this)
                   : std::make_unique<Installer>(*command_line_, this, &brand_, params_, /*start_tasks=*/true);
  const char* presence = "none";
  // A corporate system install is reported even when a user install also exists.
  if (installer::HasCorporateSystemInstall()) {
    presence = "corporate";
  } else if (!no_user_install_) {
    presence = "user";
  }
  installer_->window_statistics().SetBrowserPresence(presence);
  installer_->InstallAsync();
}

MainWindow::~MainWindow() {
  // The mailbox is closed before the install thread is ended, so the window stops handling the
  // thread's posts before the thread is told to stop.
  mailbox_.Close();
  if (installer_) {
    // A thread that does not stop in time ends the process with the code the run would have had:
    // the installer's result after a finished installation, "cancelled" after any other end.
    const UINT code = end_result_ == kResultFinished ? static_cast<UINT>(installer_->result())
                                                     : static_cast<UINT>(kExitUserCancelled);
    installer_->install_thread().End(code);
    installer_.reset();
  }
  for (HICON icon : icons_) {
    if (icon) ::DestroyIcon(icon);
  }
}

WORD MainWindow::language() const { return brand_.language_id(); }

const std::wstring& MainWindow::stage_text(int string_id) const {
  for (int i = 0; i < 3; ++i) {
    if (kStageStringIds[i] == string_id) return stage_texts_[i];
  }
  // An id that is not one of the three stage ids falls back to the first stage's text.
  return stage_texts_[0];
}

// --- InstallerUi: the installer's threads. ---

void MainWindow::OnDownloadProgress(float fraction) { SetProgress(DownloadProgressPercent(fraction)); }

// The code is not used; finishing is handled on the window's thread by
// OnInstallFinishedOnWindowThread.
void MainWindow::OnInstallFinished(int32_t /*unused*/) { mailbox_.Post(kInstallFinishedMessage, 0); }

void MainWindow::OnInstallError(int32_t error_code) {
  // The code goes through UINT so that a negative code comes back intact at kInstallErrorMessage:
  // -1 travels as 0xFFFFFFFF and is cast back to -1.
  mailbox_.Post(kInstallErrorMessage, static_cast<WPARAM>(static_cast<UINT>(error_code)));
}

uintptr_t MainWindow::GetWindowHandle() { return reinterpret_cast<uintptr_t>(mailbox_.window()); }

// Posted even when called on the window's own thread, so every bar update is drawn by OnProgress
// in message order.
void MainWindow::SetProgress(int32_t percent) { mailbox_.Post(kProgressMessage, static_cast<WPARAM>(percent)); }

void MainWindow::HideCancelButton() { mailbox_.Post(kHideCancelButtonMessage, 0); }

// --- The window's thread. ---

bool MainWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  // Registered ids are compared before the switch; they lie at 0xC000 and above, so they cannot
  // match any case below.
  if (OnRegisteredMessage(message, wparam, result)) return true;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return true;
    case WM_PAINT:
      OnPaint();
      return true;
    // Returning 1 skips the background erase; OnPaint draws the whole client area.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_CTLCOLORDLG:
      *result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
      return true;
    case WM_DRAWITEM:
      *result = OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)) ? TRUE : FALSE;
      return true;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // Only custom-draw notifications are taken; any other notification goes to default handling.
      if (header->code != NM_CUSTOMDRAW) return false;
      *result = OnCustomDraw(reinterpret_cast<NMCUSTOMDRAW*>(lparam));
      return true;
    }
    case WM_NCACTIVATE:
      // OnActivated runs only when the frame turns active (wParam nonzero); the result of 1 lets
      // the change go ahead.
      if (wparam) OnActivated();
      *result = 1;
      return true;
    case WM_SYSCOMMAND:
      // The low four bits of an SC_ code are used by the system, so the value is masked before
      // comparing.
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        if (installer_) installer_->window_statistics().ReportClickedButton(L"restore");
        ::ShowWindow(window, SW_RESTORE);
        return true;
      }
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        // A close from the system menu or Alt+F4 ends the dialog at once, without the cancel
        // question that the close button asks.
        EndWith(kResultSystemClose);
        return true;
      }
      return false;
    case WM_TIMER:
      if (wparam != kSlideTimerId) return false;
      OnSlideTimer();
      return true;
    case kProgressMessage:
      OnProgress(static_cast<int>(wparam));
      return true;
    case kInstallFinishedMessage:
      OnInstallFinishedOnWindowThread();
      return true;
    case kInstallErrorMessage:
      OnInstallErrorOnWindowThread(static_cast<int>(static_cast<UINT>(wparam)));
      return true;
    case kHideCancelButtonMessage:
      if (HWND cancel = ::GetDlgItem(window, kCancelId)) ::DestroyWindow(cancel);
      return true;
    case WM_COMMAND:
      // Without a control handle, only menu (high word 0) and accelerator (high word 1) commands
      // pass; from a control, only a button click passes.
      if (lparam == 0 && HIWORD(wparam) != 0 && HIWORD(wparam) != 1) return false;
      if (lparam != 0 && HIWORD(wparam) != BN_CLICKED) return false;
      OnCommand(LOWORD(wparam));
      return true;
    case WM_DESTROY:
      // Returning false leaves WM_DESTROY to default handling after the mailbox is closed.
      mailbox_.Close();
      return false;
    default:
      return false;
  }
}

bool MainWindow::OnRegisteredMessage(UINT message, WPARAM wparam, LRESULT* result) {
  // Registered ids are 0xC000 and above, so lower messages skip the comparisons; this also keeps a
  // field left at 0 by a failed registration from matching anything.
  if (message < 0xC000) return false;
  if (message == messages_.set_install_progress) {
    const int percent = InstallStageProgressPercent(static_cast<int>(wparam));
    LOG(INFO) << "--> Installer > MainWindow::OnInstallProgress: " << percent;
    // Stage codes other than 5 and 7 map to 0 and leave the bar where it is.
    if (percent != 0) SetProgress(percent);
  } else if (message == messages_.set_import_progress) {
    LOG(INFO) << "--> Installer > MainWindow::OnImportProgress: " << static_cast<int>(wparam);
    SetProgress(ImportProgressPercent(static_cast<int>(wparam)));
  } else if (message == messages_.close_window) {
    OnCloseWindow();
  } else if (message == messages_.higher_version_exist) {
    ShowNoticeAndClose(kNoticeHigherVersion);
  } else if (message == messages_.move_window) {
    MoveShadow();
  } else if (message == messages_.corp_user_higher_version_exist) {
    ShowNoticeAndClose(kNoticeCorpUserHigherVersion);
  } else if (message == messages_.corp_user_browser_exists) {
    *result = AskWhetherToOpenTheInstalledBrowser();
    return true;
  } else if (message == messages_.corporate_browser_exists) {
    ShowNoticeAndClose(kNoticeCorporateBrowserExists);
  } else {
    return false;
  }
  *result = 0;
  return true;
}

void MainWindow::OnInitDialog() {
  // The mailbox is opened first, so posts from the installer's threads reach the window from here
  // on.
  mailbox_.Open(window());
  messages_.AllowSetupMessages(window());
  messages_.AllowMoreMessages(window());
  // Mode 1 is tried while the dialog is created; LayoutProgressDialog tries mode 0.
  StartElevatedCopyIfNeeded(1);

  ::SetWindowTextW(window(), WindowString(language(), kCaptionStringId).c_str());
  for (int i = 0; i < 3; ++i) stage_texts_[i] = WindowString(language(), kStageStringIds[i]);
  LoadTexts();
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Big and small icons are loaded at the system's sizes and kept in icons_, which the destructor
  // destroys.
  icons_[0] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
  icons_[1] = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
  if (icons_[0]) ::SendMessageW(window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons_[0]));
  if (icons_[1]) ::SendMessageW(window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons_[1]));
  // The hooks run in a fixed order: fonts before the controls that use them, then the shape and
  // licence text, then one screen's layout, and only then the shadow and keyboard order.
  CreateFonts();
  ApplyWindowShape();
  CreateLicenceText();
  CreateControls();

  if (first_screen_off_) {
    // Nothing to choose: the installation goes on as if Install had been clicked.
    started_without_click_ = true;
    // If the progress screen could not be set up (no installer, or an error was shown and the
    // window closed), the shadow and tab order are skipped.
    if (!LayoutProgressDialog()) return;
  } else {
    LayoutFirstScreen();
  }
  DrawShadow();
  SetTabOrderAndHook();
}

void MainWindow::StartElevatedCopyIfNeeded(int wanted_mode) {
  // Runs only with an installer, when the elevation mode matches the caller's, and when the
  // installer says it needs admin rights.
  if (!installer_ || elevation_mode_ != wanted_mode) return;
  if (!installer_->NeedStartThisProcessAsAdmin()) return;
  if (!installer_->StartThisProcessAsAdmin()) LOG(INFO) << "Declined running the installer as admin";
}

void MainWindow::OnCommand(int id) {
  WindowStatistics* statistics = installer_ ? &installer_->window_statistics() : nullptr;
  switch (id) {
    case kInstallId:
      OnInstallClick();
      break;
    case kEscapeId:
      // Escape is only counted; the window stays open.
      if (statistics) statistics->ReportClickedButton(L"cancel");
      break;
    case kCloseId:
      OnCloseCommand();
      break;
    case kMinimizeId:
      // The shadow is hidden first, as it is a separate window.
      HideShadow();
      ::ShowWindow(window(), SW_SHOWMINIMIZED);
      if (statistics) statistics->ReportClickedButton(L"minimize");
      break;
    case kDefaultId:
    case kSendStatisticsId:
    case kPinId:
      ToggleOwnDrawnCheckBox(id);
      if (statistics) {
        statistics->ReportChosenCheckbox(id == kDefaultId          ? L"default"
                                         : id == kSendStatisticsId ? L"sendstat"
                                                                   : L"kvpin_trial");
      }
      break;
    case kPrivacyLinkId:
      // The interface language is added as a lang query parameter.
      OpenAddress(base::Utf8ToWide(brand_.privacy_policy_url() + "?lang=" + brand_.interface_language()));
      break;
    case kLicenceLinkId:
      OpenAddress(GetLicenseUrlWithLanguage(brand_));
      break;
    default:
      break;
  }
}

void MainWindow::OpenAddress(const std::wstring& address) {
  // A hook from the environment replaces the shell launch; the link is counted either way.
  if (environment_.open_address) {
    environment_.open_address(address);
  } else {
    ::ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
  }
  if (installer_) installer_->window_statistics().ReportClickedLink(address);
}

void MainWindow::OnInstallClick() {
  // A second click does nothing; install_clicked_ is set before the first-screen and installer
  // checks, so it is set even when they return.
  if (install_clicked_) return;
  install_clicked_ = true;
  // Without a first screen the installation started by itself; the button is gone.
  if (first_screen_off_ || !installer_) return;
  installer_->OnInstallButtonPressed();
  WindowStatistics& statistics = installer_->window_statistics();
  statistics.ReportClickedButton(L"install");
  // A preset from the distribution parameters wins over the check box; the box's state counts only
  // when no preset exists.
  statistics.ReportInstallButtonClicked(GetMakeDefaultPreset(params_).value_or(IsDefaultChecked()),
                                        GetSendStatisticsPreset(params_).value_or(IsSendStatisticsChecked()));
  // The whole window is repainted and the shadow takes the progress background only when the
  // progress screen was set up.
  if (LayoutProgressDialog()) {
    ::InvalidateRect(window(), nullptr, FALSE);
    UpdateShadow(ProgressBackground());
  }
}

bool MainWindow::LayoutProgressDialog() {
  if (!installer_) return false;
  InstallChoices& choices = installer_->choices();
  choices.SetMakeDefault(GetMakeDefaultPreset(params_).value_or(IsDefaultChecked()), version_);
  choices.send_statistics = GetSendStatisticsPreset(params_).value_or(IsSendStatisticsChecked()) ? 1 : 0;
  // pin_state_ 0 always installs the pin; otherwise the box decides, and no box means no install.
  choices.install_kvpin = pin_state_ == 0 ? true : IsPinChecked().value_or(false);
  StartElevatedCopyIfNeeded(0);

  HideShadow();
  ::SetFocus(window());
  taskbar_.Start(window());
  PrepareProgressScreen();

  // An error that came before the progress screen was stored by OnInstallErrorOnWindowThread and
  // is shown now, instead of swapping the screens.
  if (pending_error_ != 0) {
    ShowErrorAndClose(pending_error_);
    return false;
  }

  for (int id : FirstScreenControlIds(first_screen_off_)) {
    // GetDlgItem finds one control per call, so the loop removes every control with this id; a
    // failed destroy stops it, which would otherwise repeat forever on the same control.
    while (HWND control = ::GetDlgItem(window(), id)) {
      if (!::DestroyWindow(control)) break;
    }
  }
  LayoutProgressScreen();
  ShowProgressBar();
  ::SetTimer(window(), kSlideTimerId, kSlideTimerMs, nullptr);
  installer_->ContinueInstallation();
  // Set before SetProgress(0), whose post is handled later by OnProgress, which drops updates
  // until this flag is set.
  progress_shown_ = true;
  SetProgress(0);
  return true;
}

void MainWindow::OnProgress(int percent) {
  if (!progress_shown_) return;
  // The first update is always drawn, so the label appears even at 0; after that, a position equal
  // to the bar's is skipped.
  if (first_update_taken_ && percent == ProgressBarPosition()) return;
  first_update_taken_ = true;
  ShowProgress(percent, FormatStageLabel(stage_text(StageStringId(percent)), percent));
  taskbar_.Set(percent);
}

void MainWindow::OnInstallFinishedOnWindowThread() {
  // Finishing before the installation has started, or after another ending path began, is ignored.
  if (!InstallationStarted() || ending_) return;
  EndWith(kResultFinished);
}

void MainWindow::OnInstallErrorOnWindowThread(int code) {
  // The code is kept even when it cannot be shown yet, so LayoutProgressDialog can show it later.
  pending_error_ = code;
  if (!InstallationStarted() || ending_) return;
  ShowErrorAndClose(code);
}

void MainWindow::ShowErrorAndClose(int error_code) {
  HideAndShow(
      notices_.CreateForError(error_code, download_button_disabled_, zovuzerivo::LogFilePathIn(brand_.temp_dir())));
}

void MainWindow::ShowNoticeAndClose(int kind) { HideAndShow(notices_.CreateNotice(kind)); }

void MainWindow::HideAndShow(std::unique_ptr<NoticeDialog> notice) {
  if (ending_) return;
  // Set before the modal notice, so messages handled during its loop (a close from setup, a second
  // error) do not end the dialog again.
  ending_ = true;
  ::ShowWindow(window(), SW_HIDE);
  HideShadow();
  if (notice) notice->DoModal(window());
  // Ends with kResultFinished after a notice too, so the destructor takes the installer's own
  // result as the exit code.
  EndWith(kResultFinished);
}

LRESULT MainWindow::AskWhetherToOpenTheInstalledBrowser() {
  const std::unique_ptr<NoticeDialog> notice = notices_.CreateNotice(kNoticeCorpUserBrowserExists);
  if (!notice) return 0;
  return notice->DoModal(window()) == NoticeDialog::kFirstButtonId ? 1 : 0;
}

void MainWindow::OnCloseCommand() {
  if (ending_) return;
  WindowStatistics* statistics = installer_ ? &installer_->window_statistics() : nullptr;
  // The question is asked only on the progress screen; on the first screen the window closes at
  // once.
  if (progress_shown_) {
    const INT_PTR answer =
        cancel_confirmation_ ? cancel_confirmation_->DoModal(window()) : NoticeDialog::kCloseButtonId;
    // The window may have been closed for good while the question was up.
    if (ending_) return;
    // Any other answer keeps the installation going.
    if (answer != NoticeDialog::kSecondButtonId && answer != NoticeDialog::kCloseButtonId) {
      cancel_confirmation_->Detach();
      return;
    }
    if (installer_) installer_->IncrementCancellationCount();
    if (statistics) statistics->ReportClickedButton(L"cancel");
  } else if (statistics) {
    statistics->ReportClickedButton(L"close");
  }
  HideShadow();
  EndWith(kResultClosedByUser);
}

void MainWindow::OnCloseWindow() {
  if (ending_) return;
  // Setup sends this on its way out and waits for the answer: answered now, so that setup can end
  // while this thread waits for the install thread, which waits for setup.
  if (::InSendMessage()) ::ReplyMessage(0);
  HideShadow();
  ::ShowWindow(window(), SW_HIDE);
  LOG(INFO) << "--> Installer > MainWindow::OnCloseWindow";
  // A timeout is only logged; the dialog ends anyway.
  if (installer_ && !installer_->WaitForInstallAsync()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "--> Installer > MainWindow::OnCloseWindow: WaitForInstallAsync timeout";
  }
  EndWith(kResultFinished);
  // When this arrives while the cancel question is open, that dialog is ended with its first
  // button; OnCloseCommand then sees ending_ and returns.
  if (cancel_confirmation_ && cancel_confirmation_->window() && ::IsWindow(cancel_confirmation_->window())) {
    ::EndDialog(cancel_confirmation_->window(), NoticeDialog::kFirstButtonId);
  }
  ::KillTimer(window(), kSlideTimerId);
}

void MainWindow::EndWith(INT_PTR result) {
  // ending_ and end_result_ are set before EndDialog, and the destructor reads end_result_ to pick
  // the thread's exit code.
  ending_ = true;
  end_result_ = result;
  ::EndDialog(window(), result);
}

}  // namespace lite_installer
