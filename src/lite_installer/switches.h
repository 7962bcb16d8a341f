// Every switch the installer reads or hands to setup. No other file spells a switch name.
#ifndef LITE_INSTALLER_SWITCHES_H_
#define LITE_INSTALLER_SWITCHES_H_

namespace lite_installer {
namespace switches {

// Roles of the process.
inline constexpr char kCheckTheInterface[] = "check-the-interface";
inline constexpr char kRunAsAdmin[] = "run-as-admin";
inline constexpr char kParentInstallerProcessId[] = "parent-installer-process-id";
inline constexpr char kSetupCmdLine[] = "setup-cmd-line";
inline constexpr char kProgressWindow[] = "progress-window";
inline constexpr char kSpawnedInProtectedDir[] = "spawned_in_protected_dir";

// How to install.
inline constexpr char kSilent[] = "silent";
inline constexpr char kSemiSilent[] = "semi-silent";
inline constexpr char kUacEnabled[] = "uac-enabled";
inline constexpr char kSystemLevel[] = "system-level";
inline constexpr char kProgramFilesInstallation[] = "program-files-installation";
inline constexpr char kBrandName[] = "brand-name";
inline constexpr char kMakeBrowserDefaultAfterImport[] = "make-browser-default-after-import";
inline constexpr char kSendStatistics[] = "send-statistics";
inline constexpr char kDisableKvpin[] = "disablekvpin";
inline constexpr char kDoNotLaunchBrowser[] = "do-not-launch-browser";
inline constexpr char kDownloadX64[] = "download-x64";
inline constexpr char kDownloadX32[] = "download-x32";

// Installer data files.
inline constexpr char kInstallerData[] = "installerdata";
inline constexpr char kClidsFile[] = "clids-file";
inline constexpr char kKorvelWebsiteIconFile[] = "korvel-website-icon-file";
inline constexpr char kAbtConfigResourceFile[] = "abt-config-resource-file";
inline constexpr char kVariationsResourceFile[] = "variations-resource-file";

// Distribution parameters.
inline constexpr char kKvpinState[] = "kvpin-state";
inline constexpr char kDistrInfoParams[] = "distr-info-params";

// The window.
inline constexpr char kForceDeviceScaleFactor[] = "force-device-scale-factor";
inline constexpr char kDisableErrorDialogDownloadButton[] = "disable-error-dialog-download-button";

// Handed to setup.
inline constexpr char kDisableUac[] = "disable-uac";
inline constexpr char kVerboseLogging[] = "verbose-logging";
inline constexpr char kDistrInfoFile[] = "distr-info-file";
inline constexpr char kOkButtonPressedTime[] = "ok-button-pressed-time";
inline constexpr char kInstallStartTimeNoUac[] = "install-start-time-no-uac";
inline constexpr char kHistogramDownloadTime[] = "histogram-download-time";
inline constexpr char kBrandPackage[] = "brand-package";
inline constexpr char kPartnerPackage[] = "partner-package";
inline constexpr char kOverridePartnerPackage[] = "override-partner-package";
inline constexpr char kShowUacAtBrowserStart[] = "show-uac-at-browser-start";
inline constexpr char kUseTaskScheduler2[] = "use-task-scheduler2";
inline constexpr char kEnableDefaultBrowserUi[] = "enable-default-browser-ui";
inline constexpr char kBrowserPresent[] = "browser-present";
inline constexpr char kInstallerBrandId[] = "installer-brand-id";
inline constexpr char kInstallerPartnerId[] = "installer-partner-id";
inline constexpr char kTestIds[] = "testids";
inline constexpr char kVariationsUpdatePath[] = "variations-update-path";
inline constexpr char kAbtUpdatePath[] = "abt-update-path";
inline constexpr char kWebntpPath[] = "webntp-path";
inline constexpr char kServerConfigBundlePath[] = "server-config-bundle-path";
inline constexpr char kPreloadedWallpaperBundlePath[] = "preloaded-wallpaper-bundle-path";
inline constexpr char kSource[] = "source";

// Switches that make setup do something other than install. With any of them present the installer
// never restarts itself elevated. The order is the order they are checked in.
inline constexpr const char* kNonInstallSwitches[] = {
    "update-setup-exe",
    "show-eula",
    "configure-user-settings",
    "register-dev-chrome",
    "register-browser-browser",
    "rename-browser-exe",
    "on-os-upgrade",
    "fake-rename-korvel-internet",
    "reenable-autoupdates",
    "simulate-crash",
    "delete-old-versions",
    "set-as-default-browser",
    "set-as-default-browser-dll",
    "pttw1",
    "pwattw1",
    "pttw0",
};

#if defined(KORVEL_LOCAL_FLAVOUR)
// Test builds only (compiled out of release builds): the pause between two download attempts, in
// milliseconds, so that end-to-end runs of failing downloads take seconds rather than minutes.
inline constexpr char kTestRetryDelayMs[] = "test-retry-delay-ms";
// Test builds only: the start-up behaves as on a system too old to restrict the DLL search path,
// so that the relaunch from a fresh directory can be exercised on any system.
inline constexpr char kTestOldSystem[] = "test-old-system";
// Test builds only: the installer crashes with an access violation once its crash annotations are
// set, so that the crash report can be followed to the server.
inline constexpr char kTestCrash[] = "test-crash-after-annotations";
// Test builds only: the free bytes the disk-space check sees on the installation's volume, so that a
// full disk can be shown on any machine.
inline constexpr char kTestFreeDiskBytes[] = "test-free-disk-bytes";
#endif

}  // namespace switches
}  // namespace lite_installer

#endif  // LITE_INSTALLER_SWITCHES_H_
