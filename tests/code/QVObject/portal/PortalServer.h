// The portal's outside services on loopback for the tests:
// fixtures/portal_server.py over TLS with a certificate for 127.0.0.1 from
// a private test CA, which the client trusts through SSL_CERT_FILE, serving
// the files that a test writes into its folder. Also the hooks of the
// portal bound to one HTTP service of the test, with the failed responses
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <picojson.h>

#include "QVObject/portal/BizServices.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "script/HHttpResponse.h"
#include "script/HHttpService.h"

class PortalServer {
public:
    PortalServer()
    {
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        port = FindFreePort();
        do
            plainPort = FindFreePort();
        while (plainPort == port);
        server.Start({FindProgram("python3"), QV_TEST_SOURCE_DIR "/portal/fixtures/portal_server.py",
                      certificate.certificatePath, certificate.keyPath, std::to_string(port), files.Path(),
                      std::to_string(plainPort)},
                     port, keys.Path() + "/server.log");
    }
    ~PortalServer() { unsetenv("SSL_CERT_FILE"); }

    bool Running() const { return server.Running(); }
    std::string Failure() const { return server.Failure(); }
    std::string URL(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
    // The same files without TLS.
    std::string PlainURL(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(plainPort) + path;
    }
    void Serve(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(files / path).parent_path());
        files.Write(path, bytes);
    }
    // One parsed JSON line per request the server received.
    std::vector<picojson::value> Requests() const
    {
        std::vector<picojson::value> requests;
        std::istringstream lines(ScratchDirectory::Read(files / "requests.log"));
        for (std::string line; std::getline(lines, line);) {
            picojson::value entry;
            picojson::parse(entry, line);
            requests.push_back(entry);
        }
        return requests;
    }
    std::vector<std::string> RequestedPaths() const
    {
        std::vector<std::string> paths;
        for (const picojson::value& entry : Requests())
            paths.push_back(entry.get("path").to_str());
        return paths;
    }

    // A document whose type declaration names an outside DTD, a parameter
    // entity and an external entity, all served here without TLS (the XML
    // library's loader speaks no TLS), so that following any of them would
    // work and show in the request log; element is the document element,
    // named root, and may use the entity as "&e;".
    std::string DeclaringOutsideEntities(const std::string& root, const std::string& element)
    {
        const std::string outside = PlainURL("/outside");
        Serve("outside.dtd", "<!ENTITY e 'from the dtd'>");
        Serve("outside-p", "<!ENTITY q 'from the parameter entity'>");
        Serve("outside-e", "from the entity");
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " SYSTEM \"" + outside + ".dtd\" [<!ENTITY % p SYSTEM \"" +
               outside + "-p\"> %p; <!ENTITY e SYSTEM \"" + outside + "-e\">]>\n" + element;
    }

    ScratchDirectory keys;
    ScratchDirectory files;
    TestCertificateAuthority authority{keys.Path(), "portal"};
    TestCertificate certificate = authority.Issue("portal", "127.0.0.1");
    ServerProcess server;
    uint16_t port = 0;
    uint16_t plainPort = 0;
};

// The portal's hooks bound to the test's HTTP service and base addresses;
// the store hooks are left to each test. Unbound again when it goes.
class BoundBizServices {
public:
    BoundBizServices()
    {
        HBizServices& services = GetBizServices();
        services.httpService = [this] { return &http; };
        services.recordHttpError = [this](const HHttpResponse& response) {
            recorded.push_back(response.GetStatusCode());
        };
        services.serviceBaseURL = [this] { return serviceBase; };
        services.designBaseURL = [this] { return designBase; };
        services.dataFolder = [this] { return dataFolder; };
        services.closeStoresForFetch = [this] { ++closes; };
    }
    ~BoundBizServices() { GetBizServices() = HBizServices(); }

    HHttpService http;
    std::string serviceBase;
    std::string designBase;
    std::string dataFolder;
    std::vector<int> recorded;
    int closes = 0;
};

// A fixture with the server running (skipped where it cannot start) and
// the network-service API at its "/v1/".
template <class Base>
class WithPortalServer : public Base {
protected:
    void SetUp() override
    {
        if (!peer.Running())
            GTEST_SKIP() << "the portal server cannot start: " << peer.Failure();
        services.serviceBase = peer.URL("/v1/");
    }
    PortalServer peer;
    BoundBizServices services;
};
