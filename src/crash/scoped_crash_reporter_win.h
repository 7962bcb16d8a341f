// The installer's crash reporter: while it exists it is the process's unhandled-exception filter. A
// crash writes a minidump carrying the report's annotations and uploads it at once, from inside the
// crashing process.
#ifndef CRASH_SCOPED_CRASH_REPORTER_WIN_H_
#define CRASH_SCOPED_CRASH_REPORTER_WIN_H_

#include <windows.h>
// After <windows.h>, which it needs.
#include <dbghelp.h>

#include <memory>
#include <string>

#include "base/scoped_module_win.h"
#include "crash/crash_report_url.h"
#include "crash/crashpad_info_stream.h"

namespace upload_file_minicrashpad {

class ScopedCrashReporter {
 public:
  class Impl;

  // Each step of the upload (name resolution, connection, sending, the wait for the answer) ends
  // after this long: a collector that stalls cannot keep a crashed process alive for long.
  static constexpr double kUploadTimeoutSeconds = 60;

  // |upload_base_url| is the crash-collection endpoint's address (the report goes to its "/submit");
  // |version| the program's own version.
  ScopedCrashReporter(const std::string& upload_base_url, const std::string& version);
  // Gives the previous filter back; the annotations are dropped and no dump is written.
  ~ScopedCrashReporter();
  ScopedCrashReporter(const ScopedCrashReporter&) = delete;
  ScopedCrashReporter& operator=(const ScopedCrashReporter&) = delete;

  // Stores or replaces an annotation; an empty key or value is ignored.
  void SetAnnotation(const std::string& key, const std::string& value);

  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

class ScopedCrashReporter::Impl {
 public:
  using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE process, DWORD process_id, HANDLE file,
                                                  MINIDUMP_TYPE dump_type, PMINIDUMP_EXCEPTION_INFORMATION exception,
                                                  PMINIDUMP_USER_STREAM_INFORMATION user_streams,
                                                  PMINIDUMP_CALLBACK_INFORMATION callback);

  Impl(const std::string& upload_base_url, const std::string& version);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void SetAnnotation(const std::string& key, const std::string& value);

  // What the filter does for one exception: the dump, the upload when the dump was written, then
  // the previous filter's answer (or "continue the search" without one).
  LONG HandleException(EXCEPTION_POINTERS* exception);
  // Writes the dump with the user stream and fixes its positions up. False when anything failed.
  bool WriteMinidump(EXCEPTION_POINTERS* exception);
  // Uploads the dump file; deletes it when the upload succeeded.
  bool SendReport();

  // Gives the previous filter back and stops being the process's reporter.
  void Uninstall();

  const std::wstring& dump_path() const { return dump_path_; }
  const Annotations& annotations() const { return annotations_; }
  const CrashGuid& client_id() const { return client_id_; }
  const CrashGuid& report_id() const { return report_id_; }
  bool filter_installed() const { return filter_installed_; }

  // The test builds announce the body's length; this sends it chunked, as the release builds do.
  void set_chunked_for_testing() { chunked_for_testing_ = true; }

 private:
  std::wstring dump_path_;
  base::ScopedModule dbghelp_;
  MiniDumpWriteDumpFunction dump_writer_ = nullptr;
  CrashGuid client_id_;
  CrashGuid report_id_;
  const bool upload_ = true;
  const bool gzip_ = true;
  Annotations annotations_;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter_ = nullptr;

  bool filter_installed_ = false;
  // The thread that writes the report (0 before any crash), and whether it has finished.
  LONG volatile reporting_thread_ = 0;
  LONG volatile report_done_ = 0;
  const std::string upload_base_url_;
  // Made while the reporter is set up, like everything else the filter needs from a DLL.
  std::string user_agent_;
  bool chunked_for_testing_ = false;
};

}  // namespace upload_file_minicrashpad

#endif  // CRASH_SCOPED_CRASH_REPORTER_WIN_H_
