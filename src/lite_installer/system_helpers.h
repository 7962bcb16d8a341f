// The deciding parts of the small system helpers, free of system calls.
#ifndef LITE_INSTALLER_SYSTEM_HELPERS_H_
#define LITE_INSTALLER_SYSTEM_HELPERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lite_installer {

// Text ids of the processor refusal.
constexpr int kCpuLacksSse2TextId = 486;
constexpr int kCpuLacksSse3TextId = 487;

// Both features are required. On failure |text_id| (if given) names what is missing, SSE3 first.
bool EvaluateCpuFeatures(bool has_sse2, bool has_sse3, int* text_id);

// Whether the raw process command line asks for a silent run: "--silent" anywhere, as written.
bool CommandLineTextIsSilent(std::wstring_view command_line);

// Whether a delay-loaded library name is the user-interface library (its first ten characters).
bool IsUserInterfaceLibraryName(std::string_view library);

// What the user is told when a delay-loaded library or function is missing. An empty function name
// means the library itself could not be loaded; a function imported by ordinal is named "#<n>".
std::string DelayLoadFailureText(std::string_view library, std::string_view function);

// Copies |text| into a fixed buffer: at most |size| - 1 bytes and a terminating zero.
void CopyToFixedBuffer(std::string_view text, char* buffer, size_t size);

// One string of a string-table resource block (16 length-prefixed UTF-16 strings); empty when the
// block is too short for it.
std::u16string StringFromStringTableBlock(const uint8_t* block, size_t size, unsigned index);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_SYSTEM_HELPERS_H_
