// Test certificates with the OpenSSL API: EC P-256 keys, X.509 v3 with the
// extensions a verifying client looks at (CA basic constraints, subject
// alternative name).
#include "TestCertificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Builds keys and certificates in memory, signs them and writes them as PEM files. The constructor
// makes a self-signed CA and keeps its key and certificate until destruction, because Issue signs
// with them each time. CA and server certificates share the same steps: key, basic fields, issuer
// name, extensions, signature, file.
EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The value texts "hash" and "keyid" are worked out from the certificates given here: the
    // first from the subject's key, the second from the issuer.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("bad certificate extension");
    // The certificate takes its own copy, so this extension is freed here; -1 appends it after
    // those already added.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, long notBeforeDays, long notAfterDays)
{
    // Shared by all authorities of the process, so no issuer repeats a serial number; the first
    // one used is 2.
    static long serial = 1;
    X509* certificate = X509_new();
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // Offsets are seconds from now: -1 day gives -86400, and two negative values make a
    // certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBeforeDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfterDays * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    if (certificate)
        PEM_write_X509(file, certificate);
    // Without a cipher the key is written unencrypted, so a server can load it with no passphrase.
    if (key)
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& folder, const std::string& name)
    : m_folder(folder), m_certificatePath(folder + "/" + name + "-ca.pem")
{
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(key, name + " Test CA", -1, 365);
    // Issuer and subject are the same name, which makes this a root.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issue takes its authority key identifier from this one, so the CA must carry it.
    AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    // The signature covers the names, dates and extensions, so it comes after all of them.
    X509_sign(certificate, key, EVP_sha256());
    WritePem(m_certificatePath, certificate, nullptr);
    m_key = key;
    m_certificate = certificate;
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(static_cast<X509*>(m_certificate));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

TestCertificate TestCertificateAuthority::Issue(const std::string& fileStem, const std::string& hostName,
                                                long notBeforeDays, long notAfterDays) const
{
    X509* issuer = static_cast<X509*>(m_certificate);
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(key, hostName, notBeforeDays, notAfterDays);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    in_addr ignored;
    const bool address = inet_pton(AF_INET, hostName.c_str(), &ignored) == 1;
    AddExtension(certificate, issuer, NID_subject_alt_name, ((address ? "IP:" : "DNS:") + hostName).c_str());
    AddExtension(certificate, issuer, NID_basic_constraints, "CA:FALSE");
    AddExtension(certificate, issuer, NID_authority_key_identifier, "keyid");
    X509_sign(certificate, static_cast<EVP_PKEY*>(m_key), EVP_sha256());
    TestCertificate files{m_folder + "/" + fileStem + ".crt", m_folder + "/" + fileStem + ".key"};
    WritePem(files.certificatePath, certificate, nullptr);
    WritePem(files.keyPath, nullptr, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return files;
}
