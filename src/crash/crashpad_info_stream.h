// The user stream a crash dump carries so that a collection server of the Crashpad kind can read the
// report's identity and annotations, and the fix-up that turns its positions into file positions.
#ifndef CRASH_CRASHPAD_INFO_STREAM_H_
#define CRASH_CRASHPAD_INFO_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "crash/crash_report_url.h"

namespace upload_file_minicrashpad {

constexpr uint32_t kCrashpadInfoStreamType = 0x43500001;
// Where the annotation dictionary starts inside the stream.
constexpr uint32_t kCrashpadInfoDictionaryOffset = 52;

// A GUID in its binary layout (as Windows keeps it in memory and in the stream).
struct CrashGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

// Upper-case hex with dashes, no braces: 36 characters.
std::string FormatCrashGuid(const CrashGuid& guid);

// The stream as it is handed to the dump writer: positions relative to the stream (dictionary) and
// to the string area (strings); see FixUpCrashpadInfoStream.
std::string BuildCrashpadInfoStream(const CrashGuid& report_id, const CrashGuid& client_id,
                                    const Annotations& annotations);

// Reads and writes a dump file at absolute positions; each call transfers all of |length| or fails.
class DumpFileAccess {
 public:
  virtual ~DumpFileAccess() = default;
  virtual bool ReadAt(uint64_t position, void* buffer, size_t length) = 0;
  virtual bool WriteAt(uint64_t position, const void* buffer, size_t length) = 0;
};

// Finds the stream of type kCrashpadInfoStreamType through the dump's header and stream directory
// and rewrites its dictionary position and its string positions as absolute file positions. False
// when the dump has no such stream, the stream does not read as written with |annotation_count|
// entries, or any read or write falls short.
bool FixUpCrashpadInfoStream(DumpFileAccess* file, uint32_t annotation_count);

}  // namespace upload_file_minicrashpad

#endif  // CRASH_CRASHPAD_INFO_STREAM_H_
