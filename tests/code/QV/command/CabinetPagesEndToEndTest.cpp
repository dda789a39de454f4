// The cabinet's default pages behind a real lighttpd with stored users: taro
// makes two folders on CabinetFolders, uploads files on CabinetFolder, gives
// one a new version, downloads it singly and both as a zip (read back by
// Python's zipfile), moves one to the other folder, puts one in the trash
// and restores it; a folder is renamed, followed, left and deleted. Each
// step is checked by the cabinet store and the stored files afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

// Starts each test from an empty cabinet and checks what the pages did against the store itself,
// not just against their answers. A test sends a list of steps through Browse, takes the new ids
// out of the answered pages with Done, and puts them into later requests and into the readers. The
// readers all go through Cabinet, which opens the store in a child process and brings the answer
// back as text in a file. Ids stay text until a reader converts them with std::stoul, which throws
// on an empty string, so tests must assert that an id was found before using it.
class CabinetPages : public LoginThroughLighttpd {
protected:
    // Stored files and store are both reset, because files are kept on disk under their ids and
    // leftovers from an earlier test could be taken for new ones.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::remove_all(Home() + "/tx5/file/Cabinet");
        // The && chain stops at the first step that fails, and the child's false then ends the
        // set-up here. The new store holds only a plain "Cabinet" object; the folders, files and
        // logs read later come from the requests.
        ASSERT_TRUE(RunInChildProcess([&] {
            const std::string path = Home() + "/tx5/data/cabinet.odbx";
            std::filesystem::remove(path);
            HSQLiteDatabase store;
            return store.Create(path.c_str(), 3, nullptr) && store.SetObject("Cabinet", store.CreateObject("Object")) == 1 &&
                   store.Commit(1) && store.Close(nullptr);
        }));
    }

    // What read answers of the cabinet's root, read in a child from the store.
    std::string Cabinet(const std::function<std::string(HTarget*)>& read)
    {
        // The answer travels through a file because what the child writes to its own memory
        // doesn't reach the test. For the same reason, read must return its result and not store
        // it in captured variables.
        const std::string out = Home() + "/tx5/tmp/cabinet-read";
        // Without this, a child that fails before writing would leave the previous read's answer
        // to be compared as if it were new.
        std::filesystem::remove(out);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and can't be
        // used in a function returning a string.
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open((Home() + "/tx5/data/cabinet.odbx").c_str(), 1, &error, 10, nullptr))
                return false;
            auto* root = InterfaceOf<HTarget>(store.GetObject("Cabinet"));
            // The temporary stream is flushed and closed at the end of this statement. A missing
            // root gives "(no root)", which matches no expected text and so shows up in the
            // failure message.
            std::ofstream(out) << (root ? read(root) : "(no root)");
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    // Gives an empty vector for a null list or one that is no collection, and skips null members,
    // so callers can loop without checks. The pointers are used only inside a read callback, while
    // the store is still open.
    static std::vector<HObject*> Members(HObject* list)
    {
        std::vector<HObject*> members;
        auto* collection = InterfaceOf<HCollection>(list);
        for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* member = it->GetNext())
                members.push_back(member);
        }
        return members;
    }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        // A std::string must not be built from a null pointer, so a property without text reads as
        // empty.
        return text ? text : "";
    }
    // The files of a folder: "id subject size;" by id.
    std::string FolderFiles(const std::string& folderID)
    {
        return Cabinet([&](HTarget* root) {
            HObject* folder = InterfaceOf<HCollection>(root->GetObject("Folders"))->GetByID(std::stoul(folderID));
            // The map sorts by id, so the text doesn't depend on the order in which the relation
            // yields its files. With ids 5 and 6 the result could be "5 Plan 12;6 Notes 23;".
            std::map<uint32_t, std::string> files;
            for (HObject* file : Members(InterfaceOf<HTarget>(folder)->GetRelation("Files", RELATION_LIST, nullptr)))
                files[file->GetID()] = Text(file, "Subject") + " " + Text(file, "Size");
            std::string text;
            for (const auto& [id, line] : files)
                text += std::to_string(id) + " " + line + ";";
            return text;
        });
    }
    // The ids in the trash.
    std::string Trash()
    {
        return Cabinet([](HTarget* root) {
            std::string text;
            for (HObject* file : Members(root->GetRelation("Trush", RELATION_LIST, nullptr)))
                text += std::to_string(file->GetID()) + ";";
            return text;
        });
    }
    static std::string StoredBytes(const std::string& fileID) { return FileBytes(Home() + "/tx5/file/Cabinet/" + fileID); }
    // Returns the first capture group, so the pattern needs one; no match gives an empty string.
    static std::string Match(const std::string& text, const std::string& pattern)
    {
        std::smatch found;
        return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
    }
    // Reads the value a page reports for a finished action: <p id="done">[AddFolder] [7]</p> with
    // what "AddFolder" gives "7". An absent paragraph and an empty value both give "". The name
    // goes into the regular expression unescaped, so it must hold no special characters.
    static std::string Done(const BrowserAnswer& answer, const std::string& what)
    {
        return Match(answer.body, "<p id=\"done\">\\[" + what + "\\] \\[([^\\]]*)\\]</p>");
    }
    // Takes the step by value and returns the changed copy, with the upload under the form field
    // "File".
    static Step WithFile(Step step, const std::string& fileName, const std::string& bytes)
    {
        step.files["File"] = {fileName, bytes};
        return step;
    }
    static Step Folder(const std::string& body) { return Posted("page=CabinetFolder&" + body, "?page=CabinetFolder"); }
};

TEST_F(CabinetPages, FilesAreUploadedVersionedDownloadedMovedTrashedAndRestored)
{
    // Each Browse list below begins with this step, so answer 0 is the login and the actions count
    // from 1.
    const Step login = Login("taro", "secret1", "&page=QVIndex");
    const auto made = Browse({login,
                              Posted("page=CabinetFolders&Do=AddFolder&Name=Docs&Memo=plans", "?page=CabinetFolders"),
                              Posted("page=CabinetFolders&Do=AddFolder&Name=Archive", "?page=CabinetFolders"),
                              Get("CabinetFolders")});
    // The size is asserted before the answers are indexed; a shorter vector would otherwise be
    // read past its end.
    ASSERT_EQ(made.size(), 4u);
    const std::string docs = Done(made[1], "AddFolder");
    const std::string archive = Done(made[2], "AddFolder");
    ASSERT_FALSE(docs.empty()) << made[1].body;
    ASSERT_FALSE(archive.empty()) << made[2].body;
    EXPECT_TRUE(Shows(made[3], "[" + docs + "] Docs</a> plans")) << made[3].body;
    EXPECT_EQ(Cabinet([&](HTarget* root) {
                  HObject* folder = InterfaceOf<HCollection>(root->GetObject("Folders"))->GetByID(std::stoul(docs));
                  return Text(folder, "Name") + "/" + Text(folder, "Memo");
              }),
              "Docs/plans");

    // Two files into Docs; the first gets a second version.
    const std::string first = "version one\n";
    const std::string second = "version two, a little longer\n";
    // The length is given explicitly because the constructor would otherwise stop at the zero byte
    // and keep 5 of the 23 bytes. The upload thus shows whether binary content survives whole.
    const std::string notes = std::string("notes\0with a zero byte\n", 23);
    const auto added = Browse({login,
                               WithFile(Folder("Do=Add&FID=" + docs + "&Subject=Plan&Backs=3"), "plan.txt", first),
                               WithFile(Folder("Do=Add&FID=" + docs + "&Subject=Notes"), "notes.bin", notes)});
    ASSERT_EQ(added.size(), 3u);
    const std::string plan = Done(added[1], "Add");
    const std::string note = Done(added[2], "Add");
    ASSERT_FALSE(plan.empty()) << added[1].body;
    ASSERT_FALSE(note.empty()) << added[2].body;
    // The sizes are byte counts: "version one" with its line feed is 12, the notes with their zero
    // byte 23.
    EXPECT_EQ(FolderFiles(docs), plan + " Plan 12;" + note + " Notes 23;");
    EXPECT_EQ(StoredBytes(plan), first);
    EXPECT_EQ(StoredBytes(note), notes);

    // The ID names an existing file, so the upload must replace its content under the same id:
    // Plan's size goes from 12 to 29 and the folder still lists two files. The download runs in
    // the same list, after the upload.
    const auto versioned =
        Browse({login, WithFile(Folder("Do=Upload&FID=" + docs + "&ID=" + plan + "&Log=second+draft"), "plan.txt", second),
                Get("CabinetDownload&ID=" + plan + "&ct=1")});
    ASSERT_EQ(versioned.size(), 3u);
    EXPECT_EQ(versioned[1].error, "") << versioned[1].body;
    EXPECT_EQ(FolderFiles(docs), plan + " Plan " + std::to_string(second.size()) + ";" + note + " Notes 23;");
    EXPECT_EQ(StoredBytes(plan), second);
    // The file's log must hold one entry for the first upload and one for the new version, in that
    // order.
    EXPECT_EQ(Cabinet([&](HTarget* root) {
                  HObject* file = InterfaceOf<HCollection>(root->GetObject("Files"))->GetByID(std::stoul(plan));
                  std::string commands;
                  for (HObject* entry : Members(file->GetObject("Logs")))
                      commands += Text(entry, "Command") + ";";
                  return commands;
              }),
              "Create;Update;");
    // Singly: the current version under its file name.
    EXPECT_EQ(versioned[2].body, second);
    EXPECT_EQ(versioned[2].filename, "plan.txt");

    // Both as a zip, read back by Python's zipfile.
    Step zip = Posted("page=CabinetZip&ID=" + plan + "&ID=" + note, "?page=CabinetFolder&FID=" + docs);
    zip.save = Home() + "/tx5/tmp/cabinet.zip";
    const auto zipped = Browse({login, zip});
    ASSERT_EQ(zipped.size(), 2u);
    EXPECT_EQ(zipped[1].filename, "Docs.zip") << zipped[1].body;
    HBasicString<> secondDigest, notesDigest;
    // The digests are computed from the test's own strings, so the members' contents are compared
    // without passing binary data through the script's text output.
    Sha256HexString(secondDigest, second.data(), static_cast<int>(second.size()), false);
    Sha256HexString(notesDigest, notes.data(), static_cast<int>(notes.size()), false);
    EXPECT_EQ(RunPythonReference("zip_members.py", zip.save),
              "plan.txt " + std::to_string(second.size()) + " " + secondDigest.GetText() + "\nnotes.bin 23 " +
                  notesDigest.GetText() + "\ntest None\n");

    // Notes moves to Archive; Plan goes to the trash and comes back.
    const auto moved = Browse({login, Folder("Do=Modify&FID=" + docs + "&ID=" + note + "&Subject=Notes&PID=" + archive)});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].error, "") << moved[1].body;
    EXPECT_EQ(FolderFiles(docs), plan + " Plan " + std::to_string(second.size()) + ";");
    EXPECT_EQ(FolderFiles(archive), note + " Notes 23;");

    // A link cannot put a file into the trash.
    const auto linked = Browse({login, Get("CabinetFolder&Do=Delete&FID=" + docs + "&ID=" + plan)});
    ASSERT_EQ(linked.size(), 2u);
    // The refusal counts whether code 14011 arrives as the answer's error or in the page's text.
    // The empty trash then shows that the request changed nothing.
    EXPECT_TRUE(linked[1].error == "14011" || Shows(linked[1], "14011")) << linked[1].body;
    EXPECT_EQ(Trash(), "");

    const auto trashed = Browse({login, Folder("Do=Delete&FID=" + docs + "&ID=" + plan + "&Log=old")});
    ASSERT_EQ(trashed.size(), 2u);
    EXPECT_EQ(trashed[1].error, "") << trashed[1].body;
    EXPECT_EQ(FolderFiles(docs), "");
    EXPECT_EQ(Trash(), plan + ";");
    // Trashing takes the file out of its folder's list but must leave the stored bytes, which the
    // restore below relies on.
    EXPECT_EQ(StoredBytes(plan), second);

    const auto restored = Browse({login, Folder("Do=Restore&FID=" + docs + "&ID=" + plan),
                                 Get("CabinetFolder&FID=" + docs)});
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[1].error, "") << restored[1].body;
    EXPECT_EQ(FolderFiles(docs), plan + " Plan " + std::to_string(second.size()) + ";");
    EXPECT_EQ(Trash(), "");
    // The folder's page links the restored file's download.
    EXPECT_TRUE(Shows(restored[2], "page=CabinetDownload&amp;ID=" + plan + "&amp;ct=1")) << restored[2].body;
    const auto again = Browse({login, Get("CabinetDownload&ID=" + plan + "&ct=1")});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].body, second);
}

TEST_F(CabinetPages, FoldersAreChangedSubscribedAndDeletedOnTheFoldersPage)
{
    const Step login = Login("taro", "secret1", "&page=QVIndex");
    const auto made = Browse({login, Posted("page=CabinetFolders&Do=AddFolder&Name=Team", "?page=CabinetFolders")});
    ASSERT_EQ(made.size(), 2u);
    const std::string team = Done(made[1], "AddFolder");
    ASSERT_FALSE(team.empty()) << made[1].body;
    // Reads one property of the folder afresh from the store at each call. "(gone)" tells a
    // deleted folder from one whose property is empty.
    const auto folder = [&](const char* name) {
        return Cabinet([&](HTarget* root) {
            HObject* found = InterfaceOf<HCollection>(root->GetObject("Folders"))->GetByID(std::stoul(team));
            if (!found)
                return std::string("(gone)");
            // Subscribes is a vector of numbers and not a text property, so its values are joined
            // as "id;". A folder without the vector gives an empty string.
            if (std::string(name) != "Subscribes")
                return Text(found, name);
            std::string ids;
            auto* values = InterfaceOf<HVector>(found->GetObject("Subscribes"));
            for (int32_t i = 0, n = values ? values->GetCount() : 0; i < n; ++i)
                ids += std::to_string(values->GetAt(i)->GetDWord()) + ";";
            return ids;
        });
    };
    // The plus sign is a space in form encoding, so "Team+2" must be stored as "Team 2".
    const auto changed = Browse({login,
                                 Posted("page=CabinetFolders&Do=ModifyFolder&FID=" + team + "&Name=Team+2&Memo=shared&PID=",
                                        "?page=CabinetFolders"),
                                 Posted("page=CabinetFolders&Do=Subscribe&FID=" + team + "&Sub=1", "?page=CabinetFolders")});
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(folder("Name"), "Team 2");
    EXPECT_EQ(folder("Memo"), "shared");
    // The form sends only Sub=1 and no user id, so the one id stored must come from the login.
    EXPECT_EQ(folder("Subscribes"), m_ids["taro"] + ";");

    // A link cannot delete it; the form can.
    const auto linked = Browse({login, Get("CabinetFolders&Do=DeleteFolder&FID=" + team)});
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_TRUE(linked[1].error == "14011" || Shows(linked[1], "14011")) << linked[1].body;
    // The name is still readable, so the refused link left the folder in the store.
    EXPECT_EQ(folder("Name"), "Team 2");
    const auto deleted = Browse({login, Posted("page=CabinetFolders&Do=Unsubscribe&FID=" + team, "?page=CabinetFolders"),
                                 Posted("page=CabinetFolders&Do=DeleteFolder&FID=" + team, "?page=CabinetFolders"),
                                 Get("CabinetFolders")});
    ASSERT_EQ(deleted.size(), 4u);
    EXPECT_EQ(deleted[2].error, "") << deleted[2].body;
    // Deletion is checked twice: the store no longer finds the id, and the folders page, fetched
    // after the deletion in the same list, no longer shows the name.
    EXPECT_EQ(folder("Name"), "(gone)");
    EXPECT_FALSE(Shows(deleted[3], "Team 2")) << deleted[3].body;
}

}  // namespace
}  // namespace browser_tests
