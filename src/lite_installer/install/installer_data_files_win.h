// The files for the browser's first run that the installer carries in its resources: master
// preferences, clids, the website icon and the two experiment seeds.
//
// Their paths are decided once, when the installation is set up, and never change afterwards: the
// window thread hands two of them to the elevated copy while the install thread is writing the
// files. A path a switch names is used as it is; otherwise the file goes into the temporary
// directory, the seeds only when this program carries them.
#ifndef LITE_INSTALLER_INSTALL_INSTALLER_DATA_FILES_WIN_H_
#define LITE_INSTALLER_INSTALL_INSTALLER_DATA_FILES_WIN_H_

#include <windows.h>

#include <string>

#include "lite_installer/install/run_decisions.h"

namespace lite_installer {

class CommandLine;

class InstallerDataFiles {
 public:
  // Writes resource |name| (a string, or a number made with MAKEINTRESOURCEW) of this program to
  // |path|, replacing the file. True when the resource had content and all of it reached the file.
  class ResourceWriter {
   public:
    virtual ~ResourceWriter() = default;
    virtual bool WriteResource(const wchar_t* name, const std::wstring& path) = 0;
  };
  // Whether this program carries resource |name| with content; looks the resource up, writes nothing.
  using ResourceProbe = bool (*)(const wchar_t* name);

  // Decides the five paths from |command_line|'s switches and |temp_dir| (ending with a separator;
  // without one, only switches name files).
  InstallerDataFiles(const CommandLine& command_line, const std::wstring& temp_dir,
                     ResourceProbe has_resource = &HasResource);

  // Writes every file whose path was decided here (not named by a switch). A file whose resource is
  // missing is left empty (the three numbered ones) or removed (a seed); its path stays.
  void WriteFiles(ResourceWriter* writer) const;

  const InstallerDataFilePaths& paths() const { return paths_; }

  // The real probe and writer: this program's "BIN" resources.
  static bool HasResource(const wchar_t* name);
  static bool WriteResourceToFile(const wchar_t* name, const std::wstring& path);

 private:
  InstallerDataFilePaths paths_;
  // The paths this object chose, in the order of InstallerDataFilePaths; a switch's path is not written.
  bool chosen_[5] = {};
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALLER_DATA_FILES_WIN_H_
