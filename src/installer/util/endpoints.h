// The servers the installer talks to, fixed when it is built. The local flavour puts every endpoint
// on one loopback port (the local distribution server); the release flavour uses HTTPS hosts under
// the distribution's domain.
#ifndef INSTALLER_UTIL_ENDPOINTS_H_
#define INSTALLER_UTIL_ENDPOINTS_H_

namespace installer {
namespace endpoints {

#if defined(KORVEL_RELEASE_FLAVOUR)

#if defined(KORVEL_LOCAL_FLAVOUR)
#error "one endpoint flavour only"
#endif
inline constexpr char kDownloadCdn[] = "https://download." KORVEL_RELEASE_DOMAIN;
inline constexpr char kBrowserApiHost[] = "https://api.browser." KORVEL_RELEASE_DOMAIN;
inline constexpr char kStatisticsHost[] = "https://stat." KORVEL_RELEASE_DOMAIN;
inline constexpr char kStorageHost[] = "https://storage." KORVEL_RELEASE_DOMAIN;
inline constexpr char kCrashHost[] = "https://crash." KORVEL_RELEASE_DOMAIN;
inline constexpr char kLegalSite[] = "https://legal." KORVEL_RELEASE_DOMAIN;
inline constexpr char kWebNewTabPage[] = "https://newtab." KORVEL_RELEASE_DOMAIN "/";
// The browser site without its top-level domain (its host ends with the dot).
inline constexpr char kBrowserSiteWithoutTld[] = "https://browser." KORVEL_RELEASE_DOMAIN_STEM ".";

#elif defined(KORVEL_LOCAL_FLAVOUR)

#define KORVEL_STRINGIFY_INNER(x) #x
#define KORVEL_STRINGIFY(x) KORVEL_STRINGIFY_INNER(x)
#define KORVEL_LOCAL_ORIGIN "http://127.0.0.1:" KORVEL_STRINGIFY(KORVEL_LOCAL_PORT)
inline constexpr char kDownloadCdn[] = KORVEL_LOCAL_ORIGIN;
inline constexpr char kBrowserApiHost[] = KORVEL_LOCAL_ORIGIN;
inline constexpr char kStatisticsHost[] = KORVEL_LOCAL_ORIGIN;
inline constexpr char kStorageHost[] = KORVEL_LOCAL_ORIGIN;
inline constexpr char kCrashHost[] = KORVEL_LOCAL_ORIGIN;
inline constexpr char kLegalSite[] = KORVEL_LOCAL_ORIGIN "/legal";
inline constexpr char kWebNewTabPage[] = KORVEL_LOCAL_ORIGIN "/newtab/";
// Loopback has no top-level domains: the site is a path whose last segment takes the suffix.
inline constexpr char kBrowserSiteWithoutTld[] = KORVEL_LOCAL_ORIGIN "/browser-site.";
#undef KORVEL_LOCAL_ORIGIN
#undef KORVEL_STRINGIFY
#undef KORVEL_STRINGIFY_INNER

#else
#error "the build chooses an endpoint flavour (KORVEL_FLAVOUR)"
#endif

// Paths of the requests, the same in every flavour.
inline constexpr char kSetupArchivePathPrefix[] = "/browser/";           // + brand id + kSetupArchiveName
inline constexpr char kWin7SetupArchivePathPrefix[] = "/browser/win7/";  // + brand id + kSetupArchiveName
inline constexpr char kXpSetupArchivePath[] = "/browser-partners/_xp_builds/browser-setup.arc";
inline constexpr char kSetupArchiveName[] = "/browser-setup.arc";
inline constexpr char kFromInstallerQuery[] = "?from_installer=true";
inline constexpr char kSlidesPath[] = "/browser/installer/";
inline constexpr char kInstallScenariosPath[] = "/browser/installer/mirra/scenarios/";
inline constexpr char kVariationsSeedPath[] = "/content/get/experiments/browser.proto";
inline constexpr char kConfigBundlePath[] = "/configs/all_zip";
inline constexpr char kAbtPath[] = "/ab/get";
inline constexpr char kStatisticsEventPath[] = "/installstats/send/dtype=stred/pid=457";
inline constexpr char kSummaryPath[] = "/get/browser/install";
inline constexpr char kCrashSubmitPath[] = "/submit";
inline constexpr char kLicensePath[] = "/browser_agreement/";
inline constexpr char kPrivacyPolicyPath[] = "/confidential/";
inline constexpr char kDownloadPagePath[] = "/download";
// The Windows 7 browser page: the site with the placeholder "$1" for its top-level domain.
inline constexpr char kWin7BrowserTldPlaceholder[] = "$1";
inline constexpr char kWin7BrowserPathAndQuery[] = "/?banerid=6400000777";

}  // namespace endpoints
}  // namespace installer

#endif  // INSTALLER_UTIL_ENDPOINTS_H_
