// The "File" command's file methods, one request per step in a scratch
// installation with a cabinet store: files added from uploads and drafts,
// changed, locked, given new versions, rolled back, trashed and restored;
// who may do each; and the zip download read back by Python's zipfile.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CapturedOutput.h"
#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/program/ProgramServices.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "ValueMakers.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

// The response of a zip download in one request: its header block and
// its body, written by the request to standard output.
struct Download {
    // The request's end code as bare digits, "0" when it ended without an error; the answers of
    // File carry the same numbers behind "code ".
    std::string code;
    std::string head;
    std::string body;
};


// The name is only what the client claims. PutUpload stores the bytes under a path of its own and
// hands the name on as the field's value.
struct Upload {
    std::string fileName;
    std::string bytes;
};

// Most steps go from File through Run to Call, one request each, so a later step sees only what an
// earlier one stored. Zip builds its request itself, because it needs standard output and a file
// size limit. Describe and Stored look at the result from two sides: the first reads the file's
// object, the second the bytes on disk.
class FileCommandFiles : public CommandFixture {
protected:
    void SetUp() override
    {
        // The base class comes first: the main store opened below must already exist.
        CommandFixture::SetUp();
        {
            // The block ends the main database object's life before the cabinet's store is made.
            HSQLiteDatabase main;
            HDatabaseException error(0);
            ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
            HPersist* groups = main.CreateObject("Groups");
            // The collection has to be registered under "Groups" before the group is added, so
            // that the group can be found from there.
            ASSERT_EQ(main.SetObject("Groups", groups), 1);
            HPersist* sales = main.CreateObject("Group");
            sales->SetProperty("Name", "Sales");
            ASSERT_EQ(InterfaceOf<HCollection>(groups)->Add(sales), 1);
            // Kept for the tests, which name the group's folder by this id, either as "GID" or as
            // "G" followed by the number.
            salesID = sales->GetID();
            ASSERT_TRUE(main.Commit(1));
            ASSERT_TRUE(main.Close(nullptr));
        }
        HSQLiteDatabase cabinet;
        // Created, not opened as the main store is. It starts with just the object "Cabinet",
        // without folders or files, so the tests make what they need with NewFolder and AddFile.
        ASSERT_TRUE(cabinet.Create((scratch / "tx5/data/cabinet.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(cabinet.SetObject("Cabinet", cabinet.CreateObject("Object")), 1);
        ASSERT_TRUE(cabinet.Commit(1));
        ASSERT_TRUE(cabinet.Close(nullptr));
    }

    // A list of pairs and not a map, because a name may come more than once and the order counts:
    // DeleteMulti gets three "ID" fields, and adding two drafts takes two "File" fields.
    static Parameters Form(const Texts& fields)
    {
        Parameters parameters;
        for (const auto& [name, text] : fields)
            parameters.emplace_back(name, ParsedValue(text.c_str()));
        return parameters;
    }
    // The upload of a page's form: a file field "File".
    void PutUpload(const Upload& upload)
    {
        // The path is built from a counter and never from the client's name, so a name such as
        // "../../../escaped.txt" cannot misplace the test's own file.
        const std::filesystem::path path = scratch / ("tx5/tmp/upload-" + std::to_string(++uploads));
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the method under test opens the file.
        std::ofstream(path, std::ios::binary) << upload.bytes;
        GetMultiPart().DeleteAll();
        HFileItem* item = GetMultiPart().Add("File");
        // The value carries the client's file name, SetFile the place of the bytes; the two need
        // not resemble each other.
        item->GetValue().SetString(upload.fileName.c_str());
        item->SetFile("application/octet-stream", path.c_str());
    }
    // One request as the actor with the program's services bound.
    std::string Run(Actor actor, const std::function<std::string()>& read)
    {
        return InRequest(actor, [&] {
            // Bound inside the request and before read runs, since the methods called there use
            // these services.
            InstallProgramServices();
            // Without an upload put in by read, the request has none. The refusals "code 10204" of
            // Add and "code 10302" of Upload rest on this.
            GetMultiPart().DeleteAll();
            return read();
        });
    }
    // The form becomes the request's parameters, while the arguments are passed to the method
    // itself. The answer is the method's value as text, "(null)", "(object)", or "code " and a
    // number when the request ended with an error.
    std::string File(Actor actor, const char* method, const Texts& form = {}, const std::vector<HValue>& arguments = {},
                     const Upload* upload = nullptr)
    {
        return Run(actor, [&] {
            // This has to happen inside Run's function: Run clears the form first, and an upload
            // put in earlier would be lost.
            if (upload)
                PutUpload(*upload);
            return Call("File", method, Form(form), arguments);
        });
    }
    // The code a request of the administrator's browser of that kind ends
    // with (see AdministrationFixture::From).
    int Forged(Request request, const char* method, const Texts& form, const Upload* upload = nullptr)
    {
        // Does what File does, but through From, which yields the end code as a number. The
        // method's own answer is dropped, as only the refusal matters here.
        return From(request, [&] {
            InstallProgramServices();
            GetMultiPart().DeleteAll();
            if (upload)
                PutUpload(*upload);
            Call("File", method, Form(form));
        });
    }

    // A folder below the root made by the administrator; with ownerOnly
    // only he holds any right in it.
    std::string NewFolder(const char* name, bool ownerOnly)
    {
        // The id comes back as text, because the forms that use it are made of text.
        return Run(kAdmin, [&] {
            const uint32_t id = HCabinetLogic::CreateFolder(name, "", 0, false);
            if (ownerOnly) {
                HSharedFolder* folder = HCabinetLogic::GetFolder(id);
                auto* access =
                    dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
                // This single entry, full rights for the administrator, is what makes the folder
                // private: taro is then refused with code 10103.
                access->SetValue(userIDs["admin"], HValue().SetInt(HAccess::kFull));
                // Rights worked out before the entry was made do not know of it, so they are
                // dropped after the change and not before.
                HSharedFolder::ForgetResolvedAccess();
            }
            return std::to_string(id);
        });
    }
    // Gives the new file's id, or "code " and a number when the upload is refused. Tests check it
    // with atoi, which turns "code 14901" into 0, so a refused upload stops the test before the id
    // is used.
    std::string AddFile(Actor actor, const std::string& folder, const Upload& upload, const Texts& more = {})
    {
        Texts form = {{"FID", folder}};
        form.insert(form.end(), more.begin(), more.end());
        return File(actor, "Add", form, {}, &upload);
    }
    // The stored bytes of the file's current version.
    std::string Stored(const std::string& id) const
    {
        // Read straight from the disk without a request. The stored file is named by its id alone,
        // and "(none)" tells a missing file from an empty one.
        std::ifstream in(scratch / ("tx5/file/Cabinet/" + id), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
    }
    // "Subject|FileName|folder id|Editor" of a file, or "none".
    std::string Describe(const std::string& id)
    {
        // Looks as the administrator, so a private folder does not hide the file. The id must be a
        // number, since stoul throws on anything else. A file without a subject gives a text that
        // begins with a bar, such as "|a.txt|7|0" in folder 7.
        return Run(kAdmin, [&] {
            HTarget* file = HCabinetLogic::FindFile(std::stoul(id));
            if (!file)
                return std::string("none");
            HSharedFolder* folder = HCabinetLogic::GetFileFolder(file);
            return std::string(file->GetProperty("Subject")->GetString()) + "|" +
                   file->GetProperty("FileName")->GetString() + "|" +
                   std::to_string(folder ? folder->GetID() : 0) + "|" +
                   std::to_string(file->GetProperty("Editor")->GetInt()) +
                   (HCabinetLogic::IsFileRemoved(file->GetID()) ? "|trash" : "");
        });
    }
    void SetCabinet(const char* name, int value)
    {
        // The setting is stored and holds for all later requests of the test, so a test that needs
        // it off again must set it back to 0.
        Run(kAdmin, [&] {
            HCabinetLogic::GetRoot()->SetProperty(name, value);
            return std::string();
        });
    }

    // An exportMB of 0 leaves the server's own limit alone. The size limit applies to the files
    // the request writes, which lets a test make the archive fail halfway.
    Download Zip(Actor actor, const Texts& form, rlim_t fileSizeLimit = RLIM_INFINITY, int32_t exportMB = 0)
    {
        const std::filesystem::path body = scratch / "body";
        const std::filesystem::path head = scratch / "head";
        // Files left by an earlier download are removed, or a request that ends before writing
        // anything would seem to have sent the old bytes.
        std::filesystem::remove(body);
        std::filesystem::remove(head);
        const auto request = [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            // A guest is simply not logged in. The login and the flags are set by hand here,
            // because this request does not go through Run.
            if (actor != kGuest)
                system.LogIn(userIDs[actor == kUser ? "taro" : "admin"]);
            system.admin = actor == kAdmin;
            system.formPost = true;
            InstallProgramServices();
            if (exportMB)
                dynamic_cast<HServer*>(GetServer())->GetSettings().exportMaxFileMB = exportMB;
            // Declared before restore and therefore destroyed after it, so the collected text is
            // still there when the destructor below reads it.
            CapturedOutput output;
            // Anything already buffered goes to the real standard output now; after the switch it
            // would land at the start of the body.
            std::fflush(stdout);
            // Keeps a second descriptor for the real standard output, the only way back once
            // descriptor 1 points to the file.
            const int saved = dup(1);
            const int file = open(body.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
            // Descriptor 1 still holds the file open, so only the spare descriptor goes.
            close(file);
            // A destructor does the undoing so that it also happens when Call is left by an
            // exception, as a refused download may do.
            struct Restore {
                int saved;
                // A reference, because the headers do not exist yet when restore is made; the text
                // is read when the destructor runs.
                const std::string& head;
                const std::filesystem::path& path;
                ~Restore()
                {
                    // Flushed while descriptor 1 is still the body file. After the dup2 below, the
                    // last buffered bytes of the archive would go to the real output and be
                    // missing from the body.
                    std::fflush(stdout);
                    dup2(saved, 1);
                    close(saved);
                    std::ofstream(path, std::ios::binary) << head;
                }
            } restore{saved, output.Text(), head};
            Call("File", "DownloadZipFile", Form(form));
        };
        const int code = RunRequest(HServer::kPost, {}, request, fileSizeLimit);
        // A file that was never written reads as an empty string, which is what the tests expect
        // of a request that sent nothing.
        const auto read = [](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return {std::to_string(code), read(head), read(body)};
    }
    // Python's zipfile reading the archive: "name sha256" per member in
    // archive order (names read as the Shift_JIS they are stored in), then
    // "bad" for each name that is absolute or has a ".." component, then
    // "test <first bad member or None>".
    std::string Members(const std::string& archive)
    {
        const std::filesystem::path path = scratch / "archive.zip";
        std::ofstream(path, std::ios::binary) << archive;
        const std::filesystem::path script = scratch / "members.py";
        // Flag 0x800 marks a name stored as UTF-8. For other names zipfile decodes the bytes as
        // cp437, so encoding them back gives the raw bytes, which are then read as Shift_JIS. A
        // name with any separator in it is reported as bad too, as the archive should hold plain
        // names.
        std::ofstream(script) << R"(import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        name = info.filename if info.flag_bits & 0x800 else info.filename.encode('cp437').decode('shift_jis')
        print(name, hashlib.sha256(archive.read(info)).hexdigest())
        parts = name.replace('\\', '/').split('/')
        if name.startswith('/') or '..' in parts or len(parts) > 1:
            print('bad', name)
    print('test', archive.testzip())
)";
        // Errors of Python join the output, so an archive it cannot open shows its reason in the
        // failed comparison instead of an empty text.
        const std::string command = "python3 " + script.string() + " " + path.string() + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            // One read may bring only part of the output, so the loop goes on until fread returns
            // 0.
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, got);
            pclose(pipe);
        }
        return out;
    }
    // The SHA-256 of the bytes, by Python's hashlib.
    std::string Sha256(const std::string& bytes)
    {
        const std::filesystem::path path = scratch / "bytes";
        std::ofstream(path, std::ios::binary) << bytes;
        const std::string command =
            "python3 -c \"import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())\" " +
            path.string();
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, got);
            pclose(pipe);
        }
        // The newline that print adds is cut off, because the callers put the hash into lines of
        // their own.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Incompressible bytes of that length.
    static std::string Noise(size_t length, uint32_t seed)
    {
        // The same seed gives the same bytes, so a test can make or hash them again. As they
        // hardly shrink when packed, the size of an archive can be foretold from its files.
        std::string bytes(length, '\0');
        for (char& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            // The top 8 bits are taken, as the low bits of such a generator repeat after short
            // cycles. Seed 1 becomes 1103527590, whose top byte is 65, so the first byte is "A".
            byte = static_cast<char>(seed >> 24);
        }
        return bytes;
    }

    uint32_t salesID = 0;
    // Raised before use, so the first upload file is called upload-1.
    int uploads = 0;
};

using FileCommandFilesZip = FileCommandFiles;

TEST_F(FileCommandFiles, AnUploadBecomesAFileOfTheSelectedFolder)
{
    const std::string folder = NewFolder("Shared", false);
    const Upload report{"report.txt", "first report\n"};
    const std::string id = AddFile(kUser, folder, report, {{"Subject", "Report"}, {"Data", "memo"}});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    // The 0 at the end says that a new file is locked by nobody.
    EXPECT_EQ(Describe(id), "Report|report.txt|" + folder + "|0");
    EXPECT_EQ(Stored(id), "first report\n");

    // The group's folder by "GID" with "FID" 0; a group that is gone and
    // whose folder holds nothing is refused, and nothing is stored.
    const std::string inGroup = File(kUser, "Add", {{"GID", std::to_string(salesID)}, {"FID", "0"}}, {}, &report);
    ASSERT_GT(std::atoi(inGroup.c_str()), 0) << inGroup;
    EXPECT_EQ(Run(kUser, [&] {
                  // This folder is the object the file ended up in and hides the text of the same
                  // name outside; the group's upload must not have gone to "Shared".
                  HSharedFolder* folder = HCabinetLogic::GetFileFolder(HCabinetLogic::FindFile(std::stoul(inGroup)));
                  // Naming HTarget calls that class's own GetProperty, whatever HSharedFolder may
                  // define under the same name.
                  return std::to_string(folder->HTarget::GetProperty("GID")->GetDWord());
              }),
              std::to_string(salesID));
    // Taken after the two uploads that succeed and compared once at the end, so it covers all
    // three refusals in between.
    const auto before = StoreRows();
    EXPECT_EQ(File(kUser, "Add", {{"GID", "999999"}, {"FID", "0"}}, {}, &report), "code 14907");
    // The same name twice in one folder.
    EXPECT_EQ(AddFile(kUser, folder, report, {{"Subject", "Report"}}), "code 14901");
    // Neither an upload nor a draft.
    EXPECT_EQ(File(kUser, "Add", {{"FID", folder}}), "code 10204");
    EXPECT_EQ(StoreRows(), before);
}

// A client's file name that names folders stays a name: the bytes go
// below the cabinet's own folder under the file's id, nowhere else.
TEST_F(FileCommandFiles, AnUploadNamedWithFoldersStaysInTheCabinet)
{
    const std::string folder = NewFolder("Shared", false);
    // From tx5/file/Cabinet, three steps up lead to the scratch directory itself. Bytes that
    // followed this name would therefore still land inside the tree searched below and be found.
    const std::string id = AddFile(kUser, folder, {"../../../escaped.txt", "payload"});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(Stored(id), "payload");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path()))
        EXPECT_NE(entry.path().filename(), "escaped.txt") << entry.path();
}

TEST_F(FileCommandFiles, DraftFilesBecomeFilesUnderTheirOwnSubjects)
{
    const std::string folder = NewFolder("Shared", false);
    // A draft is an upload attached through the "Personal" command for the cabinet; the answer is
    // its id, which "Add" then takes as a "File" value.
    const auto draft = [&](const char* name, const char* bytes) {
        return Run(kUser, [&] {
            PutUpload({name, bytes});
            return Call("Personal", "AttachFile", {}, {IntegerValue(1), TextValue("Cabinet")});
        });
    };
    const std::string first = draft("one.txt", "one");
    const std::string second = draft("two.txt", "two");
    ASSERT_GT(std::atoi(first.c_str()), 0) << first;
    ASSERT_GT(std::atoi(second.c_str()), 0) << second;

    // Two drafts under one subject: refused, nothing made.
    const auto before = StoreRows();
    // Each "File" value is a draft's id, and "FILE_ID" with that id names the prefix of the
    // draft's own fields. For a draft 12 with the prefix "a", the form holds "FILE_ID12" = "a",
    // and the subject is read from "aSubject".
    EXPECT_EQ(File(kUser, "Add",
                   {{"FID", folder}, {"File", first}, {"FILE_ID" + first, "a"}, {"aSubject", "Same"},
                    {"File", second}, {"FILE_ID" + second, "b"}, {"bSubject", "Same"}}),
              "code 14901");
    // A draft without its prefix parameter.
    EXPECT_EQ(File(kUser, "Add", {{"FID", folder}, {"File", first}}), "code 101");
    // The first draft of the refused pair must not have become a file either, and both drafts must
    // still be there, as the next step uses them again.
    EXPECT_EQ(StoreRows(), before);

    // Unlike an upload, which answers the new id, drafts answer null. The second one's empty
    // subject stays empty and is not filled from the file name.
    EXPECT_EQ(File(kUser, "Add",
                   {{"FID", folder}, {"File", first}, {"FILE_ID" + first, "a"}, {"aSubject", "First"},
                    {"aData", "memo"}, {"File", second}, {"FILE_ID" + second, "b"}, {"bSubject", ""}}),
              "(null)");
    EXPECT_EQ(Run(kUser, [&] {
                  std::string names;
                  HObject* files = HCabinetLogic::GetFolder(std::stoul(folder))->GetRelation("Files", RELATION_LIST,
                                                                                            nullptr);
                  // Walks the folder's files in their stored order, so the expected text also
                  // checks that the drafts were added in the order of the form.
                  for (HIterator* it = InterfaceOf<HCollection>(files)->GetIterator(); it->HasNext();) {
                      HObject* file = it->GetNext();
                      names += std::string(file->GetProperty("Subject")->GetString()) + ":" +
                               file->GetProperty("FileName")->GetString() + ":" + Stored(std::to_string(file->GetID())) +
                               ";";
                  }
                  return names;
              }),
              "First:one.txt:one;:two.txt:two;");
}

TEST_F(FileCommandFiles, ModifyChangesTheTextsAndMovesTheFile)
{
    const std::string folder = NewFolder("Shared", false);
    const std::string other = NewFolder("Other", false);
    const std::string id = AddFile(kUser, folder, {"a.txt", "a"}, {{"Subject", "A"}});
    // An empty "PID" keeps the folder.
    EXPECT_EQ(File(kUser, "Modify", {{"ID", id}, {"Subject", "B"}, {"Data", "new memo"}, {"PID", ""}}), "(null)");
    EXPECT_EQ(Describe(id), "B|a.txt|" + folder + "|0");
    EXPECT_EQ(File(kUser, "Modify", {{"ID", id}, {"Subject", "B"}, {"PID", other}}), "(null)");
    EXPECT_EQ(Describe(id), "B|a.txt|" + other + "|0");
    // "G" and a group id: the group's folder.
    EXPECT_EQ(File(kUser, "Modify", {{"ID", id}, {"Subject", "B"}, {"PID", "G" + std::to_string(salesID)}}),
              "(null)");
    // Asked from the cabinet itself, because the test did not make the group's folder and cannot
    // know its id.
    const std::string groupFolder = Run(kUser, [&] {
        return std::to_string(HCabinetLogic::ResolveFolderID(salesID, 0));
    });
    EXPECT_EQ(Describe(id), "B|a.txt|" + groupFolder + "|0");
    const auto before = StoreRows();
    // The form also carries a new subject. The unknown group must stop the whole change, so the
    // subject may not become "C".
    EXPECT_EQ(File(kUser, "Modify", {{"ID", id}, {"Subject", "C"}, {"PID", "G999999"}}), "code 14907");
    EXPECT_EQ(StoreRows(), before);

    // This method takes the id as "fFID" and answers it again; it touches the subject only, and
    // the file stays in the group's folder.
    EXPECT_EQ(File(kUser, "ModifyFileSubject", {{"fFID", id}, {"Subject", "Renamed"}}), id);
    EXPECT_EQ(Describe(id), "Renamed|a.txt|" + groupFolder + "|0");
}

TEST_F(FileCommandFiles, LocksDecideWhoUploadsANewVersion)
{
    const std::string folder = NewFolder("Shared", false);
    const std::string id = AddFile(kUser, folder, {"a.txt", "one"});
    const Upload next{"a.txt", "two"};
    // Locking off: a lock does nothing and anybody may upload.
    EXPECT_EQ(File(kUser, "Lock", {{"ID", id}}), "(null)");
    // The call answered null as a lock that works does, so only the editor, still 0, shows that
    // nothing was locked.
    EXPECT_EQ(Describe(id), "|a.txt|" + folder + "|0");

    SetCabinet("UseLock", 1);
    // With locking on, a new version needs the caller's own lock. Code 14903 means nobody holds
    // one, 14902 that somebody else does, and being the administrator does not help against the
    // latter.
    EXPECT_EQ(File(kUser, "Upload", {{"ID", id}}, {}, &next), "code 14903");
    EXPECT_EQ(File(kUser, "Lock", {{"ID", id}}), "(null)");
    EXPECT_EQ(Describe(id), "|a.txt|" + folder + "|" + std::to_string(userIDs["taro"]));
    EXPECT_EQ(File(kAdmin, "Lock", {{"ID", id}}), "code 14902");
    EXPECT_EQ(File(kAdmin, "Upload", {{"ID", id}}, {}, &next), "code 14902");
    // The lock is taro's by now, so what is refused here is only the lack of an upload.
    EXPECT_EQ(File(kUser, "Upload", {{"ID", id}}), "code 10302");
    // The refused requests before this one must have left the lock alone, or this upload would
    // fail with 14903.
    EXPECT_EQ(File(kUser, "Upload", {{"ID", id}, {"Log", "second"}}, {}, &next), "(null)");
    EXPECT_EQ(Stored(id), "two");
    // The new version took the lock away.
    EXPECT_EQ(Describe(id), "|a.txt|" + folder + "|0");
    EXPECT_EQ(File(kUser, "Lock", {{"ID", id}}), "(null)");
    EXPECT_EQ(File(kUser, "Unlock", {{"ID", id}}), "(null)");
    EXPECT_EQ(Describe(id), "|a.txt|" + folder + "|0");
}

TEST_F(FileCommandFiles, ARollBackBringsAKeptVersionBack)
{
    // Old versions are kept only with this setting on and a number of kept versions on the file,
    // here the "Backs" of 2 sent with the upload.
    SetCabinet("UseBack", 1);
    const std::string folder = NewFolder("Shared", false);
    const std::string id = AddFile(kUser, folder, {"a.txt", "one"}, {{"Backs", "2"}});
    // The first entry of the file's log belongs to its creation; its id is what "BID" names as the
    // version to go back to.
    const std::string created = Run(kUser, [&] {
        auto* logs = InterfaceOf<HCollection>(HCabinetLogic::GetFile(std::stoul(id))->GetObject("Logs"));
        return std::to_string(logs->GetIterator()->GetNext()->GetID());
    });
    // Nothing kept yet for the first version.
    EXPECT_EQ(File(kUser, "RollBack", {{"ID", id}, {"BID", created}}), "code 14904");
    // Another name as well as other bytes, so the roll back can be seen to restore both: "one" and
    // a.txt.
    const Upload next{"b.txt", "two"};
    EXPECT_EQ(File(kUser, "Upload", {{"ID", id}}, {}, &next), "(null)");
    EXPECT_EQ(Stored(id), "two");
    EXPECT_EQ(File(kUser, "RollBack", {{"ID", id}, {"BID", created}}), "(null)");
    EXPECT_EQ(Stored(id), "one");
    EXPECT_EQ(Describe(id), "|a.txt|" + folder + "|0");
}

TEST_F(FileCommandFiles, DeletedFilesGoToTheTrashAndComeBack)
{
    const std::string folder = NewFolder("Shared", false);
    const std::string other = NewFolder("Other", false);
    const std::string one = AddFile(kUser, folder, {"1.txt", "1"});
    const std::string two = AddFile(kUser, folder, {"2.txt", "2"});
    const std::string three = AddFile(kUser, folder, {"3.txt", "3"});
    EXPECT_EQ(File(kUser, "Delete", {{"ID", one}, {"Log", "old"}}), "(null)");
    // A file in the trash still names the folder it was in, which Restore needs below.
    EXPECT_EQ(Describe(one), "|1.txt|" + folder + "|0|trash");
    // Only the integer values name files.
    EXPECT_EQ(File(kUser, "DeleteMulti", {{"ID", two}, {"ID", "x"}, {"ID", three}}), "(null)");
    EXPECT_EQ(Describe(two), "|2.txt|" + folder + "|0|trash");
    EXPECT_EQ(Describe(three), "|3.txt|" + folder + "|0|trash");
    // Twice is once too often.
    EXPECT_EQ(File(kUser, "Delete", {{"ID", one}}), "code 501");

    // A trash entry is restorable within the keeping time.
    EXPECT_EQ(Run(kUser, [&] {
                  // The trash entry hangs on the file as its "Log" peer. It is an object, so it
                  // has to be looked up in the same request that passes it on, which is why this
                  // step does not use File.
                  HObject* entry = HCabinetLogic::GetFile(std::stoul(one))->GetRelation("Log", RELATION_PEER, nullptr);
                  HArgs args;
                  args.Add(HValue().SetObject(entry));
                  const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("File")->Call("CanRestore", args);
                  return std::to_string(answer->GetInt());
              }),
              "1");
    // Back only into the folder it left.
    const auto before = StoreRows();
    // The folder in the form must be the one the file was deleted from; any other is refused and
    // the file stays in the trash.
    EXPECT_EQ(File(kUser, "Restore", {{"FID", other}, {"ID", one}}), "code 501");
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(File(kUser, "Restore", {{"FID", folder}, {"ID", one}}), "(null)");
    EXPECT_EQ(Describe(one), "|1.txt|" + folder + "|0");
}

TEST_F(FileCommandFiles, SmallHelpersAnswerAsTheirRowsSay)
{
    // Sizes are rounded up to whole kilobytes: 1 byte counts as 1, 1024 still as 1, and 1025 as 2.
    // A number given as text works as well.
    const struct {
        HValue bytes;
        const char* kilobytes;
    } sizes[] = {{IntegerValue(0), "0"}, {IntegerValue(1), "1"}, {IntegerValue(1024), "1"},
                 {IntegerValue(1025), "2"}, {TextValue("2048"), "2"}};
    for (const auto& row : sizes)
        EXPECT_EQ(File(kUser, "GetSizeKB", {}, {row.bytes}), row.kilobytes) << row.bytes.GetString();
    EXPECT_EQ(File(kUser, "GetSizeKB"), "(null)");

    EXPECT_EQ(File(kUser, "GetExportMaxFileSizeMB"), "200");
    EXPECT_EQ(Run(kUser, [] {
                  // The setting is changed in the same request that reads it.
                  dynamic_cast<HServer*>(GetServer())->GetSettings().exportMaxFileMB = 5;
                  return Call("File", "GetExportMaxFileSizeMB");
              }),
              "5");

    const std::string folder = NewFolder("Shared", false);
    const std::string id = AddFile(kUser, folder, {"notes.txt", "plain text"});
    // The bytes are text, but the name ends in .png; GetTextContent must go by the name and answer
    // null.
    const std::string image = AddFile(kUser, folder, {"photo.png", "not text"});
    EXPECT_EQ(File(kUser, "GetSharedFile", {}, {ParsedValue(id.c_str())}), "(object)");
    EXPECT_EQ(File(kUser, "GetSharedFile", {}, {IntegerValue(0)}), "(null)");
    // The arguments are the store's folder, the file's id, its name and its size. 10485761 is one
    // byte more than 10 MiB and is refused by the number alone, as the stored file has just 10
    // bytes. An id that is not a number and a missing fourth argument also give null.
    const struct {
        std::vector<HValue> arguments;
        const char* answer;
    } texts[] = {
        {{TextValue("Cabinet"), TextValue(id.c_str()), TextValue("notes.txt"), IntegerValue(10)}, "plain text"},
        {{TextValue("Cabinet"), TextValue(image.c_str()), TextValue("photo.png"), IntegerValue(8)}, "(null)"},
        {{TextValue("Cabinet"), TextValue(id.c_str()), TextValue("notes.txt"), IntegerValue(10485761)}, "(null)"},
        {{TextValue("Cabinet"), TextValue("../1"), TextValue("notes.txt"), IntegerValue(10)}, "(null)"},
        {{TextValue("Cabinet"), TextValue(id.c_str()), TextValue("notes.txt")}, "(null)"},
    };
    for (const auto& row : texts)
        EXPECT_EQ(File(kUser, "GetTextContent", {}, row.arguments), row.answer);

    // The user's read time, and the settings object.
    EXPECT_EQ(File(kUser, "UpdateAccessTime", {{"ID", id}}), "(null)");
    EXPECT_EQ(File(kUser, "PersonalConfig"), "(null)");
    EXPECT_EQ(File(kGuest, "PersonalConfig"), "code 10102");
    // Somebody else changed a file of a folder taro follows.
    Run(kUser, [&] {
        // Without this subscription the change made below would not be reported to taro.
        HCabinetLogic::SubscribeFolder(std::stoul(folder), true, false);
        return std::string();
    });
    // Asked before and after the administrator's change, so the "1" below can only come from that
    // change and not from the upload.
    EXPECT_EQ(File(kUser, "IsInformed", {}, {ParsedValue(id.c_str())}), "(null)");
    EXPECT_EQ(File(kAdmin, "ModifyFileSubject", {{"fFID", id}, {"Subject", "Changed"}}), id);
    EXPECT_EQ(File(kUser, "IsInformed", {}, {ParsedValue(id.c_str())}), "1");
    // Not an object: null.
    EXPECT_EQ(File(kUser, "CanRestore", {}, {ParsedValue(id.c_str())}), "(null)");
}

// The rows of this file's part of the method table.
TEST_F(FileCommandFiles, EveryMethodNameReachesItsHandler)
{
    // The number beside each name is how many arguments the method needs.
    ExpectEveryNameInAnyCase("File", {{"PersonalConfig", 0},
                                      {"Add", 0},
                                      {"Modify", 0},
                                      {"Lock", 0},
                                      {"Unlock", 0},
                                      {"Upload", 0},
                                      {"Delete", 0},
                                      {"DeleteMulti", 0},
                                      {"RollBack", 0},
                                      {"Restore", 0},
                                      {"GetSizeKB", 1},
                                      {"CanRestore", 1},
                                      {"IsInformed", 1},
                                      {"GetSharedFile", 1},
                                      {"DownloadZipFile", 0},
                                      {"GetExportMaxFileSizeMB", 0},
                                      {"GetTextContent", 4},
                                      {"UpdateAccessTime", 0},
                                      {"ModifyFileSubject", 0}});
    // A guest meets the login check; the spelling does not matter.
    for (const std::string& name : LetterCases("GetSizeKB"))
        EXPECT_EQ(File(kGuest, name.c_str(), {}, {IntegerValue(2048)}), "2") << name;
    // GetSizeKB above works without a login, since it only computes; Delete must refuse a guest in
    // every spelling.
    for (const std::string& name : LetterCases("Delete"))
        EXPECT_EQ(File(kGuest, name.c_str(), {{"ID", "1"}}), "code 10102") << name;
}

// Every method that reads or changes a file of a folder only the
// administrator may use: a guest and taro are refused with their codes and
// nothing changes; the administrator succeeds. The methods that change or
// remove a file also refuse the administrator's browser without the
// session's form key.
TEST_F(FileCommandFiles, OnlyUsersWithTheFoldersRightReachItsFiles)
{
    // The administrator alone holds a right here, so each refusal of taro comes from the folder's
    // rights and not from a missing login.
    const std::string folder = NewFolder("Private", true);
    const Upload upload{"secret.txt", "secret"};
    const Upload nextVersion{"next.txt", "next"};
    struct Row {
        const char* method;
        // True for methods that write: they must also refuse forged requests, and the
        // administrator's call must alter a store. The download only reads, so it skips both
        // checks.
        bool changes;
        // The request's form for a fresh file of the folder.
        std::function<Texts(const std::string& file)> form;
        // Made ready by the administrator first.
        std::function<void(const std::string& file)> prepare;
        const Upload* upload;
        std::vector<HValue> arguments;
    };
    const auto byID = [](const std::string& file) { return Texts{{"ID", file}}; };
    const auto none = [](const std::string&) {};
    // The order matters for the cabinet's settings, which last from row to row: Lock and Unlock
    // turn "UseLock" on, and Upload turns it off again, or its file would need a lock first.
    const std::vector<Row> rows = {
        {"Add", true, [&](const std::string&) { return Texts{{"FID", folder}, {"Subject", "new"}}; }, none, &upload, {}},
        {"Modify", true, [](const std::string& file) { return Texts{{"ID", file}, {"Subject", "x"}}; }, none, nullptr, {}},
        {"ModifyFileSubject", true, [](const std::string& file) { return Texts{{"fFID", file}, {"Subject", "y"}}; },
         none, nullptr, {}},
        {"Lock", true, byID, [&](const std::string&) { SetCabinet("UseLock", 1); }, nullptr, {}},
        {"Unlock", true, byID,
         [&](const std::string& file) {
             SetCabinet("UseLock", 1);
             // The lock is the administrator's, so his own Unlock succeeds later.
             File(kAdmin, "Lock", {{"ID", file}});
         },
         nullptr, {}},
        {"Upload", true, byID, [&](const std::string&) { SetCabinet("UseLock", 0); }, &upload, {}},
        {"Delete", true, byID, none, nullptr, {}},
        {"DeleteMulti", true, byID, none, nullptr, {}},
        {"Restore", true, [&](const std::string& file) { return Texts{{"FID", folder}, {"ID", file}}; },
         [&](const std::string& file) { File(kAdmin, "Delete", {{"ID", file}}); }, nullptr, {}},
        {"RollBack", true,
         [&](const std::string& file) {
             const std::string created = Run(kAdmin, [&] {
                 auto* logs = InterfaceOf<HCollection>(HCabinetLogic::GetFile(std::stoul(file))->GetObject("Logs"));
                 return std::to_string(logs->GetIterator()->GetNext()->GetID());
             });
             return Texts{{"ID", file}, {"BID", created}};
         },
         [&](const std::string& file) {
             SetCabinet("UseBack", 1);
             // The number of kept versions has to be set before the second version comes in, or
             // the first one is not kept and there is nothing to go back to.
             EXPECT_EQ(File(kAdmin, "Modify", {{"ID", file}, {"Backs", "2"}}), "(null)");
             EXPECT_EQ(File(kAdmin, "Upload", {{"ID", file}}, {}, &nextVersion), "(null)");
         },
         nullptr, {}},
        {"DownloadZipFile", false, byID, none, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        // Each row gets a file of its own, so a method that deletes or replaces one does not spoil
        // the next row.
        const std::string file = AddFile(kAdmin, folder, {std::string(row.method) + ".txt", "bytes"});
        ASSERT_GT(std::atoi(file.c_str()), 0) << file;
        row.prepare(file);
        const Texts form = row.form(file);
        // Taken after prepare and form, which make requests of their own and may write; only the
        // refused calls lie between this and the comparison.
        const auto before = StoreRows();
        // Code 10102 tells a guest to log in, 10103 tells a known user that he lacks the right.
        EXPECT_EQ(File(kGuest, row.method, form, row.arguments, row.upload), "code 10102");
        EXPECT_EQ(File(kUser, row.method, form, row.arguments, row.upload), "code 10103");
        if (row.changes) {
            EXPECT_EQ(File(kAdminWithoutForm, row.method, form, row.arguments, row.upload), "code 14011");
            // The same method and form, sent as each kind of forged request; all must end with the
            // code for a missing form key.
            for (const Request forgery : kForgeries)
                EXPECT_EQ(Forged(forgery, row.method, form, row.upload), 14011) << kRequestNames[forgery];
        }
        EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
        // The administrator's download really writes an archive to standard output, so it goes
        // through Zip, which catches it. The refused calls above end before any output.
        const std::string answer = row.changes ? File(kAdmin, row.method, form, row.arguments, row.upload)
                                               : "code " + Zip(kAdmin, form).code;
        if (!row.changes) {
            EXPECT_EQ(answer, "code 0");
        } else {
            // Looks for "code" at position 0 only, so "(null)" and a new id both pass as success.
            EXPECT_EQ(answer.rfind("code", 0), std::string::npos) << answer;
            EXPECT_NE(StoreRows(), before) << "the administrator's call changed nothing";
        }
    }
    // Reading: the file object, its text and its name are the readers'.
    const std::string file = AddFile(kAdmin, folder, {"read.txt", "text"});
    // IsInformed answers taro null instead of 10103, the same answer the administrator gets, so it
    // does not tell him more than that.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* guest;
        const char* user;
        const char* admin;
    } reads[] = {
        {"GetSharedFile", {ParsedValue(file.c_str())}, "code 10102", "code 10103", "(object)"},
        {"GetTextContent",
         {TextValue("Cabinet"), TextValue(file.c_str()), TextValue("read.txt"), IntegerValue(4)},
         "code 10102",
         "code 10103",
         "text"},
        {"IsInformed", {ParsedValue(file.c_str())}, "code 10102", "(null)", "(null)"},
    };
    const auto before = StoreRows();
    for (const auto& row : reads) {
        EXPECT_EQ(File(kGuest, row.method, {}, row.arguments), row.guest) << row.method;
        EXPECT_EQ(File(kUser, row.method, {}, row.arguments), row.user) << row.method;
        EXPECT_EQ(File(kAdmin, row.method, {}, row.arguments), row.admin) << row.method;
    }
    // Reading must leave the stores as they were, for the administrator too, who gets real
    // answers.
    EXPECT_EQ(StoreRows(), before);
}

// The suite's name is an alias of the same fixture class, so the download tests can be selected on
// their own.
TEST_F(FileCommandFilesZip, TheArchiveHoldsEveryFileUnderAUniquePlainName)
{
    const std::string folder = NewFolder("資料", false);
    // This list hides the fixture's counter of the same name; PutUpload still uses the counter.
    const std::vector<Upload> uploads = {{"report.txt", "first report\n"},
                                         {"report.txt", "second report\n"},
                                         {"..", "dots"},
                                         {"日本語.txt", "日本語の中身"},
                                         {"noise.bin", Noise(70000, 7)}};
    std::vector<std::string> ids;
    int n = 0;
    // The subjects s1 to s5 differ, as a second report.txt under the same subject would be refused
    // with code 14901.
    for (const Upload& upload : uploads)
        ids.push_back(AddFile(kUser, folder, upload, {{"Subject", "s" + std::to_string(++n)}}));
    // A stored name that names folders, as older data may hold.
    Run(kAdmin, [&] {
        // Set on the stored object directly, past the upload. The third file was sent as ".." with
        // the bytes "dots", so those bytes must come out under the last part of this name,
        // "passwd".
        HCabinetLogic::GetFile(std::stoul(ids[2]))->SetProperty("FileName", "../../etc/passwd");
        return std::string();
    });
    Texts form;
    for (const std::string& id : ids)
        form.push_back({"ID", id});
    // An id that no file has is passed over, and the archive is still made from the others.
    form.push_back({"ID", "999999"});
    const Download download = Zip(kUser, form);
    ASSERT_EQ(download.code, "0") << download.head;
    EXPECT_NE(download.head.find("Content-Type: application/x-zip-compressed;"), std::string::npos) << download.head;
    // The archive is named after the folder, its UTF-8 bytes percent-encoded: three bytes for each
    // of the two characters.
    EXPECT_NE(download.head.find("attachment; filename*=UTF-8''%E8%B3%87%E6%96%99.zip"), std::string::npos)
        << download.head;
    // Members stand in the order of the ids in the form. The second report.txt gets " (2)" before
    // its extension, and "test None" means that every checksum is right.
    EXPECT_EQ(Members(download.body), "report.txt " + Sha256(uploads[0].bytes) + "\n" +
                                          "report (2).txt " + Sha256(uploads[1].bytes) + "\n" + "passwd " +
                                          Sha256(uploads[2].bytes) + "\n" + "日本語.txt " +
                                          Sha256(uploads[3].bytes) + "\n" + "noise.bin " +
                                          Sha256(uploads[4].bytes) + "\n" + "test None\n");

    // No "ID": nothing is sent, the page goes on.
    const Download nothing = Zip(kUser, {});
    EXPECT_EQ(nothing.code, "0");
    EXPECT_EQ(nothing.body, "");
}

TEST_F(FileCommandFilesZip, FilesReachingTheLimitAreRefusedBeforeAnythingIsSent)
{
    const std::string folder = NewFolder("Shared", false);
    // Each file has 524288 bytes, so the two together are exactly the 1 MiB set as the limit
    // below. Reaching it is already too much, while one file alone passes.
    const std::string one = AddFile(kUser, folder, {"one.bin", Noise(1048576 / 2, 1)});
    const std::string two = AddFile(kUser, folder, {"two.bin", Noise(1048576 / 2, 2)});
    // Exactly the limit: refused, and nothing is written.
    const Download refused = Zip(kUser, {{"ID", one}, {"ID", two}}, RLIM_INFINITY, 1);
    EXPECT_EQ(refused.code, "14924");
    EXPECT_EQ(refused.head + refused.body, "");
    const Download below = Zip(kUser, {{"ID", one}}, RLIM_INFINITY, 1);
    EXPECT_EQ(below.code, "0");
    // A zip archive begins with "PK", so this shows that a real archive was sent.
    EXPECT_EQ(below.body.rfind("PK", 0), 0u);
}

// The archive cannot be written whole (here: the file size limit of the
// process stops it): the request ends with an error and sends nothing, no
// header and no partial archive.
TEST_F(FileCommandFilesZip, AFailedArchiveIsAnErrorAndNoDownload)
{
    const std::string folder = NewFolder("Shared", false);
    // Each file is smaller than the 400000 bytes allowed below, but the two, which do not
    // compress, need about 600000. The limit is therefore hit while the archive is being written,
    // not while a file is read.
    const std::string one = AddFile(kUser, folder, {"one.bin", Noise(300000, 3)});
    const std::string two = AddFile(kUser, folder, {"two.bin", Noise(300000, 4)});
    const Download download = Zip(kUser, {{"ID", one}, {"ID", two}}, 400000);
    EXPECT_EQ(download.code, "101");
    // The headers must wait until the archive is complete; sent earlier, they would show up here
    // in spite of the error.
    EXPECT_EQ(download.head, "");
    EXPECT_EQ(download.body, "");
    // No temporary archive is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/tmp"))
        EXPECT_EQ(entry.path().filename().string().rfind("cabinet-zip", 0), std::string::npos) << entry.path();
}

} // namespace
