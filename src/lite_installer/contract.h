// Names that pass between the installer, the browser's setup program and the installed browser:
// registered window messages, registry values under the browser key, and the files handed over.
// The other side reads them by these exact names, so no other file spells them.
#ifndef LITE_INSTALLER_CONTRACT_H_
#define LITE_INSTALLER_CONTRACT_H_

namespace lite_installer {
namespace contract {

// Registered window messages, sent to the installer window by setup, the browser, or the window itself.
inline constexpr wchar_t kMessageSetInstallProgress[] = L"korvel.lite.set_install_progress";
inline constexpr wchar_t kMessageSetImportProgress[] = L"korvel.lite.set_import_progress";
inline constexpr wchar_t kMessageCloseWindow[] = L"korvel.lite.close_window";
inline constexpr wchar_t kMessageHigherVersionExists[] = L"korvel.higher_version_exist";
inline constexpr wchar_t kMessageMoveWindow[] = L"korvel.lite.move_window";
inline constexpr wchar_t kMessageCorpUserHigherVersionExists[] = L"korvel.corp.user_higher_version_exist";
inline constexpr wchar_t kMessageCorpUserBrowserExists[] = L"korvel.corp.user_browser_exists";
inline constexpr wchar_t kMessageCorporateBrowserExists[] = L"korvel.corporate_browser_exists";

// The running browser's message-only window.
inline constexpr wchar_t kBrowserMessageWindowClass[] = L"KorvelBrowser_MessageWindow";

// Values under the browser key (Software\Korvel\KorvelBrowser of the current user, 32-bit view)
// that the installer writes for setup and the browser.
inline constexpr wchar_t kValueInstallerData[] = L"InstallerData";
inline constexpr wchar_t kValueClidsFile[] = L"ClidsFile";
inline constexpr wchar_t kValueWebsiteIconFile[] = L"KorvelWebsiteIconFile";
inline constexpr wchar_t kValueAbtConfigResourceFile[] = L"AbtConfigResourceFile";
inline constexpr wchar_t kValueVariationsResourceFile[] = L"VariationsResourceFile";
inline constexpr wchar_t kValueLanguage[] = L"lang";
inline constexpr wchar_t kValueBrand[] = L"brand";
inline constexpr wchar_t kValueBrandFile[] = L"BrandFile";
inline constexpr wchar_t kValuePartnerFile[] = L"PartnerFile";
inline constexpr wchar_t kValueDistribInfoParams[] = L"DistribInfoParams";
inline constexpr wchar_t kValueInstallStat[] = L"install_stat";

// Values that setup and the browser leave behind for a later run.
inline constexpr wchar_t kValueKorvelProductVersion[] = L"kpv";
inline constexpr wchar_t kValueProductVersion[] = L"pv";
inline constexpr wchar_t kValueUninstallString[] = L"UninstallString";
inline constexpr wchar_t kValueCorporate[] = L"corporate";
inline constexpr wchar_t kValueInstallerSuccessLaunchCmdLine[] = L"InstallerSuccessLaunchCmdLine";

// Files in the temporary directory whose paths go to setup.
inline constexpr wchar_t kBrandPackageFileName[] = L"BrandFile";
inline constexpr wchar_t kPartnerPackageFileName[] = L"PartnerFile";
inline constexpr wchar_t kDistribInfoFileName[] = L"distrib_info";
inline constexpr wchar_t kMasterPreferencesFileName[] = L"master_preferences";
inline constexpr wchar_t kClidsFileName[] = L"clids.xml";
inline constexpr wchar_t kWebsiteIconFileName[] = L"website.ico";
inline constexpr wchar_t kAbtConfigFileName[] = L"abt_config_resource";
inline constexpr wchar_t kVariationsFileName[] = L"variations_resource";

// The setup archive as downloaded, and the program name the elevated copy's command line carries
// until the archive's real path is known.
inline constexpr wchar_t kSetupArchiveFileName[] = L"browser-setup.arc";
inline constexpr wchar_t kElevatedProgramPlaceholder[] = L"fake_browser_arc";

// The setup archive's resources that carry its trusted list.
inline constexpr wchar_t kSignatureResourceName[] = L"SIGNATURE.DAT";
inline constexpr wchar_t kSignatureResourceType[] = L"SIGNATURE_DAT";
inline constexpr wchar_t kTrustedListResourceName[] = L"TRUSTED.JSON";
inline constexpr wchar_t kTrustedListResourceType[] = L"TRUSTED_JSON";

// Setup's exit codes that the installer tells apart; every other code means setup ran.
inline constexpr int kSetupExitCodeFailure7 = 7;
inline constexpr int kSetupExitCodeFailure8 = 8;

// The value "source" of the switch that tells setup who started it.
inline constexpr char kSourceLite[] = "lite";

}  // namespace contract
}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONTRACT_H_
