// Host build: there are no system message tables to consult.
#include "base/system_error.h"

#include <cerrno>

namespace base {

std::string FormatSystemError(uint32_t code) { return ComposeSystemErrorText(code, {}); }

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

}  // namespace base
