// The installer's window as the user sees it: the theme's pictures, faces and colours on the layout's
// places; the first screen's Install button, check boxes and licence text; the progress screen's
// slide show, bar and stage label; the close and minimise buttons; the drop shadow; the keyboard
// order. The flow between the screens is MainWindow's.
#ifndef LITE_INSTALLER_UI_LITE_MAIN_WINDOW_WIN_H_
#define LITE_INSTALLER_UI_LITE_MAIN_WINDOW_WIN_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lite_installer/ui/accessible_proxy_win.h"
#include "lite_installer/ui/arrow_key_focus_hook_win.h"
#include "lite_installer/ui/image_button_win.h"
#include "lite_installer/ui/image_check_box_win.h"
#include "lite_installer/ui/installation_window_layout.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/link_label_win.h"
#include "lite_installer/ui/main_window_win.h"
#include "lite_installer/ui/picture_preload_win.h"
#include "lite_installer/ui/progress_bar_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/slide_show_win.h"
#include "lite_installer/ui/window_shadow_win.h"

namespace lite_installer {

class LiteMainWindow : public MainWindow {
 public:
  // |brand| and |params| must outlive the window. With |start_early| the installation starts now.
  LiteMainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, bool start_early);
  LiteMainWindow(const BrandPackageInfo& brand, const DistribInfoParams* params, bool start_early,
                 Environment environment);
  ~LiteMainWindow() override;

  const InstallationWindowLayout& layout() const { return *layout_; }
  const WindowShadow* shadow() const { return shadow_.get(); }
  const SlideShow* slide_show() const { return slide_show_.get(); }
  const ArrowKeyFocusHook* keyboard_hook() const { return hook_.get(); }

 protected:
  void LoadTexts() override;
  void CreateFonts() override;
  void ApplyWindowShape() override;
  void CreateLicenceText() override;
  void CreateControls() override;
  void LayoutFirstScreen() override;
  void DrawShadow() override;
  void SetTabOrderAndHook() override;
  bool IsDefaultChecked() const override;
  bool IsSendStatisticsChecked() const override;
  std::optional<bool> IsPinChecked() const override;
  void ToggleOwnDrawnCheckBox(int id) override;
  void PrepareProgressScreen() override;
  void LayoutProgressScreen() override;
  void ShowProgressBar() override;
  int ProgressBarPosition() const override;
  void ShowProgress(int percent, const std::wstring& label) override;
  void OnPaint() override;
  void OnSlideTimer() override;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
  LRESULT OnCustomDraw(NMCUSTOMDRAW* draw) override;
  void OnActivated() override;
  void ShowShadow() override;
  void HideShadow() override;
  void MoveShadow() override;
  void UpdateShadow(const ResourceBitmap& picture) override;
  ResourceBitmap ProgressBackground() const override { return progress_background_; }

 private:
  // A layout rectangle where the window uses it: inside the frame, scaled.
  RECT Place(const LayoutRect& design) const;
  void PlaceControl(int id, const RECT& rect) const;
  // Moves a sprite button to |design|'s origin at one sprite column's size.
  void PlaceButton(const ImageButton& button, const LayoutRect& design) const;
  void LayoutCheckBoxes();
  void PlaceSendStatisticsLinks();
  void PaintProgressScreen(HDC dc, const RECT& rect);
  std::unique_ptr<BackgroundSlidesPack> CreateSlidesPack() const;
  // One of the first screen's pictures, from the preload.
  ResourceBitmap Picture(ThemeImage picture);

  std::shared_ptr<InstallationWindowLayout> layout_;
  std::unique_ptr<InstallationWindowThemeBase> theme_;
  // The first screen's pictures, decoded while the dialog is created.
  std::unique_ptr<PicturePreload> preload_;

  HFONT title_font_ = nullptr;
  HFONT install_font_ = nullptr;
  HFONT text_font_ = nullptr;
  HFONT licence_link_font_ = nullptr;
  HFONT link_font_ = nullptr;
  HFONT check_box_font_ = nullptr;

  ResourceBitmap background_;
  ResourceBitmap logo_;
  ResourceBitmap minimize_glyph_;
  ResourceBitmap progress_background_;

  std::unique_ptr<StretchButton> install_button_;
  std::unique_ptr<ImageButton> close_button_;
  std::unique_ptr<ImageButton> minimize_button_;
  std::unique_ptr<AccessibleProxy> close_proxy_;
  std::unique_ptr<AccessibleProxy> minimize_proxy_;
  std::unique_ptr<ImageCheckBox> default_box_;
  std::unique_ptr<ImageCheckBox> send_statistics_box_;
  std::unique_ptr<ImageCheckBox> pin_box_;
  bool default_supported_ = true;
  std::unique_ptr<LinkLabel> licence_link_;
  std::unique_ptr<LinkLabel> privacy_link_;
  std::unique_ptr<CustomProgressBar> progress_bar_;
  std::unique_ptr<SlideShow> slide_show_;
  std::unique_ptr<WindowShadow> shadow_;
  std::unique_ptr<ArrowKeyFocusHook> hook_;
  bool title_pending_ = false;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_LITE_MAIN_WINDOW_WIN_H_
