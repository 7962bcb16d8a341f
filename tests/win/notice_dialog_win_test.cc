// Notices shown for real (the test program carries the dialog template, the string tables and the
// pictures): their texts and size, the close cross as screen readers see it, the buttons' results
// and actions, and the shadow that follows a drag. Each notice runs modally on the test's thread,
// which looks at it and presses its buttons from a timer.
#include <windows.h>

#include <objbase.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/notice_dialog_win.h"
#include "lite_installer/ui/window_strings_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// The notice window of this process, once it is shown.
HWND FindNotice() { return test::FindVisibleDialog(); }

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

// Runs |notice| modally while |look| examines it and ends it. The look runs from a timer of the
// notice's own thread (its modal loop dispatches it), as screen readers' answers come in-thread.
const std::function<void(HWND)>* g_look = nullptr;

void CALLBACK LookTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = FindNotice();
  if (!window || !g_look) return;
  ::KillTimer(nullptr, timer);
  const std::function<void(HWND)>* look = g_look;
  g_look = nullptr;
  (*look)(window);
  // A look that stopped at a failed assertion still ends the notice.
  if (::IsWindow(window)) ::PostMessageW(window, WM_COMMAND, NoticeDialog::kCloseButtonId, 0);
}

INT_PTR RunWith(NoticeDialog* notice, const std::function<void(HWND notice_window)>& look) {
  g_look = &look;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &LookTimer);
  const INT_PTR result = notice->DoModal(nullptr);
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(g_look, nullptr) << "the notice was never seen";
  g_look = nullptr;
  return result;
}

class NoticeDialogTest : public ::testing::Test {
 protected:
  NoticeDialogFactory Factory(std::function<void(NoticeAction)> action = nullptr) {
    return NoticeDialogFactory(kEnglishLanguageId, ThemeInputs(), 1.0, std::move(action));
  }
  GraphicsRuntime runtime_;
};

TEST_F(NoticeDialogTest, FirstButtonRunsTheActionAndEndsWithOne) {
  std::atomic<int> actions{0};
  NoticeAction seen = NoticeAction::kNone;
  const auto notice = Factory([&](NoticeAction action) {
                        seen = action;
                        ++actions;
                      }).CreateForError(6, false, L"");  // the locked folder: contact us
  ASSERT_NE(notice, nullptr);
  const INT_PTR result = RunWith(notice.get(), [](HWND window) {
    EXPECT_EQ(Text(::GetDlgItem(window, NoticeDialog::kTitleId)),
              L"The folder with the new browser version\nis locked");
    EXPECT_EQ(Text(::GetDlgItem(window, NoticeDialog::kFirstButtonId)), L"Contact us");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, NoticeDialog::kSecondButtonId)));
    ::SendMessageW(::GetDlgItem(window, NoticeDialog::kFirstButtonId), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(actions.load(), 1);
  EXPECT_EQ(seen, NoticeAction::kOpenFeedbackPage);
}

TEST_F(NoticeDialogTest, SecondButtonAndCrossEndWithTheirIds) {
  const auto confirm = Factory().CreateCancelConfirmation();
  EXPECT_EQ(RunWith(confirm.get(),
                    [](HWND window) {
                      EXPECT_EQ(Text(::GetDlgItem(window, NoticeDialog::kSecondButtonId)), L"Stop");
                      EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, NoticeDialog::kSecondButtonId)));
                      ::SendMessageW(::GetDlgItem(window, NoticeDialog::kSecondButtonId), BM_CLICK, 0, 0);
                    }),
            212);
  const auto disk = Factory().CreateDiskSpaceNotice();
  EXPECT_EQ(
      RunWith(disk.get(),
              [](HWND window) { ::SendMessageW(::GetDlgItem(window, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0); }),
      213);
}

TEST_F(NoticeDialogTest, SizeTextsAndTheCloseCrossForScreenReaders) {
  const std::wstring log_path = L"C:\\Users\\someone\\AppData\\Local\\Temp\\lite_installer.log";
  const auto notice = Factory().CreateForError(1, /*download_button_disabled=*/true, log_path);  // kind 14
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), WindowString(kEnglishLanguageId, 436) + L"\r\n" + log_path);
  RunWith(notice.get(), [&notice](HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, notice->geometry().width);
    EXPECT_EQ(rect.bottom - rect.top, notice->geometry().height);
    EXPECT_GT(notice->geometry().width, 300);

    // Wine's AccessibleObjectFromWindow asks with a wParam its own LresultFromObject refuses (measured:
    // "unsupported wParam = ffffffff"), so the test asks the way it answers.
    const LRESULT answer = ::SendMessageW(::GetDlgItem(window, NoticeDialog::kCloseButtonId), WM_GETOBJECT, 0,
                                          static_cast<LPARAM>(OBJID_CLIENT));
    ASSERT_GT(answer, 0);
    IAccessible* accessible = nullptr;
    ASSERT_EQ(::ObjectFromLresult(answer, kIIDAccessible, 0, reinterpret_cast<void**>(&accessible)), S_OK);
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    ::VariantInit(&role);
    EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, 43);
    BSTR name = nullptr;
    EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name ? name : L""), WindowString(kEnglishLanguageId, NoticeDialog::kCloseNameStringId));
    ::SysFreeString(name);
    accessible->Release();
    ::SendMessageW(::GetDlgItem(window, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
  });
}

TEST_F(NoticeDialogTest, AKindWithoutTextPlacesItsButtonUnderTheTitle) {
  const auto notice = Factory().CreateNotice(11);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().empty());
  RunWith(notice.get(), [&notice](HWND window) {
    RECT title = {};
    RECT button = {};
    ::GetWindowRect(::GetDlgItem(window, NoticeDialog::kTitleId), &title);
    ::GetWindowRect(::GetDlgItem(window, NoticeDialog::kFirstButtonId), &button);
    EXPECT_EQ(button.top - title.bottom, 24);
    EXPECT_EQ(notice->geometry().text.empty(), true);
    ::SendMessageW(::GetDlgItem(window, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
  });
}

TEST_F(NoticeDialogTest, DraggingTheNoticeMovesItsShadow) {
  const auto notice = Factory().CreateDiskSpaceNotice();
  RunWith(notice.get(), [&notice](HWND window) {
    const HWND shadow = notice->shadow_window();
    ASSERT_NE(shadow, nullptr);
    RECT before = {};
    RECT shadow_before = {};
    ::GetWindowRect(window, &before);
    ::GetWindowRect(shadow, &shadow_before);
    EXPECT_EQ(shadow_before.left, before.left - 8);
    EXPECT_EQ(shadow_before.bottom, before.bottom + 8);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(45, 25));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(45, 25));
    RECT after = {};
    RECT shadow_after = {};
    ::GetWindowRect(window, &after);
    ::GetWindowRect(shadow, &shadow_after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(shadow_after.left, after.left - 8);
    EXPECT_EQ(shadow_after.top, after.top - 8);
    ::SendMessageW(::GetDlgItem(window, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
  });
}

}  // namespace
}  // namespace lite_installer
