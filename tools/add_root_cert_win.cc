// add_root_cert CERTIFICATE.der: adds a DER certificate to the current user's "Root" store. Wine has no
// certutil; scripts/prepare_wine_prefix.sh uses this to make the test code-signing root trusted in a
// prefix. Adding a certificate that is already there changes nothing. Exit code 0 on success, 1 on
// failure, 2 on a usage error.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <string>

#include "base/scoped_handle_win.h"

namespace {

bool ReadWholeFile(const wchar_t* path, std::string* contents) {
  base::ScopedHandle file(
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > (1 << 20))
    return false;
  contents->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return ::ReadFile(file.Get(), &(*contents)[0], static_cast<DWORD>(contents->size()), &read, nullptr) &&
         read == contents->size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: add_root_cert CERTIFICATE.der\n");
    return 2;
  }
  std::string certificate;
  if (!ReadWholeFile(argv[1], &certificate)) {
    std::fwprintf(stderr, L"add_root_cert: cannot read %ls (error %lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  if (!::CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(certificate.data()),
                                                 static_cast<DWORD>(certificate.size()))) {
    std::fwprintf(stderr, L"add_root_cert: %ls was not added to the Root store (error 0x%08lx)\n", argv[1],
                  ::GetLastError());
    return 1;
  }
  return 0;
}
