#include "lite_installer/command_line.h"

#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

bool IsUnicodeWhitespace(wchar_t c) {
  switch (static_cast<uint32_t>(c)) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsArgumentSeparator(wchar_t c) { return c == L' ' || c == L'\t'; }

// Keeps the low byte of each character, as the switch names and ASCII values are stored.
std::string NarrowLowBytes(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) narrow.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
  return narrow;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A name that rendering can write back as it was read: no blank, control character, quote or
// backslash (which would start quoting or escape the quote of a value), once narrowed.
bool IsRenderableSwitchName(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

// The switch prefixes, tested in this order.
constexpr std::wstring_view kSwitchPrefixes[] = {L"--", L"-", L"/"};

}  // namespace

std::wstring_view TrimWhitespace(std::wstring_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsUnicodeWhitespace(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsUnicodeWhitespace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::wstring> SplitCommandLineArguments(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  if (line.empty()) return arguments;
  size_t i = 0;

  // The program: up to the closing quote when it starts with one (no escapes), else up to a blank.
  std::wstring program;
  if (line[0] == L'"') {
    ++i;
    while (i < line.size() && line[i] != L'"') program.push_back(line[i++]);
    if (i < line.size()) ++i;  // the closing quote
  } else {
    while (i < line.size() && !IsArgumentSeparator(line[i])) program.push_back(line[i++]);
  }
  arguments.push_back(std::move(program));

  while (i < line.size() && IsArgumentSeparator(line[i])) ++i;
  if (i == line.size()) return arguments;

  // The other arguments: 2n backslashes before a quote give n backslashes and a quote that toggles
  // quoting; 2n+1 give n backslashes and a literal quote; other backslashes are literal. Of a run of
  // quotes, every third one that the run started in quotes with is kept literally.
  std::wstring current;
  int quotes = 0;  // 0 outside quotes, 1 inside
  size_t backslashes = 0;
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (IsArgumentSeparator(c) && quotes == 0) {
      current.append(backslashes, L'\\');
      backslashes = 0;
      arguments.push_back(std::move(current));
      current.clear();
      while (i < line.size() && IsArgumentSeparator(line[i])) ++i;
      if (i == line.size()) return arguments;
      continue;
    }
    if (c == L'\\') {
      ++backslashes;
      ++i;
      continue;
    }
    if (c == L'"') {
      current.append(backslashes / 2, L'\\');
      if (backslashes % 2 == 1) {
        current.push_back(L'"');
      } else {
        ++quotes;
      }
      backslashes = 0;
      ++i;
      while (i < line.size() && line[i] == L'"') {
        if (++quotes == 3) {
          current.push_back(L'"');
          quotes = 0;
        }
        ++i;
      }
      if (quotes == 2) quotes = 0;
      continue;
    }
    current.append(backslashes, L'\\');
    backslashes = 0;
    current.push_back(c);
    ++i;
  }
  current.append(backslashes, L'\\');
  arguments.push_back(std::move(current));
  return arguments;
}

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  if (argument.find_first_of(L" \t\"\\") == std::wstring_view::npos) return std::wstring(argument);
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(2 * backslashes + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

CommandLine::CommandLine(std::wstring program) : program_(std::move(program)) {}

CommandLine CommandLine::FromString(std::wstring_view command_line) {
  CommandLine parsed;
  const std::vector<std::wstring> arguments = SplitCommandLineArguments(TrimWhitespace(command_line));
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::wstring_view argument = TrimWhitespace(arguments[index]);
    if (index == 0) {
      parsed.program_ = std::wstring(argument);
      continue;
    }
    for (std::wstring_view prefix : kSwitchPrefixes) {
      if (argument.substr(0, prefix.size()) != prefix) continue;
      const std::wstring_view body = argument.substr(prefix.size());
      const size_t equals = body.find(L'=');
      const std::wstring_view name = body.substr(0, equals);
      const std::wstring_view value = equals == std::wstring_view::npos ? std::wstring_view() : body.substr(equals + 1);
      // Such a name would break every command line it is passed on in (setup's, the elevated
      // copy's), and could carry other switches with it: it is dropped.
      const std::string narrow_name = ToLowerAscii(NarrowLowBytes(name));
      if (IsRenderableSwitchName(narrow_name)) parsed.switches_[narrow_name] = std::wstring(value);
      break;
    }
  }
  parsed.ExpandSemiSilent();
  return parsed;
}

void CommandLine::ExpandSemiSilent() {
  if (!HasSwitch(switches::kSemiSilent)) return;
  AppendSwitch(switches::kSilent);
  AppendSwitch(switches::kUacEnabled);
}

bool CommandLine::HasSwitch(std::string_view name) const { return switches_.count(ToLowerAscii(name)) != 0; }

std::wstring CommandLine::GetSwitchValue(std::string_view name) const {
  const auto found = switches_.find(ToLowerAscii(name));
  return found == switches_.end() ? std::wstring() : found->second;
}

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  return NarrowLowBytes(GetSwitchValue(name));
}

void CommandLine::AppendSwitch(std::string_view name) { AppendSwitchNative(name, std::wstring_view()); }

void CommandLine::AppendSwitchNative(std::string_view name, std::wstring_view value) {
  switches_[ToLowerAscii(name)] = std::wstring(value);
}

void CommandLine::AppendSwitchASCII(std::string_view name, std::string_view value) {
  std::wstring wide;
  wide.reserve(value.size());
  for (char c : value) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  AppendSwitchNative(name, wide);
}

void CommandLine::SetOrRemoveSwitch(std::string_view name, bool present) {
  if (present) {
    AppendSwitch(name);
  } else {
    RemoveSwitch(name);
  }
}

void CommandLine::RemoveSwitch(std::string_view name) { switches_.erase(ToLowerAscii(name)); }

std::wstring CommandLine::GetCommandLineString() const {
  std::wstring rendered = QuoteCommandLineArgument(program_);
  for (const auto& [name, value] : switches_) {
    rendered += L" --";
    for (char c : name) rendered.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    if (!value.empty()) {
      rendered += L'=';
      rendered += QuoteCommandLineArgument(value);
    }
  }
  return rendered;
}

}  // namespace lite_installer
