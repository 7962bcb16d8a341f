#include "lite_installer/ui/taskbar_progress_win.h"

#include <objbase.h>

namespace lite_installer {

namespace {

// The class and interface ids, carried here: the import libraries link them as thunks, not bytes.
constexpr CLSID kClsidTaskbarList = {0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};
constexpr IID kIidTaskbarList3 = {0xea1afb91, 0x9e28, 0x4b86, {0x90, 0xe9, 0x9e, 0x9f, 0x8a, 0x5e, 0xef, 0xaf}};

}  // namespace

TaskbarProgress::~TaskbarProgress() {
  if (list_) list_->Release();
}

bool TaskbarProgress::Start(HWND window) {
  if (list_) return true;
  void* list = nullptr;
  if (FAILED(::CoCreateInstance(kClsidTaskbarList, nullptr, CLSCTX_ALL, kIidTaskbarList3, &list)) || !list) {
    return false;
  }
  list_ = static_cast<ITaskbarList3*>(list);
  window_ = window;
  list_->SetProgressState(window_, TBPF_NORMAL);
  list_->SetProgressValue(window_, 0, 100);
  return true;
}

void TaskbarProgress::Set(int percent) {
  if (list_) list_->SetProgressValue(window_, static_cast<ULONGLONG>(percent), 100);
}

}  // namespace lite_installer
