// Extraction through cabinet.dll's decompression interface (FDI). FDI reads "files" through our
// callbacks: the archive is opened by a name that is the decimal address of the extraction context,
// so it is read straight from memory, and every output file is written into a memory buffer.
#include <windows.h>

#include <fdi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/cxx_exception_boundary_win.h"
#include "lite_installer/config/cab_extractor.h"

namespace lite_installer {

namespace {

using FdiCreateFunction = HFDI(DIAMONDAPI*)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK, int,
                                            PERF);
using FdiCopyFunction = BOOL(DIAMONDAPI*)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
using FdiDestroyFunction = BOOL(DIAMONDAPI*)(HFDI);

// Loaded once, kept for the life of the process.
HMODULE g_cabinet_library = nullptr;

struct CabinetFunctions {
  FdiCreateFunction create = nullptr;
  FdiCopyFunction copy = nullptr;
  FdiDestroyFunction destroy = nullptr;
};

// Always by full path, so that no copy from the current or the program's directory is picked up.
bool LoadCabinetLibrary(CabinetFunctions* functions) {
  if (!g_cabinet_library) {
    const wchar_t* const kCandidates[] = {L"%WINDIR%\\system32\\cabinet.dll", L"%SYSTEMROOT%\\system32\\cabinet.dll",
                                          L"C:\\Windows\\system32\\cabinet.dll"};
    for (const wchar_t* candidate : kCandidates) {
      wchar_t path[MAX_PATH] = {};
      const DWORD expanded = ::ExpandEnvironmentStringsW(candidate, path, MAX_PATH);
      if (expanded == 0 || expanded > MAX_PATH) continue;
      g_cabinet_library = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (g_cabinet_library) break;
    }
    if (!g_cabinet_library) return false;
  }
  auto find = [](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(g_cabinet_library, name)); };
  functions->create = reinterpret_cast<FdiCreateFunction>(find("FDICreate"));
  functions->destroy = reinterpret_cast<FdiDestroyFunction>(find("FDIDestroy"));
  functions->copy = reinterpret_cast<FdiCopyFunction>(find("FDICopy"));
  return functions->create && functions->destroy && functions->copy;
}

// FDI hands both kinds of our handles to the same callbacks: the archive it opened, and the output
// file the copy-file notification gave it. The tag keeps them apart, so that an output handle that
// FDI closes on an error path is never released as an archive handle.
enum class HandleKind : uint32_t { kArchive = 0x4B415243, kOutput = 0x4B4F5554 };

struct CabExtractor {
  const HandleKind kind = HandleKind::kOutput;
  const uint8_t* source = nullptr;
  size_t length = 0;
  std::string wanted_name;
  std::string file_buffer;  // the file being written
  LONG file_size = 0;       // as the archive announces it
  CabFiles* result = nullptr;
};

struct MemoryFile {
  const HandleKind kind = HandleKind::kArchive;
  const uint8_t* source = nullptr;
  uint32_t length = 0;
  uint32_t position = 0;
};

MemoryFile* AsArchive(INT_PTR handle) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  return file && file->kind == HandleKind::kArchive ? file : nullptr;
}

CabExtractor* AsOutput(INT_PTR handle) {
  auto* extractor = reinterpret_cast<CabExtractor*>(handle);
  return extractor && extractor->kind == HandleKind::kOutput ? extractor : nullptr;
}

void* DIAMONDAPI Allocate(ULONG size) { return ::HeapAlloc(::GetProcessHeap(), 0, size); }

void DIAMONDAPI Free(void* memory) {
  if (memory) ::HeapFree(::GetProcessHeap(), 0, memory);
}

// The "file name" is the decimal address of the extraction context.
INT_PTR DIAMONDAPI Open(char* name, int, int) {
  if (!name || *name < '0' || *name > '9') return -1;
  char* end = nullptr;
  const unsigned long long address = std::strtoull(name, &end, 10);
  if (*end != '\0' || address == 0) return -1;
  const auto* extractor = reinterpret_cast<const CabExtractor*>(static_cast<uintptr_t>(address));
  auto* file = new (std::nothrow) MemoryFile;
  if (!file) return -1;
  file->source = extractor->source;
  file->length = static_cast<uint32_t>(extractor->length);
  return reinterpret_cast<INT_PTR>(file);
}

UINT DIAMONDAPI Read(INT_PTR handle, void* buffer, UINT size) {
  MemoryFile* file = AsArchive(handle);
  if (!file) return static_cast<UINT>(-1);
  const uint32_t count = file->position < file->length ? std::min<uint32_t>(size, file->length - file->position) : 0;
  std::memcpy(buffer, file->source + file->position, count);
  file->position += count;
  return count;
}

UINT DIAMONDAPI Write(INT_PTR handle, void* buffer, UINT size) {
  CabExtractor* extractor = AsOutput(handle);
  if (!extractor) return static_cast<UINT>(-1);
  struct Append {
    CabExtractor* extractor;
    const char* bytes;
    UINT size;
  } append = {extractor, static_cast<const char*>(buffer), size};
  const bool appended = base::CallStoppingBadAlloc(
      [](void* context) {
        const Append* request = static_cast<const Append*>(context);
        request->extractor->file_buffer.append(request->bytes, request->size);
      },
      &append);
  return appended ? size : static_cast<UINT>(-1);
}

// Output files are finished by the close-file notification; only archive handles are released here.
int DIAMONDAPI Close(INT_PTR handle) {
  delete AsArchive(handle);
  return 0;
}

// Origins as FDI passes them; any other counts from the start.
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

LONG DIAMONDAPI Seek(INT_PTR handle, LONG distance, int origin) {
  MemoryFile* file = AsArchive(handle);
  if (!file) return -1;
  int64_t base = 0;
  if (origin == kSeekCurrent) {
    base = file->position;
  } else if (origin == kSeekEnd) {
    base = file->length;
  }
  const int64_t target = base + distance;
  if (target < 0 || target > file->length) return -1;
  file->position = static_cast<uint32_t>(target);
  return static_cast<LONG>(target);
}

// Files larger than this grow as they are written instead of being reserved in one piece up front.
constexpr LONG kMaxReservedFileSize = 64 * 1024 * 1024;

INT_PTR HandleNotification(FDINOTIFICATIONTYPE type, PFDINOTIFICATION notification) {
  auto* extractor = static_cast<CabExtractor*>(notification->pv);
  switch (type) {
    case fdintCABINET_INFO:
    case fdintENUMERATE:
      return 0;
    case fdintCOPY_FILE:
      if (!extractor->wanted_name.empty() && extractor->wanted_name != notification->psz1) return 0;  // skip
      extractor->file_buffer.clear();
      extractor->file_size = notification->cb;
      extractor->file_buffer.reserve(
          static_cast<size_t>(std::max<LONG>(0, std::min(notification->cb, kMaxReservedFileSize))));
      return reinterpret_cast<INT_PTR>(extractor);
    case fdintCLOSE_FILE_INFO:
      // FDI also closes a file it could not finish (a damaged block); such a file never enters
      // the result, whose files are all complete.
      if (extractor->file_buffer.size() != static_cast<size_t>(extractor->file_size)) return -1;
      (*extractor->result)[notification->psz1] = std::move(extractor->file_buffer);
      extractor->file_buffer.clear();
      return 1;
    case fdintPARTIAL_FILE:
    case fdintNEXT_CABINET:
      return -1;  // spanned archives are not supported
    default:
      return -1;
  }
}

// A failed allocation fails the extraction, not the program.
INT_PTR DIAMONDAPI Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION notification) {
  struct Call {
    FDINOTIFICATIONTYPE type;
    PFDINOTIFICATION notification;
    INT_PTR result;
  } call = {type, notification, -1};
  const bool handled = base::CallStoppingBadAlloc(
      [](void* context) {
        Call* pending = static_cast<Call*>(context);
        pending->result = HandleNotification(pending->type, pending->notification);
      },
      &call);
  return handled ? call.result : -1;
}

}  // namespace

bool ExtractFromCab(const uint8_t* source, size_t length, CabFiles* result, const std::string& wanted_name) {
  result->clear();
  // Positions in the archive are 32-bit, and FDI seeks with signed offsets.
  if (!source || length > 0x7FFFFFFF) return false;
  CabinetFunctions fdi;
  if (!LoadCabinetLibrary(&fdi)) return false;

  ERF error = {};
  HFDI context = fdi.create(&Allocate, &Free, &Open, &Read, &Write, &Close, &Seek, cpuUNKNOWN, &error);
  if (!context) return false;

  CabExtractor extractor;
  extractor.source = source;
  extractor.length = length;
  extractor.wanted_name = wanted_name;
  extractor.result = result;
  std::string cabinet_name = std::to_string(reinterpret_cast<uintptr_t>(&extractor));
  char cabinet_path[] = "";
  const BOOL copied = fdi.copy(context, &cabinet_name[0], cabinet_path, 0, &Notify, nullptr, &extractor);
  fdi.destroy(context);
  return copied != FALSE;
}

}  // namespace lite_installer
