/*
 * Runs the shared cabinet cases through two extractors, one built on cabinet.dll (ExtractFromCab)
 * and ReadCabinet, expecting the same result and the same files from each. A second test extracts
 * one fixture and then checks that cabinet.dll is still loaded and that its file is the copy in
 * the system directory.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/cab_fixtures.h"
#include "lite_installer/config/cab_extractor.h"

namespace lite_installer {
namespace {

using Extraction = bool (*)(const uint8_t*, size_t, CabFiles*, const std::string&);

// cabinet.dll and our own reader give the same answers on the same archives.
TEST(ExtractFromCab, SystemLibraryAndOwnReaderAgree) {
  // Both functions share the Extraction signature, so one loop can run every case through each of
  // them.
  const struct {
    const char* name;
    Extraction extract;
  } extractors[] = {{"cabinet.dll", &ExtractFromCab}, {"ReadCabinet", &ReadCabinet}};
  for (const auto& extractor : extractors) {
    for (const test::CabCase& c : test::CabExtractionCases()) {
      // The output map starts with an unrelated entry, so each case also checks what a call leaves
      // of earlier contents.
      CabFiles files = {{"left over", "from an earlier call"}};
      EXPECT_EQ(extractor.extract(reinterpret_cast<const uint8_t*>(c.cabinet.data()), c.cabinet.size(), &files,
                                  c.wanted_name),
                c.succeeds)
          << extractor.name << ": " << c.label;
      // On a mismatch, digests of the extracted contents are printed instead of the raw bytes.
      EXPECT_TRUE(test::MatchesCase(c, files))
          << extractor.name << ": " << c.label << ": " << ::testing::PrintToString(test::ContentDigests(files));
    }
  }
}

// The library stays loaded after the first extraction, from the system directory.
TEST(ExtractFromCab, KeepsTheSystemLibraryLoaded) {
  const std::string package = test::CabFixture("package.cab");
  CabFiles files;
  ASSERT_TRUE(
      ExtractFromCab(reinterpret_cast<const uint8_t*>(package.data()), package.size(), &files, "partner_config"));
  // GetModuleHandleW only finds a module that is already loaded, so a non-null handle proves the
  // library is still loaded after the call.
  const HMODULE cabinet = ::GetModuleHandleW(L"cabinet.dll");
  ASSERT_NE(cabinet, nullptr);
  wchar_t loaded[MAX_PATH] = {};
  ASSERT_NE(::GetModuleFileNameW(cabinet, loaded, MAX_PATH), 0u);
  wchar_t system[MAX_PATH] = {};
  ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  // lstrcmpiW compares without regard to case, since the loader and GetSystemDirectoryW may differ
  // in letter case.
  EXPECT_EQ(::lstrcmpiW(loaded, (std::wstring(system) + L"\\cabinet.dll").c_str()), 0);
}

}  // namespace
}  // namespace lite_installer
