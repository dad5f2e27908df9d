#pragma once
// A certificate authority and a leaf certificate made at test time with
// OpenSSL, so that HTTPS code can be tested against a real TLS server on
// 127.0.0.1 without any stored key. The leaf names the given hosts (DNS
// names, or IP addresses such as "127.0.0.1"); the authority's PEM file can be
// handed to an HTTP session as an extra authority to trust.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace velmoran::testing {

class TlsCertificates {
public:
    explicit TlsCertificates(std::vector<std::string> hosts = {"api.test", "gw.test", "localhost", "127.0.0.1"});
    ~TlsCertificates();
    TlsCertificates(const TlsCertificates&) = delete;
    TlsCertificates& operator=(const TlsCertificates&) = delete;

    // Owned here; valid for the object's life.
    X509* leaf() const { return leaf_; }
    EVP_PKEY* leafKey() const { return leafKey_; }
    // The authority's certificate as a PEM file in a temporary directory.
    const std::filesystem::path& authorityFile() const { return authorityFile_; }

    // A second, unrelated authority's leaf for the same hosts: a server that
    // presents it is not trusted.
    static std::unique_ptr<TlsCertificates> stranger();

private:
    X509* authority_ = nullptr;
    EVP_PKEY* authorityKey_ = nullptr;
    X509* leaf_ = nullptr;
    EVP_PKEY* leafKey_ = nullptr;
    std::filesystem::path directory_;
    std::filesystem::path authorityFile_;
};

}  // namespace velmoran::testing
