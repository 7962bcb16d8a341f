/*
 * Turns certificates into trusted entries and signs or checks list bytes with OpenSSL. A
 * certificate is read as PEM when its text holds a PEM marker, otherwise as DER, and gives the
 * serial's DER content and a SHA-256 of its public key bits. Signing loads an unencrypted RSA key
 * and signs with SHA-1 in two passes; verifying first decodes a DER SubjectPublicKeyInfo. The
 * unique_ptr deleters free each OpenSSL object on every return path.
 */
#include "list_crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace sign_trusted_list {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* x509) const { X509_free(x509); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using UniqueBio = std::unique_ptr<BIO, BioFree>;
using UniqueX509 = std::unique_ptr<X509, X509Free>;
using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using UniqueMdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The most recent OpenSSL error as text, and the queue emptied.
std::string OpenSslError() {
  const unsigned long code = ERR_get_error();
  // Clearing the rest of the queue keeps an older error from showing up in a later message.
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return text;
}

UniqueX509 ReadCertificate(const std::string& certificate) {
  // Any "-----BEGIN" in the text chooses PEM; everything else goes to the DER parser as raw bytes.
  if (certificate.find("-----BEGIN") != std::string::npos) {
    UniqueBio bio(BIO_new_mem_buf(certificate.data(), static_cast<int>(certificate.size())));
    return UniqueX509(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(certificate.data());
  return UniqueX509(d2i_X509(nullptr, &p, static_cast<long>(certificate.size())));
}

// The content octets of the serial's DER INTEGER.
bool SerialContent(const ASN1_INTEGER* serial, Bytes* content) {
  const int size = i2d_ASN1_INTEGER(serial, nullptr);
  // With a null output pointer i2d only reports the encoded size; two bytes would be tag and
  // length with no content.
  if (size <= 2) return false;
  Bytes der(static_cast<size_t>(size));
  unsigned char* p = der.data();
  if (i2d_ASN1_INTEGER(serial, &p) != size || der[0] != 0x02) return false;
  size_t header = 2;
  // A long-form length adds its length-of-length bytes: a 130-byte serial encodes as 02 81 82 with
  // a header of 3, while a 20-byte serial with its top bit set encodes as 02 15 00 ..., giving 21
  // content bytes with the zero kept.
  if (der[1] & 0x80) header += der[1] & 0x7f;
  if (header >= der.size()) return false;
  content->assign(der.begin() + static_cast<std::ptrdiff_t>(header), der.end());
  return true;
}

// Declines to ask for a pass phrase: the tool runs unattended in builds.
int NoPassphrase(char*, int, int, void*) { return -1; }

}  // namespace

bool EntryFromCertificate(const std::string& certificate, TrustedEntry* entry, std::string* error) {
  UniqueX509 x509 = ReadCertificate(certificate);
  if (!x509) {
    *error = "not a PEM or DER certificate (" + OpenSslError() + ")";
    return false;
  }
  *entry = TrustedEntry();
  if (!SerialContent(X509_get0_serialNumber(x509.get()), &entry->serial)) {
    *error = "cannot encode the certificate's serial number";
    return false;
  }
  const ASN1_BIT_STRING* key_bits = X509_get0_pubkey_bitstr(x509.get());
  if (!key_bits || ASN1_STRING_length(key_bits) <= 0) {
    *error = "the certificate has no public key bits";
    return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (!EVP_Digest(ASN1_STRING_get0_data(key_bits), static_cast<size_t>(ASN1_STRING_length(key_bits)), digest,
                  &digest_size, EVP_sha256(), nullptr)) {
    *error = "SHA-256 failed (" + OpenSslError() + ")";
    return false;
  }
  // The 32 digest bytes become 64 uppercase hex digits, the form IsSha256Hex accepts.
  entry->pub_key = ToUpperHex(Bytes(digest, digest + digest_size));
  return true;
}

bool SignList(const std::string& private_key_pem, const std::string& data, Bytes* signature, std::string* error) {
  UniqueBio bio(BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())));
  // The callback refuses every pass phrase, so an encrypted key fails to load instead of waiting
  // for input.
  UniquePkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, &NoPassphrase, nullptr) : nullptr);
  if (!key) {
    *error = "not an unencrypted PEM private key (" + OpenSslError() + ")";
    return false;
  }
  if (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
    *error = "the list key must be an RSA key";
    return false;
  }
  UniqueMdCtx ctx(EVP_MD_CTX_new());
  size_t size = 0;
  // The first EVP_DigestSign call, with no output buffer, only reports the largest signature size,
  // such as 256 bytes for a 2048-bit RSA key.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size()) !=
          1) {
    *error = "signing failed (" + OpenSslError() + ")";
    return false;
  }
  signature->resize(size);
  if (EVP_DigestSign(ctx.get(), signature->data(), &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    *error = "signing failed (" + OpenSslError() + ")";
    return false;
  }
  // The second call sets |size| to the bytes actually written, and the buffer is trimmed to that.
  signature->resize(size);
  return true;
}

bool VerifyList(const Bytes& public_key, const std::string& data, const Bytes& signature, std::string* error) {
  const unsigned char* p = public_key.data();
  UniquePkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(public_key.size())));
  // The decode must use every byte: a key followed by extra bytes is refused.
  if (!key || p != public_key.data() + public_key.size()) {
    ERR_clear_error();
    *error = "the key is not a DER SubjectPublicKeyInfo";
    return false;
  }
  UniqueMdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) {
    *error = "cannot use the key (" + OpenSslError() + ")";
    return false;
  }
  const int verified = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                        reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // Cleared on success and failure alike, since a mismatch can leave entries that a later
  // OpenSslError would report.
  ERR_clear_error();
  // Any result other than 1, including an error, is reported as a mismatch.
  if (verified != 1) {
    *error = "the signature does not match the list";
    return false;
  }
  return true;
}

}  // namespace sign_trusted_list
