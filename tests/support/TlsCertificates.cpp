#include "tests/support/TlsCertificates.hpp"

#include <cstdio>
#include <stdexcept>

#include <arpa/inet.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace velmoran::testing {

namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("no key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* newCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    (void)issuerKey;
    return cert;
}

}  // namespace

TlsCertificates::TlsCertificates(std::vector<std::string> hosts) {
    authorityKey_ = newKey();
    authority_ = newCertificate("Velmoran Test Authority", authorityKey_, nullptr, nullptr, 1);
    addExtension(authority_, authority_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority_, authority_, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(authority_, authority_, NID_subject_key_identifier, "hash");
    X509_sign(authority_, authorityKey_, EVP_sha256());

    leafKey_ = newKey();
    leaf_ = newCertificate(hosts.empty() ? "localhost" : hosts.front(), leafKey_, authority_, authorityKey_, 2);
    std::string names;
    for (const auto& host : hosts) {
        unsigned char address[16];
        const bool ip = inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
        if (!names.empty()) names += ",";
        names += (ip ? "IP:" : "DNS:") + host;
    }
    addExtension(leaf_, authority_, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf_, authority_, NID_ext_key_usage, "serverAuth");
    addExtension(leaf_, authority_, NID_authority_key_identifier, "keyid:always");
    if (!names.empty()) addExtension(leaf_, authority_, NID_subject_alt_name, names);
    X509_sign(leaf_, authorityKey_, EVP_sha256());

    char pattern[] = "/tmp/velmoran-tls-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
    directory_ = pattern;
    authorityFile_ = directory_ / "authority.pem";
    FILE* file = std::fopen(authorityFile_.c_str(), "w");
    if (!file) throw std::runtime_error("cannot write the authority");
    PEM_write_X509(file, authority_);
    std::fclose(file);
}

TlsCertificates::~TlsCertificates() {
    X509_free(leaf_);
    EVP_PKEY_free(leafKey_);
    X509_free(authority_);
    EVP_PKEY_free(authorityKey_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::unique_ptr<TlsCertificates> TlsCertificates::stranger() { return std::make_unique<TlsCertificates>(); }

}  // namespace velmoran::testing
