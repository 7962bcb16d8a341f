// What the elevated copy accepts as a path from the shared block: a plain absolute path on a drive
// letter. Anything that could reach another machine (UNC), a device (\\.\, NUL, COM1, ...), the
// raw object namespace (\\?\, \??\) or a named stream is refused before the copy opens it with
// administrator rights.
#ifndef LITE_INSTALLER_ELEVATION_LOCAL_FILE_PATH_H_
#define LITE_INSTALLER_ELEVATION_LOCAL_FILE_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace lite_installer {

// "X:\dir\file": a drive letter, a colon, a backslash, then non-empty components separated by single
// backslashes. No forward slashes, no "." or ".." components, no characters Windows forbids in
// names, no colon after the drive (named streams), no reserved device name as a component (with or
// without an extension), no component ending in a dot or blank, at most 260 characters long, and
// not the bare drive root.
bool IsPlainLocalFilePath(std::wstring_view path);

// The directories that lead to a plain local file path, from the drive root down to its parent:
// "C:\a\b.exe" gives "C:\", "C:\a". Empty for a path IsPlainLocalFilePath refuses.
std::vector<std::wstring> ParentDirectoriesOf(std::wstring_view path);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_LOCAL_FILE_PATH_H_
