// A notice: a small borderless white card with a title, an optional grey text, one or two buttons,
// a close cross and a drop shadow, run modally over the window (or alone). It ends with 1 (the
// first button, after its action ran), 212 (the second) or 213 (the cross).
#ifndef LITE_INSTALLER_UI_NOTICE_DIALOG_WIN_H_
#define LITE_INSTALLER_UI_NOTICE_DIALOG_WIN_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "lite_installer/ui/accessible_proxy_win.h"
#include "lite_installer/ui/dialog_window_win.h"
#include "lite_installer/ui/image_button_win.h"
#include "lite_installer/ui/notice_rules.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/window_theme.h"

namespace lite_installer {

class NoticeDialog : public DialogWindow {
 public:
  static constexpr int kDialogId = 100;
  static constexpr int kTitleId = 107;
  static constexpr int kTextId = -1;
  static constexpr int kFirstButtonId = 1;
  static constexpr int kSecondButtonId = 212;
  static constexpr int kCloseButtonId = 213;
  // The close cross's accessible name.
  static constexpr int kCloseNameStringId = 416;

  // What the first button's action does; the default opens addresses and starts programs.
  using ActionRunner = std::function<void(NoticeAction action)>;

  // |spec| from NoticeSpecFor; the texts come from the string table of |language| (English where it
  // lacks one); |text_suffix| is appended to the text (kind 14's log file path). |inputs| chooses
  // the faces and the pictures, |factor| scales the notice.
  NoticeDialog(const NoticeSpec& spec, WORD language, const ThemeInputs& inputs, double factor,
               const std::wstring& text_suffix, ActionRunner action);
  ~NoticeDialog() override;

  const NoticeGeometry& geometry() const { return geometry_; }
  HWND shadow_window() const { return shadow_; }
  const std::wstring& title() const { return title_; }
  const std::wstring& text() const { return text_; }

 protected:
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  int GetDialogId() const override { return kDialogId; }

 private:
  void OnInitDialog();
  void ComputeLayout();
  void PlaceControls();
  void DrawShadow();
  void MoveShadow();
  SIZE Measure(const std::wstring& text, HFONT font) const;

  const NoticeSpec spec_;
  const WORD language_;
  const ThemeInputs inputs_;
  const double factor_;
  const ActionRunner action_;
  std::wstring title_;
  std::wstring text_;
  std::wstring first_button_text_;
  std::wstring second_button_text_;
  HFONT title_font_ = nullptr;
  HFONT text_font_ = nullptr;
  HFONT button_font_ = nullptr;
  ResourceBitmap background_;
  NoticeGeometry geometry_;
  std::unique_ptr<StretchButton> first_button_;
  std::unique_ptr<StretchButton> second_button_;
  std::unique_ptr<ImageButton> close_button_;
  std::unique_ptr<AccessibleProxy> close_proxy_;
  HWND shadow_ = nullptr;
};

// Makes notices of a kind, or for an installer error, for a brand's language.
class NoticeDialogFactory {
 public:
  NoticeDialogFactory(WORD language, const ThemeInputs& inputs, double factor, NoticeDialog::ActionRunner action)
      : language_(language), inputs_(inputs), factor_(factor), action_(std::move(action)) {}

  // Null for a number that is no kind.
  std::unique_ptr<NoticeDialog> CreateNotice(int kind, const std::wstring& log_file_path = std::wstring()) const;
  std::unique_ptr<NoticeDialog> CreateCancelConfirmation() const { return CreateNotice(kNoticeCancelConfirmation); }
  std::unique_ptr<NoticeDialog> CreateDiskSpaceNotice() const { return CreateNotice(kNoticeNotEnoughDiskSpace); }
  // The notice of an installer error code (none for 0).
  std::unique_ptr<NoticeDialog> CreateForError(int code, bool download_button_disabled,
                                               const std::wstring& log_file_path) const;

 private:
  const WORD language_;
  const ThemeInputs inputs_;
  const double factor_;
  const NoticeDialog::ActionRunner action_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_NOTICE_DIALOG_WIN_H_
