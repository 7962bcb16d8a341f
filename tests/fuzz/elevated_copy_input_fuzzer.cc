// What the elevated copy reads from outside: the delayed block in the shared section (any process
// started from the same file can write it, so its slots may hold anything, terminated or not), and
// the numbers and the setup command line on its own command line. None of it may fault; the download
// time always reaches setup; a process id is accepted only as decimal digits of its own value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params.h"
#include "lite_installer/elevation/elevation_decisions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lite_installer::DelayedParams block;
  std::memset(&block, 0, sizeof(block));
  std::memcpy(&block, data, size < sizeof(block) ? size : sizeof(block));
  lite_installer::CommandLine command_line(L"fake_browser_arc");
  lite_installer::ApplyDelayedParams(
      block, [](const std::wstring& path) { return !path.empty(); }, &command_line);
  if (!command_line.HasSwitch("histogram-download-time")) std::abort();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  uint32_t process_id = 0;
  if (lite_installer::ParseProcessId(text, &process_id)) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) std::abort();
    uint64_t value = 0;
    for (const char digit : text) {
      value = value * 10 + static_cast<uint64_t>(digit - '0');
      if (value > UINT32_MAX) std::abort();
    }
    if (value != process_id) std::abort();
  }
  std::wstring wide;
  for (const uint8_t byte : text) wide += static_cast<wchar_t>(byte);
  lite_installer::ParseWindowHandle(wide);
  lite_installer::CommandLine::FromString(lite_installer::RenderParametersOnly(
      lite_installer::BuildElevatedCommandLine(lite_installer::CommandLine(L"x.exe"), process_id, wide)));
  return 0;
}
