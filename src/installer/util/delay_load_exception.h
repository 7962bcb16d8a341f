// What a failed delay-load tells us, and the one such failure we recognise by name: the CryptoPro
// provider's cplib.dll breaking inside a download.
#ifndef INSTALLER_UTIL_DELAY_LOAD_EXCEPTION_H_
#define INSTALLER_UTIL_DELAY_LOAD_EXCEPTION_H_

#include <cstdint>
#include <string>

namespace installer {

// The delay-load helper raises this when it cannot find a module.
constexpr uint32_t kDelayLoadModuleNotFound = 0xC06D007E;

struct DelayLoadException {
  uint32_t code = 0;
  std::string dll_name;   // empty when the exception names no module
  std::string proc_name;  // empty when it names no procedure
};

// "Exception with code=3228369022dll_name=cplib.dllproc_name=CryptoProInit": the names only when
// present, and nothing between the parts.
std::string FormatDelayLoadException(const DelayLoadException& exception);

// Module not found, the module is cplib.dll and the procedure mentions CryptoPro (any letter case).
bool IsCryptoProDelayLoadFailure(const DelayLoadException& exception);

}  // namespace installer

#endif  // INSTALLER_UTIL_DELAY_LOAD_EXCEPTION_H_
