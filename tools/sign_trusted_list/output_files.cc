#include "output_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sign_trusted_list {

namespace {

class RealFs : public FileSystem {
 public:
  Kind KindOf(const std::string& path) override {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return Kind::kMissing;
    return status.type() == std::filesystem::file_type::regular ? Kind::kFile : Kind::kOther;
  }
  bool Write(const std::string& path, const std::string& contents) override {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    return static_cast<bool>(out);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Remove(const std::string& path) override { return std::remove(path.c_str()) == 0; }
};

std::string Partial(const std::string& path) { return path + ".partial"; }
std::string Previous(const std::string& path) { return path + ".previous"; }

// One output on its way: what has been done for it so far, to be undone on a later failure.
struct Step {
  const std::string* path;
  bool partial_written = false;
  bool previous_kept = false;  // the earlier output moved aside
  bool replaced = false;       // the new output moved into place
};

// Undoes |steps| in reverse; false when something could not be put back.
bool Undo(std::vector<Step>* steps, FileSystem* fs) {
  bool restored = true;
  for (auto step = steps->rbegin(); step != steps->rend(); ++step) {
    const std::string& path = *step->path;
    if (step->previous_kept) {
      // Over the new output, if that is in place already.
      if (!fs->Rename(Previous(path), path)) restored = false;
    } else if (step->replaced) {
      if (!fs->Remove(path)) restored = false;
    }
    if (step->partial_written && !step->replaced) fs->Remove(Partial(path));
  }
  return restored;
}

}  // namespace

FileSystem* RealFileSystem() {
  static RealFs fs;
  return &fs;
}

ReplaceOutcome ReplaceFilesTogether(const std::vector<std::pair<std::string, std::string>>& files, FileSystem* fs) {
  ReplaceOutcome outcome;
  std::vector<Step> steps;
  for (const auto& file : files) steps.push_back(Step{&file.first});
  const auto fail = [&](const std::string& path, const char* reason) {
    outcome.failed_path = path;
    outcome.reason = reason;
    outcome.result = Undo(&steps, fs) ? ReplaceResult::kUnchanged : ReplaceResult::kMixed;
    return outcome;
  };

  // A directory (or anything else) where an output should be would be moved aside with the rest.
  for (const auto& [path, contents] : files) {
    if (fs->KindOf(path) == FileSystem::Kind::kOther) return fail(path, "it is not a file");
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!fs->Write(Partial(files[i].first), files[i].second)) {
      fs->Remove(Partial(files[i].first));
      return fail(files[i].first, "its temporary file cannot be written");
    }
    steps[i].partial_written = true;
  }
  for (Step& step : steps) {
    if (fs->KindOf(*step.path) == FileSystem::Kind::kMissing) continue;
    if (!fs->Rename(*step.path, Previous(*step.path))) return fail(*step.path, "it cannot be moved aside");
    step.previous_kept = true;
  }
  for (Step& step : steps) {
    if (!fs->Rename(Partial(*step.path), *step.path)) return fail(*step.path, "it cannot be moved into place");
    step.replaced = true;
  }
  for (const Step& step : steps) {
    if (step.previous_kept) fs->Remove(Previous(*step.path));
  }
  outcome.result = ReplaceResult::kReplaced;
  return outcome;
}

}  // namespace sign_trusted_list
