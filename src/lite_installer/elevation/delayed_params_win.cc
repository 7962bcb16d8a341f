#include "lite_installer/elevation/delayed_params_win.h"

#include <windows.h>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"

namespace lite_installer {

namespace {

// The section holds exactly this one record: the alignment is pinned so that the compiler does not
// widen it (and the section with it) beyond the record's own size. Zero-initialised data, so the
// section is initialised data, read, write and shared.
__attribute__((section("Shared"), shared, aligned(alignof(DelayedParams)))) DelayedParams g_delayed_params = {};

bool CanReadContent(const std::wstring& path) {
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  char byte = 0;
  DWORD read = 0;
  return ::ReadFile(file.Get(), &byte, 1, &read, nullptr) && read == 1;
}

// The block this process works on: its own image's, unless a test pointed it elsewhere.
DelayedParams* g_block = &g_delayed_params;

}  // namespace

DelayedParams* SharedDelayedParams() { return g_block; }

void SetSharedDelayedParamsForTesting(DelayedParams* block) { g_block = block ? block : &g_delayed_params; }

void ReadDelayedParams(CommandLine* command_line) { ApplyDelayedParams(*g_block, &CanReadContent, command_line); }

SetupErrorKind GetSetupErrorKind() { return static_cast<SetupErrorKind>(g_block->setup_error_kind); }

void SetSetupErrorKind(SetupErrorKind kind) { g_block->setup_error_kind = static_cast<int32_t>(kind); }

// static
bool Installer::ElevatedProcessHolder::WriteDelayedParams(const DelayedParamsValues& values) {
  if (!StoreDelayedParams(values, SharedDelayedParams())) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Too large string length," << DescribeDelayedParams(values);
    return false;
  }
  return true;
}

}  // namespace lite_installer
