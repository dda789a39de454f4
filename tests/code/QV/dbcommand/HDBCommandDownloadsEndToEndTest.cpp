// The "DB" command's downloads as a browser gets them, in one request each
// of a scratch installation with one database: the response's headers and
// body as written, the archive read back by Python's zipfile, and a field
// the user may not read left out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "PythonReference.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/crypto/Sha256.h"
#include "command/CommandFixture.h"
#include "QV/program/ProgramServices.h"
#include "QV/system/root/HQVSystem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

class HDBCommandDownloadsEndToEndTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/data/db");
        {
            HSQLiteDatabase catalogue;
            ASSERT_TRUE(catalogue.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
            HPersist* root = catalogue.CreateObject("Object");
            ASSERT_EQ(catalogue.SetObject("DB", root), 1);
            auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
            ASSERT_EQ(root->SetObject("Databases", databases), 1);
            auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
            ASSERT_EQ(databases->Add(database), 1);
            database->SetProperty("Name", "Orders");
            did = database->GetID();
            ASSERT_TRUE(catalogue.Commit(1));
            ASSERT_TRUE(catalogue.Close(nullptr));
        }
        {
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Create((scratch / ("tx5/data/db/" + std::to_string(did) + ".dbmx")).c_str(), 3, nullptr));
            HPersist* inner = store.CreateObject("Object");
            ASSERT_EQ(store.SetObject("Database", inner), 1);
            auto* fields = dynamic_cast<HCollection*>(
                GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
            ASSERT_NE(fields, nullptr);
            for (const char* name : {"Docs", "Secret"}) {
                auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
                ASSERT_EQ(fields->AddTail(field), 1);
                field->SetProperty("Type", "File");
                field->SetProperty("Name", name);
                (std::string(name) == "Docs" ? docs : secret) = field->GetID();
            }
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
        // The record and its files, made as the administrator would; the
        // request runs in a child process, which notes the files' ids.
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(As(kAdmin, [&](TestRootSystem& system) {
                      InstallProgramServices();
                      system.SetStoreMode("DB", HQVSystem::kWriteMode);
                      system.SetDatabaseOpenMode(2);
                      HObject* inner = GetDatabaseInner(did, 0);
                      HDBRecord* record = NewRecordInDatabase(inner, 7);
                      // Nobody administers the database but the system's
                      // administrator, and only he reads "Secret".
                      HDBAccess* edit = GetOrCreateAccessChild(FindDatabase(did), "EditAccess");
                      edit->SetAllBits(0);
                      edit->SetValue(userIDs["admin"], HValue().SetInt(15));
                      HObject* hidden = InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetByID(secret);
                      HDBAccess* access = GetOrCreateAccessChild(hidden, "Access");
                      access->SetAllBits(0);
                      access->SetValue(userIDs["admin"], HValue().SetInt(1));
                      auto* stored = InterfaceOf<HPersist>(inner);
                      for (const auto& [field, name, bytes] : {std::tuple{docs, "a.txt", std::string("first")},
                                                               std::tuple{docs, "a.txt", std::string("second")},
                                                               std::tuple{secret, "pay.txt", std::string("salaries")}}) {
                          HObject* item = stored->GetStore()->CreateObject("Object");
                          GetFileItems(record, field, true)->AddTail(item);
                          item->SetProperty("FileName", name);
                          Note(std::to_string(item->GetID()));
                          HBasicString<> path;
                          MakeRecordFilePath(path, did, 7, field, item->GetID());
                          std::filesystem::create_directories(std::filesystem::path(path.GetText()).parent_path());
                          std::ofstream(path.GetText(), std::ios::binary) << bytes;
                      }
                  }),
                  0);
        std::istringstream noted(Notes());
        for (uint32_t id; noted >> id;)
            items.push_back(id);
        ASSERT_EQ(items.size(), 3u);
    }
    struct Response {
        std::string code, head, body;
    };
    // One call as the actor with standard output caught.
    Response Send(Actor actor, const char* method, const std::vector<HValue>& arguments)
    {
        return Send(actor, method, [&] { return arguments; });
    }
    // The same with arguments made in the request (objects of its stores).
    Response Send(Actor actor, const char* method, const std::function<std::vector<HValue>()>& arguments)
    {
        const std::filesystem::path body = scratch / "body", head = scratch / "head";
        std::filesystem::remove(body);
        std::filesystem::remove(head);
        const int code = As(actor, [&] {
            InstallProgramServices();
            // A request of the web server, not a command-line job (which
            // is denied nothing); the request runs in a child process.
            setenv("REQUEST_METHOD", "POST", 1);
            CapturedOutput output;
            std::fflush(stdout);
            const int saved = dup(1);
            const int file = open(body.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
            close(file);
            struct Restore {
                int saved;
                const std::string& head;
                const std::filesystem::path& path;
                ~Restore()
                {
                    std::fflush(stdout);
                    dup2(saved, 1);
                    close(saved);
                    std::ofstream(path, std::ios::binary) << head;
                }
            } restore{saved, output.Text(), head};
            Call("DB", method, {}, arguments());
        });
        const auto read = [](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return {std::to_string(code), read(head), read(body)};
    }
    static HValue Id(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static std::string Line(const std::string& name, const std::string& bytes)
    {
        HBasicString<> digest;
        Sha256HexString(digest, bytes.data(), static_cast<int>(bytes.size()), false);
        return name + " " + std::to_string(bytes.size()) + " " + digest.GetText() + "\n";
    }
    std::vector<HValue> DownloadArguments(uint32_t field, uint32_t item)
    {
        return {Text("text/plain"), Text("given.txt"), Text(""), Id(did), Id(field), Id(7), Id(item), Id(0)};
    }

    uint32_t did = 0, docs = 0, secret = 0;
    std::vector<uint32_t> items;
};

TEST_F(HDBCommandDownloadsEndToEndTest, ARecordFileGoesToItsReadersUnderItsStoredName)
{
    const Response sent = Send(kUser, "Download", DownloadArguments(docs, items[1]));
    ASSERT_EQ(sent.code, "0") << sent.head;
    EXPECT_EQ(sent.body, "second");
    EXPECT_NE(sent.head.find("Content-Disposition: attachment; filename*=UTF-8''a.txt"), std::string::npos) << sent.head;
    EXPECT_NE(sent.head.find("Content-Type: text/plain"), std::string::npos) << sent.head;
    // The field taro may not read; the administrator reads it.
    EXPECT_EQ(Send(kUser, "Download", DownloadArguments(secret, items[2])).code, "10302");
    const Response admin = Send(kAdmin, "Download", DownloadArguments(secret, items[2]));
    EXPECT_EQ(admin.code, "0");
    EXPECT_EQ(admin.body, "salaries");
}

TEST_F(HDBCommandDownloadsEndToEndTest, TheArchiveOfARecordSetHoldsTheReadableFiles)
{
    const auto archive = [&](Actor actor, int allFiles) {
        const Response sent = Send(actor, "ExportAttachment", [&] {
            // The record set is the database's "Records" map of the request.
            HObject* records = GetDatabaseInner(did, 1)->GetObject("Records");
            return std::vector<HValue>{Id(did), Id(static_cast<uint32_t>(allFiles)), HValue().SetObject(records), Id(1)};
        });
        if (sent.code != "0")
            return "code " + sent.code;
        EXPECT_NE(sent.head.find("filename*=UTF-8''Orders.zip"), std::string::npos) << sent.head;
        return RunPythonReference("zip_members.py", std::string(scratch / "body"));
    };
    const std::string readable = Line("00007-Docs-a.txt", "first") + Line("00007-Docs-a (2).txt", "second");
    EXPECT_EQ(archive(kUser, 0), readable + "test None\n");
    // Asking for every file widens nothing for who does not administer it.
    EXPECT_EQ(archive(kUser, 1), readable + "test None\n");
    EXPECT_EQ(archive(kAdmin, 1), readable + Line("00007-Secret-pay.txt", "salaries") + "test None\n");
}

} // namespace
