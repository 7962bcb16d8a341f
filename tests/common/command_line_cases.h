// Command lines whose splitting the host tests and the Windows tests (against the system's own
// CommandLineToArgvW) both check.
#ifndef TESTS_COMMON_COMMAND_LINE_CASES_H_
#define TESTS_COMMON_COMMAND_LINE_CASES_H_

#include <string>
#include <vector>

namespace test {

struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> arguments;
};

inline const std::vector<SplitCase>& CommandLineSplitCases() {
  static const std::vector<SplitCase> cases = {
      {L"prog.exe", {L"prog.exe"}},
      {L"prog.exe --silent  /x\t-y", {L"prog.exe", L"--silent", L"/x", L"-y"}},
      // The program ends at the next quote, whatever precedes it.
      {L"\"C:\\Program Files\\k.exe\" --a", {L"C:\\Program Files\\k.exe", L"--a"}},
      {L"\"C:\\dir\\\" --a", {L"C:\\dir\\", L"--a"}},
      {L"C:\\x\"y z", {L"C:\\x\"y", L"z"}},
      // Backslashes are literal unless a quote follows them.
      {L"p --v=a\\\\b c\\", {L"p", L"--v=a\\\\b", L"c\\"}},
      {L"p \"--path=C:\\dir with space\\\\\"", {L"p", L"--path=C:\\dir with space\\"}},
      {L"p --q=\\\"x\\\"", {L"p", L"--q=\"x\""}},
      {L"p --v=a\\\\\\\"b", {L"p", L"--v=a\\\"b"}},
      {L"p --v=a\\\\\\\\\"b c\"", {L"p", L"--v=a\\\\b c"}},
      // Quotes may start in the middle of an argument; an unbalanced one runs to the end.
      {L"p --p=\"a b\"c d", {L"p", L"--p=a bc", L"d"}},
      {L"p --p=\"unterminated value  ", {L"p", L"--p=unterminated value  "}},
      // Runs of quotes: inside quotes every third one is literal.
      {L"p \"a\"\"b\"", {L"p", L"a\"b"}},
      {L"p \"\"\"\"", {L"p", L"\""}},
      {L"p \"\" x", {L"p", L"", L"x"}},
      {L"p a\"\"b", {L"p", L"ab"}},
  };
  return cases;
}

}  // namespace test

#endif  // TESTS_COMMON_COMMAND_LINE_CASES_H_
