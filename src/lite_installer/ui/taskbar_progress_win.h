// The installation's progress on the window's taskbar button (Windows 7 and later; elsewhere the
// taskbar list does not exist and nothing is shown).
#ifndef LITE_INSTALLER_UI_TASKBAR_PROGRESS_WIN_H_
#define LITE_INSTALLER_UI_TASKBAR_PROGRESS_WIN_H_

#include <windows.h>

#include <shobjidl.h>

namespace lite_installer {

class TaskbarProgress {
 public:
  TaskbarProgress() = default;
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;
  ~TaskbarProgress();

  // Creates the taskbar list and shows a normal progress of 0 on |window|'s button. False when the
  // system has no taskbar list.
  bool Start(HWND window);
  // |percent| of 100, when started.
  void Set(int percent);
  bool started() const { return list_ != nullptr; }

 private:
  ITaskbarList3* list_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_TASKBAR_PROGRESS_WIN_H_
