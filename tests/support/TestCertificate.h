/*
 * Builds a key and a certificate in memory, signs the certificate with that same key and writes
 * both as PEM files, handing their paths back. The signature covers the fields and extensions, so
 * it has to come after all of them. Failing to make the key, to sign or to open an output file
 * throws std::runtime_error.
 */
#pragma once

// A self-signed certificate for 127.0.0.1, made for a test with OpenSSL: valid
// now by default, or expired when asked; a P-256 key, or RSA for the old key
// exchange that TLS 1.0 servers offer.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace vornel::testing {

struct CertificateFiles {
    std::filesystem::path cert;
    std::filesystem::path key;
};

enum class KeyType { Ec, Rsa };

// Valid from `fromSeconds` to `untilSeconds` around now.
inline CertificateFiles MakeTestCertificate(const std::filesystem::path& dir,
                                            const std::string& name, long fromSeconds = -3600,
                                            long untilSeconds = 86400, KeyType type = KeyType::Ec) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        type == KeyType::Rsa ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048})
                             : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
        EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!key || !x509) throw std::runtime_error("cannot make a test certificate");
    // The encoded version counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Both offsets are seconds from now: the defaults start an hour ago and end a day ahead, while
    // an `untilSeconds` of -60 gives a certificate that expired a minute ago.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), untilSeconds);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject is what makes it self-issued, so the subject must be filled in
    // first.
    X509_set_issuer_name(x509.get(), subject);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x509.get(), x509.get(), nullptr, nullptr, 0);
    // A client connecting by address matches the IP entry rather than the CN, and CA:TRUE lets the
    // certificate act as its own trust root.
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
          std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // X509_add_ext stores a copy, so the original is still ours to free; -1 appends it.
        X509_add_ext(x509.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (X509_sign(x509.get(), key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign a test certificate");
    }
    CertificateFiles files{dir / (name + ".crt"), dir / (name + ".key")};
    std::FILE* c = std::fopen(files.cert.c_str(), "w");
    std::FILE* k = std::fopen(files.key.c_str(), "w");
    if (c == nullptr || k == nullptr) throw std::runtime_error("cannot write a test certificate");
    PEM_write_X509(c, x509.get());
    // With no cipher given the key is written unencrypted, so loading it needs no passphrase.
    PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
    return files;
}

}  // namespace vornel::testing
