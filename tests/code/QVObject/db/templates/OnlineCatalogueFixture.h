// Test fixture of the online template catalogue: Python's http.server on
// loopback serving a catalogue that Python's zipfile and hashlib wrote
// (fixtures/catalogue_site.py), the catalogue's hooks bound to it and to a
// session store, and three template stores, one of them damaged.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "db/templates/DBTemplateTestSupport.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "QVObject/db/templates/DBOnlineTemplateInstall.h"
#include "QVObject/db/templates/DBTemplateArchive.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "script/HHttpClient.h"
#include "script/HHttpResponse.h"
#include "script/HHttpService.h"

// The writer of the served catalogue; a test binary of another folder names
// it from the source root.
#ifndef QV_CATALOGUE_SITE_SCRIPT
#define QV_CATALOGUE_SITE_SCRIPT QV_TEST_SOURCE_DIR "/db/templates/fixtures/catalogue_site.py"
#endif

namespace online_catalogue_test {

namespace fs = std::filesystem;

// Returns 0 when the action ends normally. Exceptions of other types are left to gtest.
template <class Action>
inline int Code(Action action)
{
    try {
        action();
    } catch (const HToolsException& error) {
        return error.GetCode();
    } catch (int code) {
        return code;
    }
    return 0;
}

// Reads in binary mode, so the text compares byte for byte. A file that cannot be opened gives an
// empty string, so a test that cares must check separately that it exists.
inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The installation's HTTP service, as the program binds it.
inline HHttpResponse& GetNoCache(const char* url)
{
    // Static, so the service is still there when the caller uses the response returned by
    // reference. All calls share this one client.
    static HHttpService service;
    HHttpClient& client = service.GetClient();
    client.SetHeader("Cache-Control", "no-cache");
    client.SetHeader("Pragma", "no-cache");
    return *service.RequestString(HHttpClient::kGet, url, nullptr, HHttpClient::kHttp11);
}

// Lets tests run the catalogue code against a real HTTP server without leaving the machine.
// SetUp() builds the stores, has the script pack them into a site, starts the server and binds the
// hooks last; tests then steer the outcome through the digest file, the noCache flag and the
// recorded HTTP errors.
class DBOnlineCatalogueTest : public DBTemplateFilesTest {
protected:
    void SetUp() override
    {
        DBTemplateFilesTest::SetUp();
        // The hooks below are lambdas without captures, so they reach the running test through
        // this pointer.
        s_test = this;
        ASSERT_TRUE(session.Create((scratch / "session.odbx").c_str(), 3, nullptr));
        fs::create_directories(system.fileDirectory);
        site = scratch / "site";
        fs::create_directories(site);
        MakeStore(scratch / "sales.dbmx", "Sales", false, 0);
        MakeStore(scratch / "second.dbmx", "Customers", true, 0);
        // The 200 fillers of 1000 characters make this store about 200 KB or more, so the bytes
        // overwritten in its middle lie well away from the file header.
        MakeStore(scratch / "damaged.dbmx", "Damaged", false, 200);
        Damage(scratch / "damaged.dbmx");
        const std::string python = FindProgram("python3");
        // The stores must be closed, and the third one damaged, before this runs, because the
        // script takes them as it finds them. Its arguments are the site folder and then the three
        // stores.
        ASSERT_EQ(std::system(("'" + python + "' " QV_CATALOGUE_SITE_SCRIPT " '" +
                               site + "' '" + scratch / "sales.dbmx" + "' '" + scratch / "second.dbmx" + "' '" +
                               scratch / "damaged.dbmx" + "'")
                                  .c_str()),
                  0);
        port = FindFreePort();
        // A server that does not come up skips the test instead of failing it. The hooks are then
        // not bound, but TearDown() still runs.
        if (!server.Start({python, "-m", "http.server", "--bind", "127.0.0.1", "--directory", site,
                           std::to_string(port)},
                          port, scratch / "server.log"))
            GTEST_SKIP() << server.Failure();
        HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
        // The hooks look at the fixture when they are called, not now, so a test can change
        // noCache halfway through and the next call sees it.
        hooks.sessionRoot = []() -> HObject* { return s_test->session.GetRoot(); };
        hooks.baseURL = [] { return HBasicString<>(("http://127.0.0.1:" + std::to_string(s_test->port)).c_str()); };
        hooks.noCache = [] { return s_test->noCache; };
        hooks.httpGetNoCache = &GetNoCache;
        hooks.recordHttpError = [](const HHttpResponse& response) {
            s_test->httpErrors.push_back(response.GetStatusCode());
        };
    }
    void TearDown() override
    {
        server.Stop();
        // Fresh hooks go in before the session store closes and s_test is cleared; the ones bound
        // in SetUp() would otherwise reach for both.
        GetDBOnlineCatalogueHooks() = HDBOnlineCatalogueHooks();
        session.Close(nullptr);
        s_test = nullptr;
        DBTemplateFilesTest::TearDown();
    }

    // A database store with one field, fillers to give it some pages.
    static void MakeStore(const std::string& path, const char* name, bool task, int fillers)
    {
        HSQLiteDatabase store;
        // A failed ASSERT leaves this function but not SetUp(), which goes on to its next step
        // with the failure recorded.
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        auto* inner = static_cast<HTarget*>(store.CreateObject("Object"));
        store.SetObject("Database", inner);
        inner->SetProperty("Name", name);
        inner->SetProperty("Memo", ("memo of " + std::string(name)).c_str());
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
        fields->AddTail(field);
        field->SetProperty("Name", "Item");
        field->SetProperty("Type", "String");
        if (task) {
            // Tasks as the set-up leaves them: a worker field whose list
            // names users of the installation the template was made in.
            auto* worker = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
            fields->AddTail(worker);
            worker->SetProperty("Name", "Worker");
            worker->SetProperty("Type", "User");
            auto* uids = InterfaceOf<HVector>(GetChildObject(worker, "UIDs", IFACE_VECTOR, "Items"));
            uids->Add(HValue().SetInt(987654));
            auto* root = static_cast<HTarget*>(store.CreateObject("Object"));
            inner->SetObject("TaskRoot", root);
            // Ties the two objects in both directions: the task root finds the field as
            // "WorkerField", and the field finds the root as "TaskRoot".
            ASSERT_TRUE(root->AddRelation("WorkerField", worker, "TaskRoot", RELATION_PEER));
        }
        for (int i = 0; i < fillers; ++i) {
            HObject* filler = store.CreateObject("Object");
            inner->SetObject(("Filler" + std::to_string(i)).c_str(), filler);
            filler->SetProperty("Text", std::string(1000, 'f').c_str());
        }
        // Committed and closed, so the file is complete when it is packed or damaged.
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    static void Damage(const std::string& path)
    {
        // Opening for reading and writing keeps the other bytes. In a file of 240000 bytes the
        // 8192 new ones start at 120000, and the size stays the same.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(path) / 2));
        file << std::string(8192, '\x5a');
    }
    std::string Local(const char* name) { return scratch / ("data/onlinedb/" + std::string(name)); }
    HObject* Catalogue() { return session.GetRoot()->GetObject("OnlineDB"); }
    // The position in "ToDBID" of the template with that "No".
    int32_t PositionOf(int32_t number)
    {
        // "ToDBID" holds entry ids, and the result is a position in it, not an id. If it holds 12,
        // 10 and the entry 10 has the "No" 3, PositionOf(3) is 1. An unknown number gives -1. The
        // catalogue must be loaded first.
        auto* entries = InterfaceOf<HCollection>(Catalogue()->GetObject("DBs"));
        auto* positions = InterfaceOf<HVector>(Catalogue()->GetObject("ToDBID"));
        for (int32_t i = 0; i < positions->GetCount(); ++i)
            if (entries->GetByID(positions->GetAt(i)->GetDWord())->GetProperty("No")->GetInt() == number)
                return i;
        return -1;
    }
    std::string WorkFolderOf(const HDBDraftKey& key)
    {
        HBasicString<> path;
        key.GetFilePath(path);
        return path.GetText();
    }
    // Every file below the folder, as paths relative to it.
    static std::vector<std::string> FilesBelow(const std::string& folder)
    {
        // A missing folder gives an empty list. Subfolders are listed as well as files, and the
        // result is sorted because the iterator promises no order.
        std::vector<std::string> files;
        if (!fs::exists(folder))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.push_back(fs::relative(entry.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The stream is closed at the end of the statement, so the server hands out the new text from
    // the next request on.
    void SetDigestFile(const std::string& text) { std::ofstream(site + "/metadata.zip.md5") << text; }
    // Comes from a separate file that SetDigestFile() leaves alone, so a test can still get at the
    // digest after replacing the served one.
    std::string PublishedDigest() { return Read(site + "/digest.txt"); }

    HSQLiteDatabase session;
    std::string site;
    ServerProcess server;
    uint16_t port = 0;
    bool noCache = false;
    // Status codes in the order in which the hook reported them.
    std::vector<int> httpErrors;
    // Holds one fixture at a time, set in SetUp() and cleared in TearDown(). It is inline so that
    // the header can define it for each source file that includes it.
    static inline DBOnlineCatalogueTest* s_test = nullptr;
};

} // namespace online_catalogue_test
