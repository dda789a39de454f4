// The "DB" command's downloads as a browser gets them, in one request each
// of a scratch installation with one database: the response's headers and
// body as written, the archive read back by Python's zipfile (and the
// exported store by its sqlite3), a field the user may not read left out,
// and an archive that cannot be built answered as an error, headers and all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <random>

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
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/crypto/Sha256.h"
#include "command/CommandFixture.h"
#include "db/OperationLogLines.h"
#include "QV/program/ProgramServices.h"
#include "QV/system/root/HQVSystem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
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
        // The access settings below name users: they count once the
        // installation has its list of groups, as a real one has.
        {
            HSQLiteDatabase users;
            ASSERT_TRUE(users.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, nullptr, 0, nullptr));
            ASSERT_EQ(users.SetObject("Groups", users.CreateObject("Groups")), 1);
            ASSERT_TRUE(users.Commit(1));
            ASSERT_TRUE(users.Close(nullptr));
        }
        // The record and its files, made as the administrator would; the
        // request runs in a child process, which notes the files' ids.
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(AsWritingAdministrator([&] {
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
    // One request of the administrator that may write to the stores.
    int AsWritingAdministrator(const std::function<void()>& body)
    {
        return As(kAdmin, [&](TestRootSystem& system) {
            InstallProgramServices();
            system.SetStoreMode("DB", HQVSystem::kWriteMode);
            system.SetDatabaseOpenMode(2);
            body();
        });
    }
    struct Response {
        std::string code, head, body;
    };
    // One call as the actor with standard output caught.
    Response Send(Actor actor, const char* method, const std::vector<HValue>& arguments)
    {
        return Send(actor, method, [&] { return arguments; });
    }
    // The same with arguments made in the request (objects of its stores);
    // with a limit, the request's files may not grow past it (a full disk).
    Response Send(Actor actor, const char* method, const std::function<std::vector<HValue>()>& arguments,
                  rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        const std::filesystem::path body = scratch / "body", head = scratch / "head";
        std::filesystem::remove(body);
        std::filesystem::remove(head);
        const int code = As(actor, [&] {
            InstallProgramServices();
            // A request of the web server, not a command-line job (which
            // is denied nothing); the request runs in a child process.
            setenv("REQUEST_METHOD", "POST", 1);
            if (fileSizeLimit != RLIM_INFINITY) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit size{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &size);
            }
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

    std::vector<HValue> BackupArguments()
    {
        return {Id(did), HValue().SetObject(GetDatabaseInner(did, 1)->GetObject("Records")), Id(1)};
    }
    // What the temporary folder holds besides what was there before.
    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/tmp")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("db-", 0) == 0)
                names.push_back(name);
        }
        return names;
    }
    // The lines of the database's operation log of today.
    std::string LogLines()
    {
        std::filesystem::remove(scratch / "notes");
        As(kAdmin, [&] {
            for (const std::string& line : OperationLogLines(did))
                Note(line);
        });
        return Notes();
    }

    uint32_t did = 0, docs = 0, secret = 0;
    std::vector<uint32_t> items;
};

// A backup is the whole database (every record and file, the field that
// only the administrator reads too), so only the database's administrator
// gets one. The store in it must not hold, readable by whoever gets the
// file: a mail-to-record password that an older store kept in plain, the
// OAuth token of that mailbox (a file beside the store, never packed) or
// the installation's mail key. A sealed password stays: it opens only with
// that key, for this installation.
TEST_F(HDBCommandDownloadsEndToEndTest, TheBackupHoldsTheWholeDatabaseAndNoSecretInTheClear)
{
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(AsWritingAdministrator([&] {
                  HObject* inner = GetDatabaseInner(did, 0);
                  auto* mail = dynamic_cast<HTarget*>(InterfaceOf<HPersist>(inner)->GetStore()->CreateObject(
                      HDBMailRecordConf::kClassName));
                  ASSERT_NE(mail, nullptr);
                  ASSERT_EQ(inner->SetObject("MailRecord", mail), 1);
                  mail->HTarget::SetProperty("POP3Account", "orders@example.com");
                  mail->HTarget::SetProperty("_POP3Password", "plain-legacy-password");
                  mail->HTarget::SetProperty("_SMTPPassword", "enc1:sealed-smtp-password");
                  HBasicString<> folder;
                  std::filesystem::create_directories(GetDatabaseFolderPath(folder, did, true));
                  std::ofstream(std::string(folder.GetText()) + "/oauthtoken") << "oauth-refresh-token";
                  const char* key = GetGeneralServer()->GetMailSecretKey();
                  Note(key && *key ? key : "no key");
              }),
              0);
    const std::string key = Notes().substr(0, Notes().find('\n'));

    for (const auto& [actor, code] : {std::pair{kGuest, "10102"}, std::pair{kUser, "10103"}}) {
        const Response refused = Send(actor, "ExportFull", [&] { return BackupArguments(); });
        EXPECT_EQ(refused.code, code);
        EXPECT_EQ(refused.body, "");
    }
    const Response sent = Send(kAdmin, "ExportFull", [&] { return BackupArguments(); });
    ASSERT_EQ(sent.code, "0") << sent.head;
    EXPECT_NE(sent.head.find("filename*=UTF-8''Orders.dbmz"), std::string::npos) << sent.head;
    EXPECT_NE(sent.head.find("Content-Type: application/octet-stream"), std::string::npos) << sent.head;
    EXPECT_NE(sent.head.find("Content-Length: " + std::to_string(sent.body.size())), std::string::npos) << sent.head;
    const std::string d = std::to_string(docs), s = std::to_string(secret);
    const std::string request = "{\"path\": \"" + std::string(scratch / "body") +
                                "\", \"absent\": [\"plain-legacy-password\", \"oauth-refresh-token\", \"" + key +
                                "\"], \"present\": [\"orders@example.com\", \"enc1:sealed-smtp-password\"]}";
    const std::string read = RunPythonReference("exported_store.py", request);
    EXPECT_EQ(read.substr(0, read.find("integrity")),
              "member Files/" + d + "/7-" + std::to_string(items[0]) + "\nmember Files/" + d + "/7-" +
                  std::to_string(items[1]) + "\nmember Files/" + s + "/7-" + std::to_string(items[2]) +
                  "\nmember data.dbmx\n");
    EXPECT_NE(read.find("integrity ok\nobjects "), std::string::npos) << read;
    EXPECT_EQ(read.find("found"), std::string::npos) << read;
    EXPECT_EQ(read.find("missing"), std::string::npos) << read;
    // The live store keeps what the copy left out.
    As(kAdmin, [&] {
        auto* mail = dynamic_cast<HTarget*>(GetDatabaseInner(did, 1)->GetObject("MailRecord"));
        ASSERT_NE(mail, nullptr);
        EXPECT_STREQ(mail->HTarget::GetProperty("_POP3Password")->GetText(), "plain-legacy-password");
    });
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});

    // The store file alone ("Export") is copied the same way.
    const Response store = Send(kAdmin, "Export", {Id(did), Id(1), Text(".dbmx"), Id(1)});
    ASSERT_EQ(store.code, "0") << store.head;
    const std::string alone = RunPythonReference("exported_store.py", request);
    EXPECT_NE(alone.find("integrity ok\nobjects "), std::string::npos) << alone;
    EXPECT_EQ(alone.find("found"), std::string::npos) << alone;
    EXPECT_EQ(alone.find("missing"), std::string::npos) << alone;
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

// An archive is built whole before its first header: when that fails (here
// the disk fills up under a record file that does not compress), the
// answer is the error, with no download header and no body, never an
// archive cut short with "**BROKEN FILE**" at its end; nothing is left in
// the temporary folder.
TEST_F(HDBCommandDownloadsEndToEndTest, AnArchiveThatCannotBeBuiltIsAnErrorAnswer)
{
    std::filesystem::remove(scratch / "notes");
    As(kAdmin, [&] {
        HBasicString<> path;
        MakeRecordFilePath(path, did, 7, docs, items[0]);
        Note(path.GetText());
    });
    std::string noisy(1536 * 1024, '\0');
    std::mt19937 random(47);
    for (char& byte : noisy)
        byte = static_cast<char>(random());
    std::ofstream(Notes().substr(0, Notes().find('\n')), std::ios::binary | std::ios::trunc) << noisy;

    const struct {
        const char* method;
        std::function<std::vector<HValue>()> arguments;
    } cases[] = {
        {"ExportFull", [&] { return BackupArguments(); }},
        {"ExportAttachment",
         [&] {
             return std::vector<HValue>{Id(did), Id(1),
                                        HValue().SetObject(GetDatabaseInner(did, 1)->GetObject("Records")), Id(1)};
         }},
    };
    for (const auto& c : cases) {
        const Response failed = Send(kAdmin, c.method, c.arguments, 1024 * 1024);
        EXPECT_EQ(failed.code, "101") << c.method;
        EXPECT_EQ(failed.head.find("Content-Disposition"), std::string::npos) << c.method << failed.head;
        EXPECT_EQ(failed.head.find("Content-Type"), std::string::npos) << c.method << failed.head;
        EXPECT_EQ(failed.body, "") << c.method;
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << c.method;
        // Without the limit the same archive goes out whole.
        const Response whole = Send(kAdmin, c.method, c.arguments);
        ASSERT_EQ(whole.code, "0") << c.method << whole.head;
        EXPECT_GT(whole.body.size(), noisy.size()) << c.method;
        EXPECT_NE(RunPythonReference("zip_members.py", std::string(scratch / "body")).find("test None"),
                  std::string::npos)
            << c.method;
    }
}

// Whether a database's store was handed out is logged by what was sent,
// never by what the request says: the export line is the same with and
// without a parameter "tid".
TEST_F(HDBCommandDownloadsEndToEndTest, EveryStoreExportIsLoggedWhateverTheRequestSays)
{
    AsWritingAdministrator([&] { GetOrCreateLibraryLogConf(GetDatabaseInner(did, 0))->SetProperty("FileIO", 1); });
    ASSERT_EQ(LogLines(), "");
    // The copy is made in the temporary folder, which comes back when it
    // went missing.
    std::filesystem::remove_all(scratch / "tx5/tmp");
    const std::vector<HValue> arguments{Id(did), Id(1), Text(".dbmx"), Id(1)};
    ASSERT_EQ(Send(kAdmin, "Export", arguments).code, "0");
    const std::string once = LogLines();
    EXPECT_EQ(once, "DBM書き出し||\n");
    const Response hostile = Send(kAdmin, "Export", [&] {
        GetRequestArgs().FindOrAdd("tid")->GetValue().SetString("1");
        return arguments;
    });
    ASSERT_EQ(hostile.code, "0");
    EXPECT_EQ(LogLines(), once + once);
}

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

// The store's download name: none unless asked for, the database id unless
// the name is asked for, the extension as given or ".txt".
TEST_F(HDBCommandDownloadsEndToEndTest, TheStoresDownloadName)
{
    const std::string id = std::to_string(did);
    const struct {
        int kind;
        const char* extension;
        int useName;
        std::string disposition;
    } cases[] = {
        {0, ".dbmx", 1, ""},
        {1, ".dbmx", 0, id + ".dbmx"},
        {1, ".dbmx", 1, "Orders.dbmx"},
        {1, "", 1, "Orders.txt"},
        {1, "dbmx", 0, id + "dbmx"},
        // No template library, so no template of that id: the id stands, and
        // the export, a read, makes no library.
        {2, ".dbmx", 1, id + ".dbmx"},
        {2, ".dbmx", 0, id + ".dbmx"},
    };
    std::string firstBody;
    for (const auto& c : cases) {
        const Response sent = Send(kAdmin, "Export", {Id(did), Id(static_cast<uint32_t>(c.kind)), Text(c.extension),
                                                      Id(static_cast<uint32_t>(c.useName))});
        ASSERT_EQ(sent.code, "0") << sent.head;
        EXPECT_NE(sent.head.find("Content-Type: application/octet-stream"), std::string::npos) << sent.head;
        if (c.disposition.empty()) {
            EXPECT_EQ(sent.head.find("Content-Disposition"), std::string::npos) << sent.head;
        } else {
            EXPECT_NE(sent.head.find("Content-Disposition: attachment; filename*=UTF-8''" + c.disposition),
                      std::string::npos)
                << c.kind << " " << c.extension << " " << c.useName << "\n" << sent.head;
        }
        // The store's bytes alone, nothing after them.
        EXPECT_EQ(sent.body.compare(0, 16, std::string("SQLite format 3\0", 16)), 0) << c.kind;
        if (firstBody.empty())
            firstBody = sent.body;
        EXPECT_EQ(sent.body.size(), firstBody.size()) << c.kind << " " << c.useName;
    }
}

// Safari on a Mac shows some types in the window instead of saving them, so
// the download goes out as bytes there; an image the page asks to keep keeps
// its type. Other browsers, Safari on an iPhone too, get the type given.
TEST_F(HDBCommandDownloadsEndToEndTest, DesktopSafariGetsBytesUnlessAKeptImage)
{
    const char* const desktopSafari = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                       "(KHTML, like Gecko) Version/17.0 Safari/605.1.15";
    const char* const iphoneSafari = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 "
                                     "(KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";
    const char* const macChrome = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 "
                                  "(KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
    const struct {
        const char* agent;
        const char* type;
        int keepImage;
        const char* sent;
    } cases[] = {
        {desktopSafari, "text/html", 0, "application/octet-stream"},
        {desktopSafari, "text/html", 1, "application/octet-stream"},
        {desktopSafari, "image/png", 0, "application/octet-stream"},
        {desktopSafari, "image/png", 1, "image/png"},
        {desktopSafari, "IMAGE/JPEG", 1, "IMAGE/JPEG"},
        {desktopSafari, "image/svg+xml", 1, "application/octet-stream"},
        {iphoneSafari, "text/html", 0, "text/html"},
        {macChrome, "text/html", 0, "text/html"},
    };
    for (const auto& c : cases) {
        setenv("HTTP_USER_AGENT", c.agent, 1);
        std::vector<HValue> arguments = DownloadArguments(docs, items[1]);
        arguments[0] = Text(c.type);
        arguments[7] = Id(static_cast<uint32_t>(c.keepImage));
        const Response sent = Send(kUser, "Download", arguments);
        unsetenv("HTTP_USER_AGENT");
        ASSERT_EQ(sent.code, "0") << sent.head;
        EXPECT_EQ(sent.body, "second") << c.type;
        EXPECT_NE(sent.head.find(std::string("Content-Type: ") + c.sent), std::string::npos)
            << c.agent << " " << c.type << " " << c.keepImage << "\n" << sent.head;
    }
}

// A comment's file goes out under the name the page gives, as plain text
// when the page names no type, or as an image of the type given.
TEST_F(HDBCommandDownloadsEndToEndTest, ACommentFileGoesOutUnderThePagesNameAndType)
{
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(AsWritingAdministrator([&] {
                  ToggleRecordComments(did);
                  HObject* inner = GetDatabaseInner(did, 0);
                  HDBRecordComments* comments = GetComments(FindRecordByNumber(inner, 7));
                  HObject* comment = comments->GetByID(comments->AddComment(1, "note", 0));
                  auto* files =
                      InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
                  HObject* file = InterfaceOf<HPersist>(inner)->GetStore()->CreateObject("Object");
                  files->AddTail(file);
                  file->SetProperty("FileName", "memo.txt");
                  file->SetProperty("Size", 13);
                  const std::string path = GetCommentFilePath(did, file->GetID());
                  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                  std::ofstream(path, std::ios::binary) << "comment bytes";
                  Note(std::to_string(file->GetID()));
              }),
              0);
    const uint32_t file = static_cast<uint32_t>(std::stoul(Notes()));
    const struct {
        const char* type;
        const char* sent;
    } cases[] = {{"", "text/plain"}, {"application/pdf", "application/pdf"}};
    for (const auto& c : cases) {
        const Response sent = Send(kUser, "DownloadCommentFile", {Text(c.type), Text("given.txt"), Id(did), Id(file)});
        ASSERT_EQ(sent.code, "0") << sent.head;
        EXPECT_EQ(sent.body, "comment bytes");
        EXPECT_NE(sent.head.find(std::string("Content-Type: ") + c.sent), std::string::npos) << sent.head;
        EXPECT_NE(sent.head.find("Content-Disposition: attachment; filename*=UTF-8''given.txt"), std::string::npos)
            << sent.head;
    }
    EXPECT_EQ(Send(kUser, "DownloadCommentFile", {Text(""), Text("x"), Id(did), Id(file + 1000)}).code, "10302");
    // As an image without a thumbnail size: the stored file, of the type given.
    const Response image = Send(kUser, "DownloadCommentImageFile",
                                {Text("image"), Text("png"), Text("pic.png"), Id(did), Id(file), Id(0), Id(0)});
    ASSERT_EQ(image.code, "0") << image.head;
    EXPECT_EQ(image.body, "comment bytes");
    EXPECT_NE(image.head.find("Content-Type: image/png"), std::string::npos) << image.head;
    EXPECT_NE(image.head.find("filename*=UTF-8''pic.png"), std::string::npos) << image.head;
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
