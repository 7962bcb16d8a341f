// stamp_tag: puts a distribution tag into a signed copy of the installer, or shows the tags a file
// carries. See kUsage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "tag_stamper.h"

namespace {

// Also printed after every usage error, below the message.
constexpr char kUsage[] =
    "Usage:\n"
    "  stamp_tag --in SIGNED.exe --out OUT.exe --tag TAG\n"
    "      Writes OUT.exe: SIGNED.exe with TAG in a tag certificate added to its Authenticode\n"
    "      signature. A tag certificate already present is replaced. The signature stays valid.\n"
    "  stamp_tag --in SIGNED.exe --out OUT.exe --append-tag TAG\n"
    "      Writes OUT.exe: SIGNED.exe with TAG in a \"Kact\" block right after the signature, inside\n"
    "      the certificate table. A block already present is replaced. The signature stays valid.\n"
    "      --tag and --append-tag may be given together. The block lies after the PKCS#7 data\n"
    "      inside the signature's entry: verifiers that enforce strict certificate padding\n"
    "      (Windows with EnableCertPaddingCheck) reject such a file; the tag certificate is not\n"
    "      affected by that setting.\n"
    "  stamp_tag --in FILE.exe --print\n"
    "      Prints the tag of the tag certificates (line \"certificate tag: ...\") and, when present,\n"
    "      of the appended block (line \"appended tag: ...\").\n"
    "  stamp_tag --help\n"
    "\n"
    "TAG is the distribution parameter string, for example \"lang=ru&testids=1/2\", at most 65535\n"
    "bytes, written as given. SIGNED.exe must carry an Authenticode signature whose certificate\n"
    "table ends the file. On any error stamp_tag prints a message, writes nothing and exits with 1;\n"
    "a usage error exits with 2.\n";

// Reads the whole file as raw bytes; a read that fails partway is caught by bad().
bool ReadFile(const std::string& path, stamp_tag::Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes next to the destination first, so a failed write never leaves a partial OUT file.
bool WriteFile(const std::string& path, const stamp_tag::Bytes& bytes) {
  // The temporary name is derived from the destination, so the rename stays in the same directory;
  // an existing file with that name is truncated.
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so the check after close also catches write errors that only
    // appear on flush.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  // Whether rename replaces an existing OUT file depends on the platform; when it fails, the
  // temporary file is removed and the caller reports that nothing was written.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int Fail(const std::string& message) {
  std::cerr << "stamp_tag: " << message << "\n";
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "stamp_tag: " << message << "\n\n" << kUsage;
  return 2;
}

// tag and append_tag are optional, so an empty TAG given on the command line still counts as a
// stamping request.
struct Options {
  std::string in;
  std::string out;
  std::optional<std::string> tag;
  std::optional<std::string> append_tag;
  bool print = false;
};

// The certificate tag line is printed even when it is empty; a missing appended block only omits
// its line and is not an error.
int Print(const std::string& path, const stamp_tag::Bytes& file) {
  std::string tag;
  std::string error;
  if (!stamp_tag::ReadCertificateTag(file, &tag, &error)) return Fail(path + ": " + error);
  std::cout << "certificate tag: " << tag << "\n";
  if (std::optional<std::string> appended = stamp_tag::ReadAppendedTag(file))
    std::cout << "appended tag: " << *appended << "\n";
  return 0;
}

// Both stampings work on one buffer, certificate tag first, so the appended block is placed after
// the already enlarged signature; the second step parses the output of the first, and nothing is
// written unless both succeed.
int Stamp(const Options& options, const stamp_tag::Bytes& file) {
  stamp_tag::Bytes result = file;
  std::string error;
  if (options.tag && !stamp_tag::StampCertificateTag(result, *options.tag, &result, &error))
    return Fail(options.in + ": " + error);
  if (options.append_tag && !stamp_tag::StampAppendedTag(result, *options.append_tag, &result, &error))
    return Fail(options.in + ": " + error);
  if (!WriteFile(options.out, result)) return Fail("cannot write " + options.out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Options may come in any order; when an option is repeated, its last value wins.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--print") {
      options.print = true;
      continue;
    }
    // Every other argument takes the next argv entry as its value, even one that starts with "--".
    if (arg != "--in" && arg != "--out" && arg != "--tag" && arg != "--append-tag")
      return UsageError("unknown argument '" + arg + "'");
    if (i + 1 >= argc) return UsageError(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--in") options.in = value;
    if (arg == "--out") options.out = value;
    if (arg == "--tag") options.tag = value;
    if (arg == "--append-tag") options.append_tag = value;
  }
  if (options.in.empty()) return UsageError("--in is required");
  const bool stamping = options.tag || options.append_tag;
  // Exactly one mode is allowed: --print on its own, or at least one of --tag and --append-tag.
  if (options.print == stamping) return UsageError("give either --print or --tag/--append-tag");
  if (stamping && options.out.empty()) return UsageError("--out is required with --tag and --append-tag");
  if (options.print && !options.out.empty()) return UsageError("--print writes no file; drop --out");

  stamp_tag::Bytes file;
  if (!ReadFile(options.in, &file)) return Fail("cannot read " + options.in);
  return options.print ? Print(options.in, file) : Stamp(options, file);
}
