// What one run of the stand-in setup program does, read from its behaviour file: "key=value" lines,
// run in the order they stand. See README.md for the keys.
#ifndef TOOLS_STANDIN_SETUP_BEHAVIOUR_H_
#define TOOLS_STANDIN_SETUP_BEHAVIOUR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin_setup {

// The exit code of a run whose behaviour file cannot be read or used, or one of whose steps failed.
inline constexpr uint32_t kBehaviourErrorExitCode = 250;

struct Step {
  enum class Kind { kRecord, kDelay, kSendMessage, kImport };
  Kind kind = Kind::kRecord;
  std::string path;       // kRecord: where the command line goes (UTF-8)
  uint32_t delay_ms = 0;  // kDelay; kImport: the pause between two progress messages
  std::string message;    // kSendMessage: the registered message's name
  uint64_t wparam = 0;    // kSendMessage
  uint64_t lparam = 0;    // kSendMessage
};

// The message a simulated import of the browser's data sends, with 0, 10, ..., 100.
inline constexpr char kImportProgressMessage[] = "korvel.lite.set_import_progress";

struct Behaviour {
  uint32_t exit_code = 0;
  // Where the window's answer to each message sent is appended as "NAME RESULT" lines (UTF-8);
  // empty: nowhere.
  std::string answers_path;
  std::vector<Step> steps;
};

// Fails, naming the line, on an unknown key, a line without "=", a bad number or an empty value.
// Blank lines and lines starting with "#" are skipped; a UTF-8 byte-order mark is allowed.
bool ParseBehaviour(std::string_view text, Behaviour* behaviour, std::string* error);

// An unsigned decimal number of at most |max|, nothing else.
bool ParseDecimal(std::string_view text, uint64_t max, uint64_t* value);

}  // namespace standin_setup

#endif  // TOOLS_STANDIN_SETUP_BEHAVIOUR_H_
