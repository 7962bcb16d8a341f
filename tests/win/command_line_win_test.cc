/*
 * Checks that SplitCommandLineArguments splits every shared case exactly as CommandLineToArgvW
 * does, and that the system's split matches the case's expected arguments. It also checks that
 * CommandLine::ForCurrentProcess returns the same object on repeated calls for this test program.
 */
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "../common/command_line_cases.h"
#include "lite_installer/command_line.h"

namespace {

// The portable splitting agrees with the system's on every case the host tests check.
TEST(CommandLineWin, SplitsLikeCommandLineToArgvW) {
  for (const test::SplitCase& c : test::CommandLineSplitCases()) {
    int count = 0;
    // CommandLineToArgvW returns one LocalAlloc block, so the arguments are copied into a vector
    // before it is freed.
    wchar_t** argv = ::CommandLineToArgvW(c.line, &count);
    ASSERT_NE(argv, nullptr);
    const std::vector<std::wstring> system(argv, argv + count);
    ::LocalFree(argv);
    // Comparing against the system's split and then the system against the expected list shows
    // which of the two disagrees.
    EXPECT_EQ(lite_installer::SplitCommandLineArguments(c.line), system) << "case: " << testing::PrintToString(c.line);
    EXPECT_EQ(system, c.arguments) << "case: " << testing::PrintToString(c.line);
  }
}

TEST(CommandLineWin, TheProcessCommandLineIsParsedOnce) {
  lite_installer::CommandLine* current = lite_installer::CommandLine::ForCurrentProcess();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current, lite_installer::CommandLine::ForCurrentProcess());
  // The program path must name this test executable, win_tests.
  EXPECT_NE(current->GetProgram().find(L"win_tests"), std::wstring::npos);
}

}  // namespace
