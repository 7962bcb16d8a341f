// The installer's entry point: the fixed start-up order, the role the process plays, and its exit code.
// Every object created here is undone in reverse order by leaving its scope, on every exit path.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "base/log_statement.h"
#include "base/temp_path.h"
#include "base/windows_version.h"
#include "crash/scoped_crash_reporter_win.h"
#include "installer/util/disk_space.h"
#include "installer/util/endpoints.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/elevation/execute_as_admin_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/master_installer_id.h"
#include "lite_installer/secure_environment_result.h"
#include "lite_installer/secure_environment_win.h"
#include "lite_installer/switches.h"
#include "lite_installer/system_helpers_win.h"
#include "lite_installer/ui/disk_space_notice_win.h"
#include "lite_installer/ui/lite_main_window_win.h"
#include "win10_default_browser/default_browser_helper_win.h"
#include "zovuzerivo/file_logger.h"

namespace {

// The system's answers; test builds may be told the free space instead.
installer::DiskSpaceQueries DiskSpaceQueriesFor([[maybe_unused]] const lite_installer::CommandLine& command_line) {
  installer::DiskSpaceQueries queries = installer::SystemDiskSpaceQueries();
#if defined(KORVEL_LOCAL_FLAVOUR)
  if (command_line.HasSwitch(lite_installer::switches::kTestFreeDiskBytes)) {
    const uint64_t free_bytes =
        std::wcstoull(command_line.GetSwitchValue(lite_installer::switches::kTestFreeDiskBytes).c_str(), nullptr, 10);
    queries.free_bytes = [free_bytes](const std::wstring&, uint64_t* bytes) {
      *bytes = free_bytes;
      return true;
    };
  }
#endif
  return queries;
}

}  // namespace

// The whole start-up sequence stays in this one function so that its log lines carry its name.
// The arguments are ignored: the switches come from the process command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  using namespace lite_installer;

  // Before anything else, and before any logging.
  int relaunch_exit_code = 0;
  const int secure_environment = EnsureSecureEnvironment(&relaunch_exit_code);

  upload_file_minicrashpad::ScopedCrashReporter crash_reporter(installer::endpoints::kCrashHost, kInstallerVersion);
  crash_reporter.SetAnnotation("ptype", "installer");

  // The logger lives until the process ends; it is never destroyed here.
  const std::wstring temp_dir = base::GetTempDirectory();
  base::InstallLogSink(
      std::make_unique<zovuzerivo::FileLogger>(zovuzerivo::LogFilePathIn(temp_dir), zovuzerivo::kLogFileMaxSize));
  LOG(INFO) << "-------------------------------------- Start install.";

  int helper_exit_code = 0;
  if (installer::win10_default_browser::HandleNonInstallCommandLine(&helper_exit_code)) {
    LOG(INFO) << "Handled non install cmd line option by win10 default browser helper, ret code: " << helper_exit_code;
    return helper_exit_code;
  }

  const SecureEnvironmentAction action = ActOnSecureEnvironment(secure_environment, relaunch_exit_code);
  if (action.log_line) LOG(INFO) << action.log_line;
  if (action.exit) return action.exit_code;

  // The elevated copy neither starts the window system nor touches the single-instance lock.
  const CommandLine& command_line = *CommandLine::ForCurrentProcess();
  if (command_line.HasSwitch(switches::kRunAsAdmin)) return ExecuteAsAdmin();

  const GraphicsRuntime graphics_runtime;
  LOG(INFO) << "Lite installer mode.";

  InstanceLock instance_lock;
  if (!instance_lock.Acquire()) {
    LOG(INFO) << "Another installer instance is already running.";
    const uint32_t master_id = GetMasterInstallerId();
    LOG(INFO) << "Master installer process id: " << master_id;
    BringProcessWindowToTop(master_id);
    return kExitAnotherInstance;
  }
  const uint32_t own_id = ::GetCurrentProcessId();
  SetMasterInstallerId(own_id);
  LOG(INFO) << "Installer process id: " << own_id;

  const bool silent = command_line.HasSwitch(switches::kSilent);
  const bool system_level = command_line.HasSwitch(switches::kSystemLevel);
  const std::wstring brand_name = command_line.GetSwitchValue(switches::kBrandName);
  LOG(INFO) << "Temporary path is: " << temp_dir;

  DistribInfoParams distribution;
  distribution.Init(command_line, temp_dir);
  BrandPackageInfo brand(temp_dir);
  brand.GetInfo(brand_name);
  std::string language;
  if (distribution.GetParam(kLanguageParam, &language)) brand.set_interface_language(language);
  brand.FillDefaults();
  for (const auto& [key, value] : distribution.params()) crash_reporter.SetAnnotation(key, value);
  crash_reporter.SetAnnotation("brand_id", brand.brand_id());
  crash_reporter.SetAnnotation("brand_name", brand.brand_name());
  crash_reporter.SetAnnotation("default_language", brand.interface_language());
#if defined(KORVEL_LOCAL_FLAVOUR)
  if (command_line.HasSwitch(switches::kTestCrash)) {
    // An access violation the compiler cannot see coming, with every annotation in place.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
  }
#endif

  int text_id = 0;
  if (!IsCpuSupported(&text_id)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "CPU is not supported";
    if (!silent) ShowInstallErrorBox(brand.language_id(), text_id);
    return kExitCpuNotSupported;
  }
  // Computed in both modes; only the window acts on it.
  const bool enough_disk_space =
      installer::HasEnoughDiskSpace(system_level, installer::kInstallDiskSpaceBytes, DiskSpaceQueriesFor(command_line));

  int result = kExitNothingRan;
  if (silent) {
    LOG(INFO) << "Installing in silent mode.";
    Installer installer(command_line, /*ui=*/nullptr, &brand, &distribution, /*start_tasks=*/true);
    InstallChoices& choices = installer.choices();
    choices.SetMakeDefault(command_line.HasSwitch(switches::kMakeBrowserDefaultAfterImport), base::GetWindowsVersion());
    choices.send_statistics = command_line.HasSwitch(switches::kSendStatistics) || brand.send_statistics();
    choices.install_kvpin = !command_line.HasSwitch(switches::kDisableKvpin);
    result = installer.InstallSync();
  } else if (enough_disk_space) {
    LiteMainWindow window(brand, &distribution, /*start_early=*/true);
    if (window.DoModal(nullptr) == 1) {
      // A notice of setup's can end the window while setup still runs: the result is the one the
      // install thread ends with, not whatever it held at that moment.
      window.installer()->WaitForInstallAsync();
      result = window.installer()->result();
    } else {
      LOG(INFO) << "User cancelled installation.";
      result = kExitUserCancelled;
    }
  } else {
    // 403 whatever the user does in the notice.
    ShowDiskSpaceNotice(brand);
    result = kExitNotEnoughDiskSpace;
  }
  LOG(INFO) << "Installer exit with code: " << result;
  return result;
}
