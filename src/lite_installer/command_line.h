// The command-line type: a program path and the switches, ordered by name. Both the installer's own
// command line and the one it builds for setup use it.
#ifndef LITE_INSTALLER_COMMAND_LINE_H_
#define LITE_INSTALLER_COMMAND_LINE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lite_installer {

class CommandLine {
 public:
  // Switch names are lower-case narrow text; values stay wide.
  using SwitchMap = std::map<std::string, std::wstring>;

  CommandLine() = default;
  explicit CommandLine(std::wstring program);

  // Parses a whole command-line string: "--name", "-name" and "/name", optionally "=value"; other
  // arguments are dropped. `semi-silent` adds `silent` and `uac-enabled`.
  static CommandLine FromString(std::wstring_view command_line);

  // The process's own command line, parsed once on first use. Lives until the process ends.
  static CommandLine* ForCurrentProcess();

  const std::wstring& GetProgram() const { return program_; }
  void SetProgram(std::wstring program) { program_ = std::move(program); }

  bool HasSwitch(std::string_view name) const;
  // Empty when the switch is absent.
  std::wstring GetSwitchValue(std::string_view name) const;
  // The value narrowed by keeping the low byte of each character.
  std::string GetSwitchValueASCII(std::string_view name) const;

  // Appending a switch that is present replaces its value.
  void AppendSwitch(std::string_view name);
  void AppendSwitchNative(std::string_view name, std::wstring_view value);
  void AppendSwitchASCII(std::string_view name, std::string_view value);
  // true: append with an empty value; false: remove.
  void SetOrRemoveSwitch(std::string_view name, bool present);
  void RemoveSwitch(std::string_view name);
  void CopyFrom(const CommandLine& other) { *this = other; }

  const SwitchMap& GetSwitches() const { return switches_; }

  // The program quoted, then " --name" or " --name=value" for each switch in name order.
  std::wstring GetCommandLineString() const;

 private:
  void ExpandSemiSilent();

  std::wstring program_;
  SwitchMap switches_;
};

// Splits a command line the way CommandLineToArgvW does. The first element is the program, which
// ends at the next quote when it starts with one, else at the first blank.
std::vector<std::wstring> SplitCommandLineArguments(std::wstring_view command_line);

// The inverse of that splitting for one argument: text without blanks, quotes and backslashes is
// kept as it is; anything else is quoted with its quotes and the backslashes before them escaped.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);

// Leading and trailing Unicode white space removed.
std::wstring_view TrimWhitespace(std::wstring_view text);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_COMMAND_LINE_H_
