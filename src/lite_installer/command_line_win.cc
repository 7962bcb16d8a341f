#include <windows.h>

#include "lite_installer/command_line.h"

namespace lite_installer {

CommandLine* CommandLine::ForCurrentProcess() {
  // Never destroyed: threads and late shut-down code may still read it.
  static CommandLine* const current = new CommandLine(FromString(::GetCommandLineW()));
  return current;
}

}  // namespace lite_installer
