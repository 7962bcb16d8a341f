// Parses arbitrary command lines (UTF-16 code units from the input bytes) and checks that rendering
// the result and parsing it again gives the same program and switches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lite_installer/command_line.h"

namespace {

// Names are narrowed to their low bytes, so a parsed name may hold any byte, "=" and blanks included;
// rendering writes names unquoted, so only printable names without quotes, backslashes and "=" can
// survive another parse. A program cannot hold quotes, nor end in a backslash that quoting doubles;
// an empty one renders as nothing (the form handed to the shell as parameters), so the first switch
// would be read as the program.
bool RoundTrips(const lite_installer::CommandLine& line) {
  const std::wstring& program = line.GetProgram();
  if (program.empty() || program.find(L'"') != std::wstring::npos) return false;
  if (!program.empty() && program.back() == L'\\') return false;
  for (const auto& [name, value] : line.GetSwitches()) {
    if (name.empty()) return false;
    for (char c : name) {
      if (c <= ' ' || c > '~' || c == '"' || c == '\\' || c == '=') return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  const lite_installer::CommandLine line = lite_installer::CommandLine::FromString(text);
  if (!RoundTrips(line)) return 0;
  const lite_installer::CommandLine again = lite_installer::CommandLine::FromString(line.GetCommandLineString());
  if (again.GetProgram() != line.GetProgram() || again.GetSwitches() != line.GetSwitches()) std::abort();
  return 0;
}
