/*
 * Formats a delay-load exception as one log text and recognises the CryptoPro cplib.dll failure by
 * comparing lower-cased names.
 */
#include "installer/util/delay_load_exception.h"

namespace installer {

namespace {

// Folds only ASCII capitals, so every other byte, including those of non-ASCII names, passes
// unchanged.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string FormatDelayLoadException(const DelayLoadException& exception) {
  std::string text = "Exception with code=" + std::to_string(exception.code);
  if (!exception.dll_name.empty()) text += "dll_name=" + exception.dll_name;
  if (!exception.proc_name.empty()) text += "proc_name=" + exception.proc_name;
  return text;
}

bool IsCryptoProDelayLoadFailure(const DelayLoadException& exception) {
  // The module name must match exactly, while the procedure name only has to contain the word.
  return exception.code == kDelayLoadModuleNotFound && AsciiLower(exception.dll_name) == "cplib.dll" &&
         AsciiLower(exception.proc_name).find("cryptopro") != std::string::npos;
}

}  // namespace installer
