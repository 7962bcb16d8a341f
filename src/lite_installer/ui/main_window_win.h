// The installer's window: its screens and their flow. The first screen offers Install (and the
// check boxes); the click hands the user's choices to the installer, which has been downloading
// since the window was made, and brings up the progress screen. The window reflects the installer's
// progress, setup's and the new browser's messages, shows a notice when something went wrong and
// then closes, and asks before it cancels a running installation.
//
// The installer reports from its own threads; everything it says reaches the window as a message
// posted to it (window_mailbox_win.h), so every screen change, notice and end of the dialog happens
// on the window's thread. What the screens look like is the derived window's (lite_main_window_win.h).
#ifndef LITE_INSTALLER_UI_MAIN_WINDOW_WIN_H_
#define LITE_INSTALLER_UI_MAIN_WINDOW_WIN_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/windows_version.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/ui/dialog_window_win.h"
#include "lite_installer/ui/main_window_messages_win.h"
#include "lite_installer/ui/notice_dialog_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/taskbar_progress_win.h"
#include "lite_installer/ui/window_mailbox_win.h"
#include "lite_installer/ui/window_theme.h"

namespace lite_installer {

class BrandPackageInfo;
class CommandLine;
class DistribInfoParams;
class Installer;

class MainWindow : public DialogWindow, public InstallerUi {
 public:
  static constexpr int kDialogId = 901;
  static constexpr int kIconId = 900;
  // Controls of the window's template, and those made at run time.
  static constexpr int kInstallId = 1;
  static constexpr int kEscapeId = 2;
  static constexpr int kTitleId = 107;
  static constexpr int kDefaultId = 109;
  static constexpr int kSendStatisticsId = 110;
  static constexpr int kPinId = 112;
  static constexpr int kCancelId = 212;
  static constexpr int kCloseId = 213;
  static constexpr int kMinimizeId = 214;
  static constexpr int kProgressBarId = 215;
  static constexpr int kPrivacyLinkId = 218;
  static constexpr int kLicenceTextId = 222;
  static constexpr int kLicenceLinkId = 223;
  static constexpr int kStageLabelId = 224;
  // The slide show's timer.
  static constexpr UINT_PTR kSlideTimerId = 100;
  static constexpr UINT kSlideTimerMs = 20;

  // Results of the dialog.
  static constexpr INT_PTR kResultFinished = 1;
  static constexpr INT_PTR kResultSystemClose = 2;
  static constexpr INT_PTR kResultClosedByUser = 213;

  // What the window uses of the system beyond its own drawing; tests replace parts of it. An empty
  // member takes the system's.
  struct Environment {
    // The installer's command line (null: the process's).
    const CommandLine* command_line = nullptr;
    // Makes the window's installer, reporting to |ui|.
    std::function<std::unique_ptr<Installer>(InstallerUi* ui)> create_installer;
    // Whether the browser can be made the default one here.
    std::function<bool()> default_browser_supported;
    // Opens an address in the user's browser.
    std::function<void(const std::wstring& address)> open_address;
    // What a notice's first button does.
    NoticeDialog::ActionRunner notice_actions;
    // Where the slide show fetches more slides ("" fetches none); unset: the brand's slide address.
    std::optional<std::string> slide_base_url;
  };

  ~MainWindow() override;

  // InstallerUi, called from the installer's threads.
  void OnDownloadProgress(float fraction) override;
  void OnSlowDownload() override {}
  void OnRemainingTime(int32_t /*seconds*/, int32_t /*kind*/) override {}
  void OnInstallFinished(int32_t unused) override;
  void OnInstallError(int32_t error_code) override;
  uintptr_t GetWindowHandle() override;
  void SetProgress(int32_t percent) override;
  void HideCancelButton() override;

  Installer* installer() const { return installer_.get(); }
  // What the dialog ended with; 0 while it runs.
  INT_PTR end_result() const { return end_result_; }
  bool first_screen_off() const { return first_screen_off_; }
  int elevation_mode() const { return elevation_mode_; }
  bool progress_shown() const { return progress_shown_; }

 protected:
  MainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, Environment environment);

  // The derived window calls it last in its constructor: with |start_early| the installer is made
  // and its install thread starts, so the download runs while the user reads the first screen.
  void StartInstaller(bool start_early);

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  int GetDialogId() const override { return kDialogId; }

  // --- What the screens look like, in the order the dialog's start uses them. ---
  // Pictures and control texts.
  virtual void LoadTexts() = 0;
  virtual void CreateFonts() = 0;
  // Size, rounded corners, centring.
  virtual void ApplyWindowShape() = 0;
  // The licence text with its link, as pieces of controls.
  virtual void CreateLicenceText() = 0;
  virtual void CreateControls() = 0;
  // Title, check boxes, Install and close buttons of the first screen.
  virtual void LayoutFirstScreen() = 0;
  virtual void DrawShadow() = 0;
  virtual void SetTabOrderAndHook() = 0;
  // The check boxes' states as the user left them; no pin box gives nullopt.
  virtual bool IsDefaultChecked() const = 0;
  virtual bool IsSendStatisticsChecked() const = 0;
  virtual std::optional<bool> IsPinChecked() const = 0;
  // A check box drew itself and keeps its state itself (no visual styles).
  virtual void ToggleOwnDrawnCheckBox(int id) = 0;
  // The progress screen's bar, label, minimise button and slide show, made before the first
  // screen's controls go.
  virtual void PrepareProgressScreen() = 0;
  // The progress screen's minimise button, and its title when the first screen is off.
  virtual void LayoutProgressScreen() = 0;
  // Shows the bar at 0 and gives it the focus.
  virtual void ShowProgressBar() = 0;
  virtual int ProgressBarPosition() const = 0;
  // Moves the bar and shows |label| beside it.
  virtual void ShowProgress(int percent, const std::wstring& label) = 0;
  virtual void OnPaint() = 0;
  virtual void OnSlideTimer() = 0;
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& item) = 0;
  virtual LRESULT OnCustomDraw(NMCUSTOMDRAW* draw) = 0;
  // The window was activated: the Install button hides its focus rectangle.
  virtual void OnActivated() = 0;
  virtual void ShowShadow() = 0;
  virtual void HideShadow() = 0;
  virtual void MoveShadow() = 0;
  // The shadow's bands from |picture| (Windows 8 and later).
  virtual void UpdateShadow(const ResourceBitmap& picture) = 0;
  virtual ResourceBitmap ProgressBackground() const = 0;

  // --- For the derived window. ---
  const BrandPackageInfo& brand() const { return brand_; }
  const DistribInfoParams* params() const { return params_; }
  const CommandLine& command_line() const { return *command_line_; }
  const Environment& environment() const { return environment_; }
  const ThemeInputs& theme_inputs() const { return theme_inputs_; }
  base::WindowsVersion version() const { return version_; }
  double factor() const { return factor_; }
  WORD language() const;
  int pin_state() const { return pin_state_; }
  bool start_early() const { return start_early_; }
  const std::wstring& stage_text(int string_id) const;

 private:
  void OnInitDialog();
  void OnInstallClick();
  bool LayoutProgressDialog();
  void OnProgress(int percent);
  void OnCloseCommand();
  void OnCloseWindow();
  void OnInstallFinishedOnWindowThread();
  void OnInstallErrorOnWindowThread(int code);
  // The notice of |error_code|, or notice |kind|, then the end.
  void ShowErrorAndClose(int error_code);
  void ShowNoticeAndClose(int kind);
  // Hides the window, shows |notice| (if any) over it and ends the dialog with 1.
  void HideAndShow(std::unique_ptr<NoticeDialog> notice);
  LRESULT AskWhetherToOpenTheInstalledBrowser();
  bool OnRegisteredMessage(UINT message, WPARAM wparam, LRESULT* result);
  void OnCommand(int id);
  void OpenAddress(const std::wstring& address);
  void StartElevatedCopyIfNeeded(int wanted_mode);
  void EndWith(INT_PTR result);
  // Whether the installation counts as started by the user (the click, or the start without a
  // first screen).
  bool InstallationStarted() const { return install_clicked_ || started_without_click_; }

  const BrandPackageInfo& brand_;
  const DistribInfoParams* const params_;
  const Environment environment_;
  const CommandLine* const command_line_;
  const MainWindowMessages messages_;
  const base::WindowsVersion version_;
  const double factor_;
  const ThemeInputs theme_inputs_;
  const bool first_screen_off_;
  const int elevation_mode_;
  const int pin_state_;
  const bool download_button_disabled_;
  bool no_user_install_ = false;
  bool start_early_ = false;
  NoticeDialogFactory notices_;
  std::unique_ptr<NoticeDialog> cancel_confirmation_;
  TaskbarProgress taskbar_;
  std::wstring stage_texts_[3];
  HICON icons_[2] = {nullptr, nullptr};

  bool install_clicked_ = false;
  bool started_without_click_ = false;
  bool progress_shown_ = false;
  bool first_update_taken_ = false;
  // Written on the window thread only, from the installer's posted error.
  int pending_error_ = 0;
  bool ending_ = false;
  INT_PTR end_result_ = 0;

  // Declared before the installer: its threads post here until the installer is gone.
  WindowMailbox mailbox_;
  std::unique_ptr<Installer> installer_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_MAIN_WINDOW_WIN_H_
