// The window's custom controls as screen readers see them (in-process, as Wine answers only there):
// the progress bar with its value, and a link.
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>

#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/accessible_proxy_win.h"
#include "lite_installer/ui/drawing_win.h"
#include "lite_installer/ui/image_check_box_win.h"
#include "lite_installer/ui/link_label_win.h"
#include "lite_installer/ui/link_markup.h"
#include "lite_installer/ui/progress_bar_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "lite_installer/ui/window_strings_win.h"
#include "string_ids.h"

namespace lite_installer {
namespace {

// The control's accessible object, asked the way Wine answers (see the notice dialog's test).
IAccessible* AccessibleOf(HWND control) {
  const LRESULT answer = ::SendMessageW(control, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  IAccessible* accessible = nullptr;
  if (answer <= 0 || FAILED(::ObjectFromLresult(answer, kIIDAccessible, 0, reinterpret_cast<void**>(&accessible)))) {
    return nullptr;
  }
  return accessible;
}

VARIANT Self() {
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

class WindowControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 500, 200, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override { ::DestroyWindow(parent_); }

  GraphicsRuntime runtime_;
  HWND parent_ = nullptr;
};

TEST_F(WindowControlsTest, ProgressBarReadsAsAProgressBarWithItsValue) {
  HWND bar = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 60, 100, 393, 5, parent_, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(bar, nullptr);
  CustomProgressBar progress(bar, ResourceBitmap::FromResourcePair(2038, 2039, 1.0),
                             ResourceBitmap::FromResourcePair(2040, 2041, 1.0), ResourceBitmap());
  progress.SetRange(0, 100);
  progress.SetPos(50);
  EXPECT_EQ(progress.GetPos(), 50);
  // Colour requests are swallowed: the pictures decide.
  EXPECT_EQ(::SendMessageW(bar, PBM_SETBARCOLOR, 0, RGB(255, 0, 0)), 0);

  IAccessible* accessible = AccessibleOf(bar);
  ASSERT_NE(accessible, nullptr);
  VARIANT role;
  ::VariantInit(&role);
  EXPECT_EQ(accessible->get_accRole(Self(), &role), S_OK);
  EXPECT_EQ(role.lVal, 48);
  BSTR value = nullptr;
  EXPECT_EQ(accessible->get_accValue(Self(), &value), S_OK);
  EXPECT_EQ(std::wstring(value ? value : L""), L"50%");
  ::SysFreeString(value);
  accessible->Release();
}

TEST_F(WindowControlsTest, LinkReadsAsALinkWithItsWordsAndShowsAHand) {
  HWND button = ::CreateWindowExW(0, L"Button", L"License agreement", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 120,
                                  16, parent_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(button, nullptr);
  // String 462 without its link brackets.
  const std::wstring name = LinkMarkup::PlainText(WindowString(kEnglishLanguageId, IDS_LICENSE_LINK_NAME));
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.find(L"(("), std::wstring::npos);
  EXPECT_NE(name.find(L"License Agreement."), std::wstring::npos);
  LinkLabel link(button, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)), RGB(0, 0, 0), 168, ResourceBitmap(),
                 name);
  IAccessible* accessible = AccessibleOf(button);
  ASSERT_NE(accessible, nullptr);
  VARIANT role;
  ::VariantInit(&role);
  EXPECT_EQ(accessible->get_accRole(Self(), &role), S_OK);
  EXPECT_EQ(role.lVal, 30);
  BSTR read = nullptr;
  EXPECT_EQ(accessible->get_accName(Self(), &read), S_OK);
  EXPECT_EQ(std::wstring(read ? read : L""), name);
  ::SysFreeString(read);
  // A question the proxy has no answer of its own for goes to the standard object (or says so).
  BSTR help = nullptr;
  const HRESULT forwarded = accessible->get_accHelp(Self(), &help);
  EXPECT_TRUE(forwarded == S_OK || forwarded == S_FALSE || forwarded == E_NOTIMPL || forwarded == DISP_E_MEMBERNOTFOUND)
      << std::hex << forwarded;
  ::SysFreeString(help);
  EXPECT_EQ(accessible->get_accName(Self(), nullptr), E_INVALIDARG);
  accessible->Release();

  EXPECT_EQ(::SendMessageW(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button), MAKELPARAM(HTCLIENT, 0)), TRUE);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

// A label with a link, laid out beside the sprite: plain pieces relative to the control, the link
// placed in the parent under its id; the preferred height covers the lines and the margins.
TEST_F(WindowControlsTest, CheckBoxLabelWithALink) {
  HWND box = ::CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 58, 40, 395, 60, parent_,
                               reinterpret_cast<HMENU>(109), ::GetModuleHandleW(nullptr), nullptr);
  HWND link = ::CreateWindowExW(0, L"Button", L"terms", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 1, 1, parent_,
                                reinterpret_cast<HMENU>(2093), ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(box && link);
  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ImageCheckBox check(box, ResourceBitmap::FromResourcePair(2019, 2020, 1.0), ResourceBitmap(), font, true, false);
  EXPECT_TRUE(check.IsChecked());
  ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(check.IsChecked());
  check.Toggle();  // drawn by the system: the control keeps the state
  EXPECT_FALSE(check.IsChecked());

  const RECT rect = {58, 40, 453, 100};
  check.LayoutLabel(L"Send usage statistics and accept the ((terms))", rect, {2093}, 8, 5, 5);
  ASSERT_EQ(check.pieces().size(), 2u);
  const int line_height = LineHeight(font);
  EXPECT_EQ(check.PreferredHeight(), line_height + 10);  // one line
  const ImageCheckBox::Piece& plain = check.pieces()[0];
  EXPECT_EQ(plain.link_id, 0);
  EXPECT_EQ(plain.rect.left, 4 + 16 + 8);  // inset, one sprite column, gap
  EXPECT_EQ(plain.rect.top, 5);
  const ImageCheckBox::Piece& linked = check.pieces()[1];
  EXPECT_EQ(linked.link_id, 2093);
  EXPECT_EQ(linked.text, L"terms");
  EXPECT_EQ(linked.rect.left, 58 + plain.rect.right);  // right after the text, in the parent
  check.PlaceLinks();
  RECT placed = {};
  ::GetWindowRect(link, &placed);
  ::MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, linked.rect.left);
  EXPECT_EQ(placed.top, linked.rect.top);

  // A second link without an id of its own is left out.
  check.LayoutLabel(L"((one)) and ((two))", rect, {2093}, 8, 5, 5);
  int links = 0;
  for (const ImageCheckBox::Piece& piece : check.pieces()) links += piece.link_id != 0;
  EXPECT_EQ(links, 1);

  // Without visual styles the box is owner-drawn and keeps its own state.
  HWND plain_box = ::CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 100, 20, parent_,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ImageCheckBox own(plain_box, ResourceBitmap::FromResourcePair(2019, 2020, 1.0), ResourceBitmap(), font, false, true);
  EXPECT_EQ(::GetWindowLongPtrW(plain_box, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_FALSE(own.IsChecked());
  own.Toggle();
  EXPECT_TRUE(own.IsChecked());
}

}  // namespace
}  // namespace lite_installer
