// The Installer's overridable slots for writing its data files.
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_data_files_win.h"

namespace lite_installer {

namespace {

// Routes each file through the slot for numbered or for named resources.
class SlotWriter : public InstallerDataFiles::ResourceWriter {
 public:
  explicit SlotWriter(Installer* installer) : installer_(installer) {}
  bool WriteResource(const wchar_t* name, const std::wstring& path) override {
    if (IS_INTRESOURCE(name)) {
      return installer_->ExtractResourceToFile(static_cast<int>(reinterpret_cast<uintptr_t>(name)), path);
    }
    return installer_->ExtractResourceToFile(name, path);
  }

 private:
  Installer* const installer_;
};

}  // namespace

bool Installer::ExtractResourceToFile(int resource_id, const std::wstring& path) {
  return InstallerDataFiles::WriteResourceToFile(MAKEINTRESOURCEW(resource_id), path);
}

bool Installer::ExtractResourceToFile(const wchar_t* resource_name, const std::wstring& path) {
  return InstallerDataFiles::WriteResourceToFile(resource_name, path);
}

void Installer::WriteInstallerDataFiles() {
  SlotWriter writer(this);
  data_files_.WriteFiles(&writer);
}

}  // namespace lite_installer
