// Certificates for TLS tests, made at test time with OpenSSL: a private test
// CA and server certificates it signs (or another CA signs) for a chosen host
// name and validity. Files are PEM; clients trust the CA through SSL_CERT_FILE.
#pragma once

#include <string>

struct TestCertificate {
    std::string certificatePath;
    std::string keyPath;
};

class TestCertificateAuthority {
public:
    // Writes "<name>-ca.pem" into folder.
    TestCertificateAuthority(const std::string& folder, const std::string& name);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePath() const { return m_certificatePath; }
    // A server certificate for hostName (DNS name, or IP address literal)
    // valid from notBeforeDays to notAfterDays relative to now.
    TestCertificate Issue(const std::string& fileStem, const std::string& hostName, long notBeforeDays = -1,
                          long notAfterDays = 30) const;

private:
    std::string m_folder;
    std::string m_certificatePath;
    void* m_key = nullptr;          // EVP_PKEY
    void* m_certificate = nullptr;  // X509
};
