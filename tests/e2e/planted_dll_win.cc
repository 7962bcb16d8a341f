// Planted beside a copy of the installer under the names of system DLLs, as a downloads folder may
// hold them. A process that loads it from there leaves "<its path>.loaded" beside it, and is refused
// the load, so that the test sees which name was taken from the wrong place.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  static const wchar_t kSuffix[] = L".loaded";
  wchar_t path[MAX_PATH + sizeof(kSuffix) / sizeof(kSuffix[0])];
  const DWORD length = ::GetModuleFileNameW(instance, path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    for (size_t i = 0; i < sizeof(kSuffix) / sizeof(kSuffix[0]); ++i) path[length + i] = kSuffix[i];
    const HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
  }
  return FALSE;
}
