// The block of values the installer hands over to its elevated copy once they are known: where the
// downloaded archive lies, which data files exist, timings and the user's choices. Every process
// started from the same installer file sees the same block (see delayed_params_win.h); this file
// holds its layout and the rules for filling it and for applying it to setup's command line.
#ifndef LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_H_
#define LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lite_installer {

class CommandLine;

// Why running setup failed, as the window explains it. Written by whichever process runs setup.
enum class SetupErrorKind : int32_t {
  kNone = 0,
  // The setup program is built for another processor architecture.
  kMachineTypeMismatch = 4,
  // Setup exited with 7.
  kSetupExitCode7 = 5,
  // Setup exited with 8.
  kSetupExitCode8 = 6,
};

// Slot capacities in UTF-16 code units, the terminating zero included.
inline constexpr size_t kDelayedPathCapacity = 261;
inline constexpr size_t kDelayedTimeCapacity = 33;

// The layout is shared by two processes of the same file: never reorder or resize a field.
// Strings are UTF-16 and zero-terminated; all zero initially.
struct DelayedParams {
  char16_t archive_path[kDelayedPathCapacity];
  char16_t clids_path[kDelayedPathCapacity];
  char16_t icon_path[kDelayedPathCapacity];
  char16_t installer_data_path[kDelayedPathCapacity];
  char16_t brand_package_path[kDelayedPathCapacity];
  char16_t partner_package_path[kDelayedPathCapacity];
  char16_t partner_package_override_path[kDelayedPathCapacity];
  char16_t download_time[kDelayedTimeCapacity];
  char16_t start_time[kDelayedTimeCapacity];
  uint8_t send_statistics;
  uint8_t make_default;
  uint8_t install_kvpin;
  int32_t setup_error_kind;
};
static_assert(sizeof(DelayedParams) == 3796, "the block's layout is fixed");
static_assert(offsetof(DelayedParams, send_statistics) == 3786, "the block's layout is fixed");
static_assert(offsetof(DelayedParams, setup_error_kind) == 3792, "the block's layout is fixed");

// The values the installer hands over, as it has them.
struct DelayedParamsValues {
  std::wstring archive_path;
  std::wstring clids_path;
  std::wstring icon_path;
  std::wstring installer_data_path;
  std::wstring brand_package_path;
  std::wstring partner_package_path;
  std::wstring partner_package_override_path;
  // Download duration in whole seconds and the installation start time, both decimal.
  std::wstring download_time;
  std::wstring start_time;
  uint8_t send_statistics = 0;
  uint8_t make_default = 0;
  uint8_t install_kvpin = 0;
};

// Whether every text fits its slot together with its terminating zero.
bool DelayedParamsFit(const DelayedParamsValues& values);

// " browser_arc_path=<path> clids_file_path=<path> ... install_kvpin=<n>": every value after its
// label, in block order, texts as UTF-8 and flags in decimal. Names the values of a refused write.
std::string DescribeDelayedParams(const DelayedParamsValues& values);

// Copies |values| into |block| (the setup error kind stays as it is). When a text does not fit,
// returns false and leaves |block| untouched.
bool StoreDelayedParams(const DelayedParamsValues& values, DelayedParams* block);

// Tells whether the file at a path can be read and has content.
using FileHasContent = std::function<bool(const std::wstring& path)>;

// Applies |block| to the setup command line of the elevated copy: the archive becomes the program,
// the non-empty paths and times become switches (the icon only when |icon_has_content| says so), the
// flags set or remove their switches, and the download time is always passed, even empty.
void ApplyDelayedParams(const DelayedParams& block, const FileHasContent& icon_has_content, CommandLine* command_line);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_DELAYED_PARAMS_H_
