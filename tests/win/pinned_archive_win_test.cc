/*
 * Checks that PinnedArchive::Pin locks a downloaded archive and every directory above it against
 * writing, deletion and renaming while still letting readers open it, and that Release lifts all
 * of this. Pin reports a Result, and after any refusal IsPinned stays false. Remote shares, paths
 * with the "\\?\" prefix and device names are refused as kNotLocal; missing files, directories and
 * files already open for writing are refused as kCannotOpen.
 */
#include "lite_installer/elevation/pinned_archive_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/scoped_handle_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// While the archive is pinned nobody can change it, delete it, or move a directory above it to put
// another file at its path; once released, all of that works again.
TEST(PinnedArchive, HoldsTheFileAndEveryDirectoryAboveIt) {
  // Two nested directories let the test show that renaming either ancestor fails, not only
  // renaming the file's own folder.
  test::ScopedTempDir temp;
  const std::wstring outer = temp.path() + L"outer";
  const std::wstring inner = outer + L"\\inner";
  ASSERT_TRUE(::CreateDirectoryW(outer.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
  const std::wstring archive = inner + L"\\kb1.tmp";
  test::WriteFileBytes(archive, "MZ archive");

  PinnedArchive pinned;
  ASSERT_EQ(pinned.Pin(archive), PinnedArchive::Result::kPinned);
  EXPECT_TRUE(pinned.IsPinned());
  // The writer offers full sharing, so its failure can only come from the pin's own share mode.
  const base::ScopedHandle writer(::CreateFileW(archive.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer.IsValid());
  EXPECT_FALSE(::DeleteFileW(archive.c_str()));
  EXPECT_FALSE(::MoveFileW(archive.c_str(), (inner + L"\\moved.tmp").c_str()));
  // A directory above the file cannot be renamed, so no other file can be put at the archive's
  // path by swapping one of its parents.
  EXPECT_FALSE(::MoveFileW(inner.c_str(), (outer + L"\\elsewhere").c_str()));
  EXPECT_FALSE(::MoveFileW(outer.c_str(), (temp.path() + L"elsewhere").c_str()));
  // Readers are welcome: setup and the trust check read the file.
  const base::ScopedHandle reader(
      ::CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(reader.IsValid());

  // Once released, the outer directory can be moved, so the cleanup below removes files and
  // directories under their new names.
  pinned.Release();
  EXPECT_FALSE(pinned.IsPinned());
  EXPECT_TRUE(::MoveFileW(outer.c_str(), (temp.path() + L"elsewhere").c_str()));
  ::DeleteFileW((temp.path() + L"elsewhere\\inner\\kb1.tmp").c_str());
  ::RemoveDirectoryW((temp.path() + L"elsewhere\\inner").c_str());
  ::RemoveDirectoryW((temp.path() + L"elsewhere").c_str());
}

TEST(PinnedArchive, RefusesWhatIsNotAnOpenableLocalFile) {
  test::ScopedTempDir temp;
  const std::wstring file = temp.path() + L"kb2.tmp";
  test::WriteFileBytes(file, "MZ");
  // This handle stays open for writing through the whole loop and lets others only read, so the
  // last case finds the file in use.
  const base::ScopedHandle other_writer(
      ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other_writer.IsValid());

  const struct {
    std::wstring path;
    PinnedArchive::Result result;
  } cases[] = {
      {L"\\\\127.0.0.1\\c$\\kb.tmp", PinnedArchive::Result::kNotLocal},
      {L"\\\\?\\" + file, PinnedArchive::Result::kNotLocal},
      {temp.path() + L"NUL", PinnedArchive::Result::kNotLocal},
      {temp.path() + L"missing.tmp", PinnedArchive::Result::kCannotOpen},
      {temp.path() + L"missing\\kb.tmp", PinnedArchive::Result::kCannotOpen},
      {temp.path().substr(0, temp.path().size() - 1), PinnedArchive::Result::kCannotOpen},  // a directory
      {file, PinnedArchive::Result::kCannotOpen},                                           // someone is writing it
  };
  for (const auto& c : cases) {
    // Each wide character is narrowed to a char, which is enough to label the ASCII paths used
    // here.
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    PinnedArchive pinned;
    EXPECT_EQ(pinned.Pin(c.path), c.result);
    EXPECT_FALSE(pinned.IsPinned());
  }
}

}  // namespace
}  // namespace lite_installer
