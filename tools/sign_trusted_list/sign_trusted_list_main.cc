// sign_trusted_list: writes the trusted list a setup archive carries (TRUSTED.JSON) and its signature
// (SIGNATURE.DAT), and checks such a pair against the table of list keys. See kUsage.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "list_crypto.h"
#include "output_files.h"
#include "trusted_list.h"

namespace {

using sign_trusted_list::Bytes;
using sign_trusted_list::TrustedEntry;

// Printed on --help and after every usage error.
constexpr char kUsage[] =
    "Usage:\n"
    "  sign_trusted_list sign [--cert FILE]... [--entry SERIAL_BASE64[:PUBKEY_HEX]]...\n"
    "                    --key PRIVATE_KEY.pem --index N [--allow-any-index]\n"
    "                    --json OUT_TRUSTED.JSON --signature OUT_SIGNATURE.DAT\n"
    "      Writes the trusted list of the certificates (PEM or DER) and raw entries, in the order\n"
    "      given, and its signature made with the list key of index N (0 to 9; --allow-any-index\n"
    "      lets test fixtures use others). A raw entry names a certificate by its serial number in\n"
    "      Base64 and, optionally, the SHA-256 of its public key bits in 64 hex digits; without\n"
    "      the digest any certificate with that serial matches. Both outputs are written whole or\n"
    "      not at all.\n"
    "  sign_trusted_list verify --key-table KEY_TABLE.txt --json TRUSTED.JSON --signature SIGNATURE.DAT\n"
    "      Checks the signature the way the installer does and prints the key index it verified with.\n"
    "  sign_trusted_list entry --cert FILE\n"
    "      Prints the certificate's entry as SERIAL_BASE64:PUBKEY_HEX.\n"
    "  sign_trusted_list --help\n"
    "\n"
    "SIGNATURE.DAT holds the key index (unsigned 16-bit little-endian) and then the RSASSA-PKCS1-v1_5\n"
    "SHA-1 signature over the exact bytes of TRUSTED.JSON, most significant byte first.\n"
    "Exit codes: 0 success, 1 failure (message on stderr), 2 usage error.\n";

// Reads the file's bytes unchanged; an empty file gives empty contents and true, and only an
// unopenable file or a hard read error fails.
bool ReadFile(const std::string& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Exit code 1 marks a failure in the work itself; UsageError returns 2 and adds the usage text for
// bad command lines.
int Fail(const std::string& message) {
  std::cerr << "sign_trusted_list: " << message << "\n";
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "sign_trusted_list: " << message << "\n\n" << kUsage;
  return 2;
}

// The switches of one command, each with its values in order; --allow-any-index takes none.
using Switches = std::multimap<std::string, std::string>;

// Skips argv[0] and the command in argv[1]. Each argument must be one of |allowed|, and a value is
// the next argument taken as it is, so "--json --signature" makes "--signature" the JSON path.
// Values go to |switches| for counting and lookup and to |ordered| to keep command-line order;
// --allow-any-index goes only to |switches|.
bool ParseSwitches(int argc, char** argv, const std::vector<std::string>& allowed, Switches* switches,
                   std::vector<std::pair<std::string, std::string>>* ordered, std::string* error) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    bool known = false;
    for (const std::string& name : allowed) known = known || name == arg;
    if (!known) {
      *error = "unknown argument '" + arg + "'";
      return false;
    }
    if (arg == "--allow-any-index") {
      switches->emplace(arg, "");
      continue;
    }
    if (i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    switches->emplace(arg, argv[++i]);
    ordered->emplace_back(arg, argv[i]);
  }
  return true;
}

// The single value of a required switch given once.
bool Single(const Switches& switches, const std::string& name, std::string* value, std::string* error) {
  // No value gives "is required" and two or more give "is given more than once".
  if (switches.count(name) != 1) {
    *error = name + (switches.count(name) ? " is given more than once" : " is required");
    return false;
  }
  *value = switches.find(name)->second;
  return true;
}

bool ParseIndex(const std::string& text, bool allow_any, uint16_t* index, std::string* error) {
  unsigned long value = 0;
  // At most five digits keeps the value under 100000, so it cannot overflow before the 0xffff
  // check; "70000" fails there, "-1" fails on its sign and an empty text fails at once.
  bool ok = !text.empty() && text.size() <= 5;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (!ok || value > 0xffff) {
    *error = "--index must be a number from 0 to 9, not '" + text + "'";
    return false;
  }
  // An index within 16 bits but past kMaxListKeyIndex still passes with --allow-any-index, so test
  // fixtures can write one.
  if (value > sign_trusted_list::kMaxListKeyIndex && !allow_any) {
    *error = "--index " + text + " names no key the installer has (0 to 9); --allow-any-index writes it anyway";
    return false;
  }
  *index = static_cast<uint16_t>(value);
  return true;
}

// Read and parse errors both name |path|, so with many --cert files the message points to the bad
// one.
bool CertificateEntry(const std::string& path, TrustedEntry* entry, std::string* error) {
  std::string certificate;
  if (!ReadFile(path, &certificate)) {
    *error = "cannot read " + path;
    return false;
  }
  if (!sign_trusted_list::EntryFromCertificate(certificate, entry, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

int Sign(int argc, char** argv) {
  Switches switches;
  std::vector<std::pair<std::string, std::string>> ordered;
  std::string error;
  if (!ParseSwitches(argc, argv,
                     {"--cert", "--entry", "--key", "--index", "--allow-any-index", "--json", "--signature"}, &switches,
                     &ordered, &error))
    return UsageError(error);
  std::string key_path, index_text, json_path, signature_path;
  if (!Single(switches, "--key", &key_path, &error) || !Single(switches, "--index", &index_text, &error) ||
      !Single(switches, "--json", &json_path, &error) || !Single(switches, "--signature", &signature_path, &error))
    return UsageError(error);
  uint16_t index = 0;
  if (!ParseIndex(index_text, switches.count("--allow-any-index") > 0, &index, &error)) return UsageError(error);
  // The two outputs are written as a pair, which takes two distinct paths.
  if (json_path == signature_path) return UsageError("--json and --signature name the same file");

  std::vector<TrustedEntry> entries;
  // |ordered| holds every valued switch in command-line order, so entries keep the order in which
  // --cert and --entry were given; --key, --index and the output paths are skipped below.
  for (const auto& [name, value] : ordered) {
    TrustedEntry entry;
    // An unreadable or bad certificate file is a failure (exit 1), while a malformed --entry value
    // is a usage error (exit 2).
    if (name == "--cert" && !CertificateEntry(value, &entry, &error)) return Fail(error);
    if (name == "--entry" && !sign_trusted_list::ParseEntryArgument(value, &entry, &error))
      return UsageError("--entry " + error);
    if (name == "--cert" || name == "--entry") entries.push_back(std::move(entry));
  }
  // Duplicates, empty serials and an empty list are refused before the key is read or anything is
  // signed.
  if (!sign_trusted_list::CheckEntries(entries, &error)) return Fail(error);

  // The signature covers this exact string, and the same string is what gets written, so the saved
  // JSON bytes are the signed bytes.
  const std::string json = sign_trusted_list::WriteTrustedListJson(entries);
  std::string key;
  if (!ReadFile(key_path, &key)) return Fail("cannot read " + key_path);
  Bytes signature;
  if (!sign_trusted_list::SignList(key, json, &signature, &error)) return Fail(key_path + ": " + error);
  // The file is the key index in two little-endian bytes followed by the signature.
  const Bytes signature_file = sign_trusted_list::BuildSignatureFile(index, signature);

  // The JSON is listed first, so in each phase of the replacement it is handled before the
  // signature file.
  const sign_trusted_list::ReplaceOutcome written = sign_trusted_list::ReplaceFilesTogether(
      {{json_path, json}, {signature_path, std::string(signature_file.begin(), signature_file.end())}},
      sign_trusted_list::RealFileSystem());
  // Each ReplaceResult value has a case, and only kReplaced goes on to the success message.
  switch (written.result) {
    case sign_trusted_list::ReplaceResult::kReplaced:
      break;
    case sign_trusted_list::ReplaceResult::kUnchanged:
      return Fail("cannot write " + written.failed_path + " (" + written.reason + "); no output was changed");
    case sign_trusted_list::ReplaceResult::kMixed:
      return Fail("cannot write " + written.failed_path + " (" + written.reason +
                  ") and cannot restore the earlier outputs: " + json_path + " and " + signature_path +
                  " may not belong together; earlier versions may remain as *.previous, and neither file is safe "
                  "to ship until this command succeeds");
  }
  std::cout << "signed " << entries.size() << " certificate(s) with list key " << index << "\n";
  return 0;
}

int Verify(int argc, char** argv) {
  Switches switches;
  std::vector<std::pair<std::string, std::string>> ordered;
  std::string error;
  if (!ParseSwitches(argc, argv, {"--key-table", "--json", "--signature"}, &switches, &ordered, &error))
    return UsageError(error);
  std::string table_path, json_path, signature_path;
  if (!Single(switches, "--key-table", &table_path, &error) || !Single(switches, "--json", &json_path, &error) ||
      !Single(switches, "--signature", &signature_path, &error))
    return UsageError(error);

  std::string table_text, json, signature_text;
  // All three files are read before any is parsed, so an unreadable file is reported ahead of a
  // format error.
  if (!ReadFile(table_path, &table_text)) return Fail("cannot read " + table_path);
  if (!ReadFile(json_path, &json)) return Fail("cannot read " + json_path);
  if (!ReadFile(signature_path, &signature_text)) return Fail("cannot read " + signature_path);
  std::map<unsigned, Bytes> keys;
  if (!sign_trusted_list::ParseKeyTable(table_text, &keys, &error)) return Fail(table_path + ": " + error);
  sign_trusted_list::SignatureFile signature;
  if (!sign_trusted_list::ParseSignatureFile(Bytes(signature_text.begin(), signature_text.end()), &signature, &error))
    return Fail(signature_path + ": " + error);
  const std::string index = std::to_string(signature.key_index);
  // ParseKeyTable accepts indexes up to 0xffff, so an index past kMaxListKeyIndex is reported here
  // even when the table holds a key for it.
  if (signature.key_index > sign_trusted_list::kMaxListKeyIndex)
    return Fail(signature_path + ": key index " + index + " is outside 0 to 9; the installer has no such key");
  const auto key = keys.find(signature.key_index);
  if (key == keys.end()) return Fail(table_path + " has no key " + index);
  // The key bytes are decoded as DER only now; a table entry that is valid Base64 but not a key
  // fails here with the "not a DER SubjectPublicKeyInfo" message.
  if (!sign_trusted_list::VerifyList(key->second, json, signature.signature, &error))
    return Fail("list key " + index + ": " + error);
  std::cout << "signature verified with list key " << index << "\n";
  return 0;
}

int PrintEntry(int argc, char** argv) {
  Switches switches;
  std::vector<std::pair<std::string, std::string>> ordered;
  std::string error, path;
  if (!ParseSwitches(argc, argv, {"--cert"}, &switches, &ordered, &error) || !Single(switches, "--cert", &path, &error))
    return UsageError(error);
  TrustedEntry entry;
  if (!CertificateEntry(path, &entry, &error)) return Fail(error);
  // The printed form is the one ParseEntryArgument reads, so the line can be passed back to sign
  // as --entry.
  std::cout << sign_trusted_list::EncodeBase64(entry.serial) << ":" << entry.pub_key << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command the empty string falls through to the "no command given" usage error; each
  // subcommand gets the full argv and skips the first two.
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "sign") return Sign(argc, argv);
  if (command == "verify") return Verify(argc, argv);
  if (command == "entry") return PrintEntry(argc, argv);
  return UsageError(command.empty() ? "no command given" : "unknown command '" + command + "'");
}
