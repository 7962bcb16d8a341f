/*
 * Tests the pure decisions around elevation and restart. It covers whether to restart elevated and
 * which reason refuses it, and the elevated command line that carries the setup command line. It
 * also covers parsing of process ids and window handles, the result codes for DLL-search
 * restriction and relaunch, the one-time relaunch from a protected directory, and DLL name
 * matching.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf_string.h"
#include "base/windows_version.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/switches.h"

namespace lite_installer {
namespace {

// The checks run in a fixed order: admin group, then Windows version, then non-install switches,
// then run-as-admin. The reason is empty only when the restart is needed. Switch names match in
// any case and with a '/' prefix, and are reported in lower case.
TEST(ElevationDecisions, NeedStartThisProcessAsAdminRefusesWithTheFirstReason) {
  struct Case {
    bool admin;
    int version;
    const wchar_t* command_line;
    bool need;
    const char* reason;
  } cases[] = {
      {true, base::VERSION_VISTA, L"i.exe", true, ""},
      {true, base::VERSION_WIN11, L"i.exe --silent --system-level", true, ""},
      {false, base::VERSION_WIN10, L"i.exe --set-as-default-browser", false, "User is not in admin group."},
      {true, base::VERSION_XP, L"i.exe", false, "Windows version is not suitable for elevated restart."},
      {true, base::VERSION_SERVER_2003, L"i.exe --run-as-admin", false,
       "Windows version is not suitable for elevated restart."},
      {true, base::VERSION_WIN7, L"i.exe /Set-As-Default-Browser", false,
       "Found non install-switch:set-as-default-browser"},
      // The list's order decides, not the switches' name order.
      {true, base::VERSION_WIN10, L"i.exe --pttw0 --show-eula", false, "Found non install-switch:show-eula"},
      {true, base::VERSION_WIN10, L"i.exe --run-as-admin --pttw0", false, "Found non install-switch:pttw0"},
      {true, base::VERSION_WIN10, L"i.exe --run-as-admin", false, "Run-as-admin functionality is already enabled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.command_line));
    const ElevationCheck check =
        CheckNeedStartThisProcessAsAdmin(c.admin, c.version, CommandLine::FromString(c.command_line));
    EXPECT_EQ(check.need, c.need);
    EXPECT_EQ(check.reason, c.reason);
  }
}

// The setup command line travels inside the copy's command line and must come back unchanged,
// quotes and trailing backslashes included.
TEST(ElevationDecisions, ElevatedCommandLineCarriesTheSetupCommandLineWhole) {
  // The program path contains blanks, so it is quoted.
  const CommandLine own = CommandLine::FromString(L"\"C:\\My Files\\lite installer.exe\" --brand-name=k --silent");
  CommandLine setup(L"fake_browser_arc");
  setup.AppendSwitchNative(switches::kDistrInfoFile, L"C:\\a b\\distrib_info");
  // A trailing backslash just before a closing quote is the hard case for quoting.
  setup.AppendSwitchNative(switches::kInstallerData, L"C:\\dir with blank\\");
  setup.AppendSwitchNative(switches::kBrandName, L"say \"hi\"");
  setup.AppendSwitch(switches::kVerboseLogging);
  const std::wstring setup_text = setup.GetCommandLineString();

  // The largest 32-bit process id checks that no digits are lost.
  const CommandLine elevated = BuildElevatedCommandLine(own, 4294967295u, setup_text);
  EXPECT_EQ(elevated.GetProgram(), own.GetProgram());
  const std::wstring parameters = RenderParametersOnly(elevated);
  // The parameters start with a blank: the program is not part of them.
  const std::wstring head =
      L" --brand-name=k --parent-installer-process-id=4294967295 --run-as-admin --setup-cmd-line=\"";
  // The switches come out in name order. Parent id, run-as-admin and the quoted setup command line
  // are added, and --silent ends up last.
  EXPECT_EQ(parameters.substr(0, head.size()), head);
  EXPECT_EQ(parameters.substr(parameters.size() - 9), L" --silent");

  // The parameters are re-parsed behind a dummy program name, as the elevated copy would see them.
  const CommandLine copy = CommandLine::FromString(L"copy.exe" + parameters);
  EXPECT_TRUE(copy.HasSwitch(switches::kRunAsAdmin));
  EXPECT_TRUE(copy.HasSwitch(switches::kSilent));
  EXPECT_EQ(copy.GetSwitchValue(switches::kParentInstallerProcessId), L"4294967295");
  EXPECT_EQ(copy.GetSwitchValue(switches::kSetupCmdLine), setup_text);
  const CommandLine setup_again = CommandLine::FromString(copy.GetSwitchValue(switches::kSetupCmdLine));
  EXPECT_EQ(setup_again.GetProgram(), L"fake_browser_arc");
  // Program and every switch value survive the round trip.
  EXPECT_EQ(setup_again.GetSwitches(), setup.GetSwitches());
}

// Process ids accept only plain decimal digits that fit 32 bits, leading zeros allowed, and leave
// the output unchanged on failure. Window handles take the full 64-bit range and give 0 for
// anything invalid.
TEST(ElevationDecisions, ProcessIdsAndWindowHandlesAreUnsignedDecimal) {
  struct IdCase {
    const char* text;
    bool valid;
    uint32_t id;
  } ids[] = {
      {"1234", true, 1234},     {"0", true, 0},    {"007", true, 7},   {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"", false, 0},    {"-1", false, 0},   {"+5", false, 0},
      {"12a", false, 0},        {" 12", false, 0}, {"0x10", false, 0},
  };
  for (const IdCase& c : ids) {
    uint32_t id = 99;
    EXPECT_EQ(ParseProcessId(c.text, &id), c.valid) << c.text;
    EXPECT_EQ(id, c.valid ? c.id : 99u) << c.text;
  }

  struct WindowCase {
    const wchar_t* text;
    uint64_t handle;
  } windows[] = {
      {L"132456", 132456}, {L"18446744073709551615", UINT64_MAX}, {L"18446744073709551616", 0}, {L"", 0}, {L"-5", 0},
      {L"12 ", 0},
  };
  for (const WindowCase& c : windows) EXPECT_EQ(ParseWindowHandle(c.text), c.handle) << base::WideToUtf8(c.text);
}

TEST(SecureEnvironmentDecisions, VerdictsOfRestrictionAndRelaunch) {
  // 2 only when both inputs are true; otherwise 1.
  EXPECT_EQ(DllSearchRestrictionResult(true, true), 2);
  EXPECT_EQ(DllSearchRestrictionResult(true, false), 1);
  EXPECT_EQ(DllSearchRestrictionResult(false, false), 1);

  // A relaunch that did not start gives 1. Started without a wait gives 0, and so does exit code
  // -200. Any other exit code gives 4.
  struct Case {
    bool started;
    bool waited;
    int32_t exit_code;
    int result;
  } cases[] = {
      {false, false, 0, 1}, {true, false, 0, 0},  {true, true, -200, 0},
      {true, true, 0, 4},   {true, true, 600, 4}, {true, true, -1, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RelaunchResult(c.started, c.waited, c.exit_code), c.result)
        << c.started << c.waited << " " << c.exit_code;
  }
}

TEST(SecureEnvironmentDecisions, OnlyTheFirstProcessRelaunchesAndItsCopyIsMarked) {
  // Only the first process relaunches; run-as-admin or the protected-directory marker stops it.
  EXPECT_TRUE(ShouldRelaunchFromProtectedDirectory(CommandLine::FromString(L"i.exe --silent")));
  EXPECT_FALSE(ShouldRelaunchFromProtectedDirectory(CommandLine::FromString(L"i.exe --run-as-admin")));
  EXPECT_FALSE(ShouldRelaunchFromProtectedDirectory(CommandLine::FromString(L"i.exe --spawned_in_protected_dir")));

  const CommandLine relaunch = BuildRelaunchCommandLine(
      CommandLine::FromString(L"\"C:\\Down loads\\i.exe\" --silent --brand-name=k"), L"C:\\Temp\\AB12.tmp\\i.exe");
  // The new program path replaces the old one in quotes, the switches are re-sorted and the marker
  // is added, so the copy does not relaunch again.
  EXPECT_EQ(relaunch.GetCommandLineString(),
            L"\"C:\\Temp\\AB12.tmp\\i.exe\" --brand-name=k --silent --spawned_in_protected_dir");
  EXPECT_FALSE(ShouldRelaunchFromProtectedDirectory(relaunch));
}

TEST(SecureEnvironmentDecisions, DllFileNamesMatchTheExtensionInAnyCase) {
  // Only a ".dll" suffix in any case counts, even with nothing before it; a name without the dot
  // does not.
  for (const wchar_t* name : {L"a.dll", L"VERSION.DLL", L"x.Dll", L".dll", L"two.dots.dll"}) {
    EXPECT_TRUE(IsDllFileName(name)) << base::WideToUtf8(name);
  }
  for (const wchar_t* name : {L"a.dllx", L"a.dll.txt", L"dll", L"adll", L"a.dl", L"", L"a.exe"}) {
    EXPECT_FALSE(IsDllFileName(name)) << base::WideToUtf8(name);
  }
}

}  // namespace
}  // namespace lite_installer
