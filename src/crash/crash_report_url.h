// The address a crash report is posted to.
#ifndef CRASH_CRASH_REPORT_URL_H_
#define CRASH_CRASH_REPORT_URL_H_

#include <map>
#include <string>

namespace upload_file_minicrashpad {

using Annotations = std::map<std::string, std::string>;

// |url| with "?" or "&", |name|, "=" and |value| appended, every byte of |value| outside
// A-Z a-z 0-9 "-_.~" written as "%XX"; the appended piece is cut to 127 characters.
std::string AppendUrlParameter(const std::string& url, const std::string& name, const std::string& value);

// |base| + "/submit", then "product", "version" and "guid" from the annotations "prod", "ver" and
// "guid", each only when present.
std::string BuildCrashSubmitUrl(const std::string& base, const Annotations& annotations);

}  // namespace upload_file_minicrashpad

#endif  // CRASH_CRASH_REPORT_URL_H_
