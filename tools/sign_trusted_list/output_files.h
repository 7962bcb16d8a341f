// Replaces a set of output files together: afterwards either every one holds its new contents, or
// every one is as it was before. TRUSTED.JSON and SIGNATURE.DAT only make sense as a pair.
#ifndef TOOLS_SIGN_TRUSTED_LIST_OUTPUT_FILES_H_
#define TOOLS_SIGN_TRUSTED_LIST_OUTPUT_FILES_H_

#include <string>
#include <utility>
#include <vector>

namespace sign_trusted_list {

// The file-system calls the replacement makes, so that a test can fail any one of them.
class FileSystem {
 public:
  enum class Kind { kMissing, kFile, kOther };

  virtual ~FileSystem() = default;
  virtual Kind KindOf(const std::string& path) = 0;
  // Creates or truncates |path| and writes |contents|.
  virtual bool Write(const std::string& path, const std::string& contents) = 0;
  // Renames |from| to |to|, replacing a file at |to|.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
};

// The process's real file system.
FileSystem* RealFileSystem();

enum class ReplaceResult {
  kReplaced,   // every output holds its new contents
  kUnchanged,  // nothing was replaced; the earlier outputs are as they were
  kMixed,      // a failure could not be undone: the outputs may not belong together
};

struct ReplaceOutcome {
  ReplaceResult result = ReplaceResult::kUnchanged;
  std::string failed_path;  // the output that could not be written
  std::string reason;       // why, in a few words
};

// Writes each (path, contents) to "<path>.partial", moves the existing outputs aside to
// "<path>.previous", moves the new ones into place, and drops the earlier ones at the end. A failure
// at any step undoes the steps before it.
ReplaceOutcome ReplaceFilesTogether(const std::vector<std::pair<std::string, std::string>>& files, FileSystem* fs);

}  // namespace sign_trusted_list

#endif  // TOOLS_SIGN_TRUSTED_LIST_OUTPUT_FILES_H_
