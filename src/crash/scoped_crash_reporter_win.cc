#include "crash/scoped_crash_reporter_win.h"

#include <objbase.h>

#include <cstring>
#include <utility>

#include "base/cxx_exception_boundary_win.h"
#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "crash/http_body_file_win.h"
#include "crash/http_multipart.h"
#include "crash/http_transport_win.h"
#include "crash/upload_libraries_win.h"
#include "zovuzerivo/user_id.h"

namespace upload_file_minicrashpad {

namespace {

// The reporter the filter works for; at most one per process.
ScopedCrashReporter::Impl* g_impl = nullptr;

constexpr char kReservedFileKey[] = "upload_file_minidump";
// How long a second crashing thread waits for the report of the first. The upload's time-outs bound
// each of its steps, not the whole of it, so this is a limit of its own: long enough for a dump sent
// over a slow line, short enough that a report that hangs does not keep a dead process forever.
constexpr DWORD kReportWaitMs = 5 * 60 * 1000;

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception) {
  ScopedCrashReporter::Impl* const impl = g_impl;
  return impl ? impl->HandleException(exception) : EXCEPTION_CONTINUE_SEARCH;
}

CrashGuid FromGuid(const GUID& guid) {
  CrashGuid result;
  result.data1 = guid.Data1;
  result.data2 = guid.Data2;
  result.data3 = guid.Data3;
  std::memcpy(result.data4, guid.Data4, sizeof(result.data4));
  return result;
}

// The dump file, read and written at absolute positions.
class HandleDumpFileAccess final : public DumpFileAccess {
 public:
  explicit HandleDumpFileAccess(HANDLE file) : file_(file) {}
  bool ReadAt(uint64_t position, void* buffer, size_t length) override {
    DWORD done = 0;
    return Seek(position) && ::ReadFile(file_, buffer, static_cast<DWORD>(length), &done, nullptr) && done == length;
  }
  bool WriteAt(uint64_t position, const void* buffer, size_t length) override {
    DWORD done = 0;
    return Seek(position) && ::WriteFile(file_, buffer, static_cast<DWORD>(length), &done, nullptr) && done == length;
  }

 private:
  bool Seek(uint64_t position) {
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(file_, offset, nullptr, FILE_BEGIN) != FALSE;
  }
  const HANDLE file_;
};

}  // namespace

ScopedCrashReporter::ScopedCrashReporter(const std::string& upload_base_url, const std::string& version)
    : impl_(std::make_unique<Impl>(upload_base_url, version)) {}

ScopedCrashReporter::~ScopedCrashReporter() { impl_->Uninstall(); }

void ScopedCrashReporter::SetAnnotation(const std::string& key, const std::string& value) {
  impl_->SetAnnotation(key, value);
}

ScopedCrashReporter::Impl::Impl(const std::string& upload_base_url, const std::string& version)
    : upload_base_url_(upload_base_url) {
  std::string user_id = zovuzerivo::GetUserId();
  if (!user_id.empty() && user_id[0] != '{') user_id = "{" + user_id + "}";
  GUID client = {};
  if (FAILED(::CLSIDFromString(base::Utf8ToWide(user_id).c_str(), &client))) {
    client = GUID();
    LOG(ERROR) << "uid not found, use empty";
  }
  client_id_ = FromGuid(client);
  GUID report = {};
  if (FAILED(::CoCreateGuid(&report))) report = GUID();
  report_id_ = FromGuid(report);

  SetAnnotation("uid", FormatCrashGuid(client_id_));
  SetAnnotation("report_id", FormatCrashGuid(report_id_));
  SetAnnotation("ver", version);
  SetAnnotation("plat", "Win32");
  SetAnnotation("prod", "Korvel");
  SetAnnotation("gzip_enabled", gzip_ ? "true" : "false");

  wchar_t temp[MAX_PATH];
  const DWORD temp_length = ::GetTempPathW(MAX_PATH, temp);
  const std::wstring temp_dir = temp_length > 0 && temp_length < MAX_PATH ? std::wstring(temp, temp_length) : L"";
  dump_path_ = temp_dir + L"\\" + base::Utf8ToWide(FormatCrashGuid(report_id_)) + L".dmp";

  // Every DLL the filter uses is loaded here, from the system directory: loading one inside the
  // filter could wait forever for a loader lock that the crashed thread holds, and a missing one would
  // end in a message box there. (dbghelp.dll is released with the reporter; the others stay.)
  dbghelp_.Reset(LoadSystemLibrary(L"dbghelp.dll"));
  GetWinHttpFunctions();
  user_agent_ = HttpTransportWin::UserAgent();
  if (dbghelp_.IsValid()) {
    dump_writer_ = reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void*>(::GetProcAddress(dbghelp_.Get(), "MiniDumpWriteDump")));
  }
  if (dump_writer_) {
    previous_filter_ = ::SetUnhandledExceptionFilter(&CrashFilter);
    // A reporter made while another one is installed takes its place; chaining to the shared filter
    // would call this one again, without end.
    if (previous_filter_ == &CrashFilter) previous_filter_ = nullptr;
    filter_installed_ = true;
  }
  g_impl = this;
}

ScopedCrashReporter::Impl::~Impl() { Uninstall(); }

void ScopedCrashReporter::Impl::Uninstall() {
  if (filter_installed_) {
    ::SetUnhandledExceptionFilter(previous_filter_);
    filter_installed_ = false;
  }
  if (g_impl == this) g_impl = nullptr;
}

void ScopedCrashReporter::Impl::SetAnnotation(const std::string& key, const std::string& value) {
  if (key.empty() || value.empty()) return;
  annotations_[key] = value;
}

LONG ScopedCrashReporter::Impl::HandleException(EXCEPTION_POINTERS* exception) {
  // One report per process. (A dump left by a failed upload would stop a second one anyway; after a
  // successful upload it is gone.)
  const LONG thread = static_cast<LONG>(::GetCurrentThreadId());
  const LONG reporting = ::InterlockedCompareExchange(&reporting_thread_, thread, 0);
  if (reporting == 0) {
    // Whatever fails in here, nothing may leave the filter but its answer.
    struct Report {
      Impl* impl;
      EXCEPTION_POINTERS* exception;
    } report = {this, exception};
    base::CallStoppingCxxExceptions(
        [](void* context) {
          const Report* crash = static_cast<const Report*>(context);
          if (crash->impl->WriteMinidump(crash->exception) && crash->impl->upload_) crash->impl->SendReport();
        },
        &report);
    ::InterlockedExchange(&report_done_, 1);
  } else if (reporting != thread) {
    // Another thread crashed while the first one reports: the process must not end under it. A crash
    // inside the report itself goes on at once.
    for (DWORD waited = 0; !::InterlockedCompareExchange(&report_done_, 0, 0) && waited < kReportWaitMs; waited += 50) {
      ::Sleep(50);
    }
  }
  return previous_filter_ ? previous_filter_(exception) : EXCEPTION_CONTINUE_SEARCH;
}

bool ScopedCrashReporter::Impl::WriteMinidump(EXCEPTION_POINTERS* exception) {
  if (!dump_writer_) return false;
  // A second crash of this process finds the first one's file and writes nothing more.
  const base::ScopedHandle file(::CreateFileW(dump_path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;

  std::string stream = BuildCrashpadInfoStream(report_id_, client_id_, annotations_);
  MINIDUMP_USER_STREAM user_stream = {};
  user_stream.Type = kCrashpadInfoStreamType;
  user_stream.BufferSize = static_cast<ULONG>(stream.size());
  user_stream.Buffer = stream.data();
  MINIDUMP_USER_STREAM_INFORMATION user_streams = {};
  user_streams.UserStreamCount = 1;
  user_streams.UserStreamArray = &user_stream;
  MINIDUMP_EXCEPTION_INFORMATION exception_information = {};
  exception_information.ThreadId = ::GetCurrentThreadId();
  exception_information.ExceptionPointers = exception;
  exception_information.ClientPointers = FALSE;
  if (!dump_writer_(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpWithIndirectlyReferencedMemory,
                    exception ? &exception_information : nullptr, &user_streams, nullptr)) {
    return false;
  }
  HandleDumpFileAccess access(file.Get());
  return FixUpCrashpadInfoStream(&access, static_cast<uint32_t>(annotations_.size()));
}

bool ScopedCrashReporter::Impl::SendReport() {
  base::ScopedHandle file(::CreateFileW(dump_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;

  MultipartFormBody body;
  body.SetGzipEnabled(gzip_);
  for (const auto& [key, value] : annotations_) {
    if (key == kReservedFileKey) {
      LOG(ERROR) << "reserved key " << key << ", discarding value " << value;
      continue;
    }
    body.SetFormData(key, value);
  }
  const auto uid = annotations_.find("uid");
  const HANDLE dump = file.Get();
  body.SetFileAttachment(
      kReservedFileKey, (uid == annotations_.end() ? std::string() : uid->second) + ".dmp",
      [dump]() -> std::unique_ptr<HttpBodyStream> { return std::make_unique<FileReaderHttpBodyStream>(dump); },
      "application/octet-stream");

  HttpTransportWin transport;
  for (const auto& [name, value] : body.GetContentHeaders()) transport.SetHeader(name, value);
#if defined(KORVEL_LOCAL_FLAVOUR)
  // Test builds announce the body's length, counted by reading the same body once before sending it:
  // Wine's WinHTTP drops what is written after a request announced with no length, which a chunked
  // upload is. Release builds send the body chunked, and so does a test that asks for it.
  if (!chunked_for_testing_) {
    const int64_t length = CountHttpBodyBytes(body.GetBodyStream().get());
    if (length < 0) {
      LOG(ERROR) << "The crash report body could not be read";
      return false;
    }
    transport.SetHeader("Content-Length", std::to_string(length));
  }
#endif
  transport.SetBodyStream(body.GetBodyStream());
  transport.SetTimeout(kUploadTimeoutSeconds);
  transport.SetUserAgent(user_agent_);
  transport.SetUrl(BuildCrashSubmitUrl(upload_base_url_, annotations_));
  const bool sent = transport.ExecuteSynchronously(nullptr);
  file.Reset(nullptr);
  if (sent) ::DeleteFileW(dump_path_.c_str());
  return sent;
}

}  // namespace upload_file_minicrashpad
