// The system start menu and library mode through whole requests: who may
// change them (every refusal leaves the store and the module switches as
// they were), the URL and icon checks, an uploaded icon that reaches the
// file area only after the commit and leaves it with its entry, and the
// modules that library mode switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/DataSystemFixture.h"
#include "QV/system/settings/HSystemLogic.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HUploadedFile.h"

namespace {

namespace fs = std::filesystem;

// The eight bytes of the PNG signature followed by plain text. It is no real image, but enough for
// a check that looks at the signature.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "icon bytes";

// An upload whose temporary file lies in the scratch folder.
class FileUpload : public HUploadedFile {
public:
    // Writes the file at once. The body has to use m_path, because the parameter has already been
    // moved from.
    FileUpload(fs::path path, std::string name, const std::string& bytes) : m_path(std::move(path)), m_name(std::move(name))
    {
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    const char* GetPartName() const override { return "Image"; }
    const char* GetFileName() const override { return m_name.c_str(); }
    // Asks the disk, and file_size throws once the file has been moved away, so this is for use
    // before MoveTo.
    int32_t GetSize() const override { return static_cast<int32_t>(fs::file_size(m_path)); }
    std::string ReadFirstBytes(size_t count) const override
    {
        std::ifstream in(m_path, std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        // Cuts the buffer to what was really read, as a file may be shorter than the count asked
        // for.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }
    // Empty after the move, so nobody goes on using a path where the file no longer lies.
    const char* GetTemporaryPath() const override { return m_moved ? "" : m_path.c_str(); }
    // Answers 1 for a move and 0 for a failure. The error_code form of rename does not throw, and
    // after a failure the temporary path stays valid. The target's folder must already exist.
    int MoveTo(const char* target) override
    {
        std::error_code error;
        fs::rename(m_path, target, error);
        m_moved = !error;
        return m_moved ? 1 : 0;
    }

private:
    fs::path m_path;
    std::string m_name;
    bool m_moved = false;
};

// The administrator appears twice, so that a missing form can be tested apart from missing rights.
enum class Actor { kGuest, kUser, kAdminWithoutForm, kAdmin };

// Puts a value into comparable text. An empty value is "-", so it differs from a stored "", and a
// time is just "time", because its number changes from run to run.
std::string ValueText(const HValue* value)
{
    switch (value->GetTag()) {
    case HValue::kEmpty:
        return "-";
    case HValue::kInteger:
        return std::to_string(value->GetInt());
    case HValue::kTimeStamp:
        return "time";
    default:
        return value->GetString() ? value->GetString() : "?";
    }
}

// The tests look at three places after each request: the entries in the store, the switch files
// under tx5/module, and the icons under tx5/file/Quaden.
class StartMenu : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"taro"});
        // The tests put switch files here themselves, and an ofstream would not create the folder.
        fs::create_directories(scratch / "tx5/module");
        // A custom database of id 4 for the database entries.
        ASSERT_EQ(RunRequest(HServer::kPost, {}, [](TestRootSystem& system) {
                      // Turns a failed creation into a request code other than 0, which ends the
                      // test before any case relies on database 4.
                      if (!system.CreateDatabaseStoreFile(4))
                          HTHROW(HServerException, 1);
                  }),
                  0);
    }

    int Run(const std::function<void()>& body, Actor actor = Actor::kAdmin)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.admin = actor == Actor::kAdmin || actor == Actor::kAdminWithoutForm;
            // Guest and user do post a form, so their refusals can only come from who they are.
            system.formPost = actor != Actor::kAdminWithoutForm;
            if (actor != Actor::kGuest)
                system.LogIn(userIDs["taro"]);
            body();
        });
    }
    // A request that notes the id an addition answers.
    uint32_t Add(const std::function<uint32_t()>& add)
    {
        // Without this the id of an earlier addition would be read again.
        std::remove((scratch / "notes").c_str());
        EXPECT_EQ(Run([&] { Note(std::to_string(add())); }), 0);
        const std::string id = Notes();
        return id.empty() ? 0 : static_cast<uint32_t>(std::stoul(id));
    }

    // Every entry of "StartMenus" with its properties, and "Config"'s own
    // settings.
    std::string Stored()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* config = store.GetObject("Config");
            // The first line holds Config's own two settings and the lines after it one entry
            // each. An empty menu without settings therefore reads "mtime=- library=-" and a line
            // end.
            std::string text = "mtime=" + ValueText(config->GetProperty("ToolMenuMTime")) +
                               " library=" + ValueText(config->GetProperty("LibraryMode")) + "\n";
            auto* entries = InterfaceOf<HCollection>(config->GetObject("StartMenus"));
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += std::to_string(entry->GetID());
                // The expected texts of the tests repeat this order of names, so a new property
                // here changes them all.
                for (const char* name : {"Type", "Module", "DID", "Name", "URL", "ImageType", "ImageURL", "ImageFile",
                                         "ImageFileVersion", "Ver"})
                    text += std::string(" ") + name + "=" + ValueText(entry->GetProperty(name));
                text += "\n";
            }
            return text;
        });
    }
    // Lists the switch files found, in the fixed order of the names below and not in that of the
    // folder. A file with another name goes unnoticed.
    std::string Modules()
    {
        std::string text;
        for (const char* name : {"Basic", "Project", "WorkFlow", "Report", "Smart", "Library", "Schedule", "Where",
                                 "MyFolder", "Mail", "TimeCard", "ToDo", "Bulletin", "File", "Address", "UserList",
                                 "Link"})
            text += fs::exists(Root() / "tx5/module" / name) ? std::string(name) + " " : "";
        return text;
    }
    fs::path Root() const { return scratch.Path(); }
    // The icon's file is named by the entry's id alone, without the uploaded name or its ending.
    fs::path Icon(uint32_t id) const { return Root() / "tx5/file/Quaden" / std::to_string(id); }
    // A missing file gives an empty text, since the stream then has nothing to read.
    std::string IconBytes(uint32_t id) const
    {
        std::ifstream in(Icon(id), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the upload before it and writes the same temporary file again, with the moved flag
    // reset. A reference from an earlier call must not be used any more.
    FileUpload& Upload(const std::string& name, const std::string& bytes)
    {
        upload.emplace(scratch / "upload.tmp", name, bytes);
        return *upload;
    }

    std::optional<FileUpload> upload;
};

} // namespace

TEST_F(StartMenu, EveryChangeIsTheAdministratorsFromAPostedForm)
{
    // Two real entries, so that the changes below have something to modify and delete instead of
    // answering 501.
    const uint32_t urlEntry = Add([] { return HSystemLogic::AddStartMenuURL("Home", "https://a.example/", "URL", "https://a.example/i.png", nullptr); });
    const uint32_t moduleEntry = Add([] { return HSystemLogic::AddStartMenuModuleToSystem("Mail", "Mail"); });
    // With these files present, library mode would have something to remove if its refusal came
    // too late.
    for (const char* name : {"Schedule", "Mail"})
        std::ofstream(Root() / "tx5/module" / name) << "";
    // The last loop runs this list in order on one store, so the order matters: the URL entry is
    // modified before it is deleted, the module entry is still there when it is modified, and
    // emptying the menu comes after both.
    const std::function<void()> changes[] = {
        [] { HSystemLogic::AddStartMenuDatabase("DB", 4); },
        [] { HSystemLogic::AddStartMenuURL("x", "http://x/", "", "", nullptr); },
        [] { HSystemLogic::AddStartMenuModuleToSystem("x", "DBIndex"); },
        [=] { HSystemLogic::ModifyStartMenuDatabase(moduleEntry, "x", 4); },
        [=] { HSystemLogic::ModifyStartMenuModule(moduleEntry, "x", "ToDo"); },
        [=] { HSystemLogic::ModifyStartMenuURL(urlEntry, "x", "http://x/", "", "", nullptr, true); },
        [=] { HSystemLogic::DeleteStartMenu(urlEntry); },
        [] { HSystemLogic::InitStartMenu(); },
        [] { HSystemLogic::UpdateToolMenuTimestamp(); },
        [] { HSystemLogic::SetLibraryMode(true); },
    };
    const std::string before = Stored();
    const std::string modules = Modules();
    const struct {
        Actor actor;
        int code;
    } refusals[] = {{Actor::kGuest, 10102}, {Actor::kUser, 10104}, {Actor::kAdminWithoutForm, 14011}};
    // Store and switch files are both compared after each refusal, as a change could touch one
    // without the other.
    for (const auto& refusal : refusals) {
        for (size_t i = 0; i < std::size(changes); ++i) {
            EXPECT_EQ(Run(changes[i], refusal.actor), refusal.code) << "change " << i;
            EXPECT_EQ(Stored(), before) << "change " << i;
            EXPECT_EQ(Modules(), modules) << "change " << i;
        }
    }
    // Every change passes for the administrator with a form, so none of the refusals above was
    // caused by its arguments.
    for (size_t i = 0; i < std::size(changes); ++i)
        EXPECT_EQ(Run(changes[i]), 0) << "change " << i;
}

TEST_F(StartMenu, URLEntriesAreCheckedWholeBeforeAnythingIsStored)
{
    // Blanks before the scheme and its case do not get an address past the check. An image type
    // that needs an address or a file is refused without one. An uploaded icon needs both the PNG
    // signature and a fitting name: wrong bytes in icon.png fail, and so do right bytes in
    // icon.txt.
    const struct {
        const char* url;
        const char* imageType;
        const char* imageURL;
        const char* uploadName;
        std::string uploadBytes;
        int code;
    } cases[] = {
        {"javascript:alert(1)", "", "", nullptr, "", 14005},
        {" \tJaVaScRiPt:alert(1)", "", "", nullptr, "", 14005},
        {"data:text/html,x", "", "", nullptr, "", 14005},
        {"https://a.example/", "url", "", nullptr, "", 10204},
        {"https://a.example/", "File", "", nullptr, "", 10204},
        {"https://a.example/", "File", "", "icon.png", "GIF is not a PNG", 14002},
        {"https://a.example/", "File", "", "icon.txt", kPng, 14002},
        {"https://a.example/", "URL", "i.png", nullptr, "", 0},
    };
    for (const auto& c : cases) {
        // The comparison covers the whole menu, so a half-made entry left by a refusal would show
        // up as well.
        const std::string before = Stored();
        HUploadedFile* file = c.uploadName ? &Upload(c.uploadName, c.uploadBytes) : nullptr;
        EXPECT_EQ(Run([&] { HSystemLogic::AddStartMenuURL("n", c.url, c.imageType, c.imageURL, file); }), c.code) << c.url;
        if (c.code != 0) {
            EXPECT_EQ(Stored(), before) << c.url;
        }
    }
    // The blanks and the line end around the address are removed, while the capitals of the scheme
    // are kept.
    const uint32_t id = Add([] { return HSystemLogic::AddStartMenuURL("Mail", "  MAILTO:x@a.example \n", "", "", nullptr); });
    // Without an image the type and address are stored as "", but the file name and its version
    // are not set at all and read "-".
    EXPECT_NE(Stored().find(std::to_string(id) + " Type=- Module=- DID=- Name=Mail URL=MAILTO:x@a.example ImageType= "
                                                 "ImageURL= ImageFile=- ImageFileVersion=- Ver=6001"),
              std::string::npos)
        << Stored();
}

TEST_F(StartMenu, AnIconReachesTheFileAreaOnlyAfterTheCommitAndLeavesWithItsEntry)
{
    Upload("icon.png", kPng);
    // The addition itself succeeds, and the error thrown after it makes the request fail as a
    // whole.
    EXPECT_EQ(Run([&] {
                  HSystemLogic::AddStartMenuURL("Home", "https://a.example/", "File", "", &*upload);
                  HTHROW(HServerException, 999);
              }),
              999);
    EXPECT_FALSE(fs::exists(scratch / "tx5/file/Quaden")) << "a failed request writes no icon";

    // The same upload serves again. That works only because the failed request left its temporary
    // file in place.
    const uint32_t id = Add([&] { return HSystemLogic::AddStartMenuURL("Home", "https://a.example/", "File", "", &*upload); });
    EXPECT_EQ(IconBytes(id), kPng);
    EXPECT_NE(Stored().find("ImageType=File ImageURL= ImageFile=icon.png ImageFileVersion=time"), std::string::npos);

    // Type "File" without a new upload keeps the icon; asking to drop it
    // while still naming a file is refused.
    EXPECT_EQ(Run([&] { HSystemLogic::ModifyStartMenuURL(id, "Home", "https://b.example/", "File", "", nullptr, false); }), 0);
    EXPECT_EQ(IconBytes(id), kPng);
    // A null upload together with the drop flag would leave type "File" without a file.
    EXPECT_EQ(Run([&] { HSystemLogic::ModifyStartMenuURL(id, "Home", "https://c.example/", "File", "", nullptr, true); }), 10204);
    // The address is still that of the change before, so nothing of the refused one was stored.
    EXPECT_NE(Stored().find("URL=https://b.example/"), std::string::npos);

    // Dropping the icon removes the file after the commit and the entry's
    // thumbnails at once.
    fs::create_directories(Root() / "tx5/thumbnail/Quaden" / std::to_string(id) / "32x32");
    // The thumbnail folder was made by hand above, so its absence below shows that this change
    // removed it.
    EXPECT_EQ(Run([&] { HSystemLogic::ModifyStartMenuURL(id, "Home", "https://b.example/", "URL", "i.png", nullptr, true); }), 0);
    EXPECT_FALSE(fs::exists(Icon(id)));
    EXPECT_FALSE(fs::exists(Root() / "tx5/thumbnail/Quaden" / std::to_string(id)));
    // The file name and its version are cleared together with the file, not left pointing at
    // nothing.
    EXPECT_NE(Stored().find("ImageType=URL ImageURL=i.png ImageFile=- ImageFileVersion=-"), std::string::npos);

    // A deleted entry and the emptied menu take their icons along.
    Upload("a.png", kPng);
    const uint32_t first = Add([&] { return HSystemLogic::AddStartMenuURL("A", "/a", "File", "", &*upload); });
    // The first upload has been moved into the file area by now, so the second icon needs one of
    // its own.
    Upload("b.png", kPng);
    const uint32_t second = Add([&] { return HSystemLogic::AddStartMenuURL("B", "/b", "File", "", &*upload); });
    // Without both icons in place the checks for missing files below would pass for the wrong
    // reason.
    ASSERT_TRUE(fs::exists(Icon(first)) && fs::exists(Icon(second)));
    EXPECT_EQ(Run([&] { HSystemLogic::DeleteStartMenu(first); }), 0);
    EXPECT_FALSE(fs::exists(Icon(first)));
    // Deleting one entry must leave the icon of the other alone.
    EXPECT_TRUE(fs::exists(Icon(second)));
    EXPECT_EQ(Run([] { HSystemLogic::InitStartMenu(); }), 0);
    EXPECT_FALSE(fs::exists(Icon(second)));
    EXPECT_EQ(Stored(), "mtime=- library=-\n");
}

TEST_F(StartMenu, DatabaseAndModuleEntries)
{
    // An id of 0 is a bad value and gives 10204, while 9 is a possible id with no database behind
    // it and gives 501.
    EXPECT_EQ(Run([] { HSystemLogic::AddStartMenuDatabase("DB", 0); }), 10204);
    EXPECT_EQ(Run([] { HSystemLogic::AddStartMenuDatabase("DB", 9); }), 501);
    const uint32_t db = Add([] { return HSystemLogic::AddStartMenuDatabase("", 4); });
    const uint32_t module = Add([] { return HSystemLogic::AddStartMenuModuleToSystem("Mail", "Mail"); });
    const uint32_t url = Add([] { return HSystemLogic::AddStartMenuURL("Home", "/home", "", "", nullptr); });
    // The bytes FF FE are not UTF-8, so the name is refused.
    EXPECT_EQ(Run([] { HSystemLogic::AddStartMenuModuleToSystem("\xff\xfe", "Mail"); }), 10204);

    const std::string before = Stored();
    // A URL entry cannot be turned into a module or a database entry, even with good values. The
    // other way round is allowed, as the changes further down show.
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuModule(url, "x", "ToDo"); }), 501) << "a URL entry";
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuDatabase(url, "x", 4); }), 501) << "a URL entry";
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuDatabase(module, "x", 9); }), 501) << "an unknown database";
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuDatabase(module, "x", 0); }), 10204);
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuModule(77777, "x", "ToDo"); }), 501) << "no such entry";
    EXPECT_EQ(Run([=] { HSystemLogic::DeleteStartMenu(77777); }), 501);
    EXPECT_EQ(Stored(), before);

    // The module entry becomes a database entry and then a URL entry. The first change clears Type
    // and Module, and the second leaves DID at 4, which is why the expected line has both DID=4
    // and a URL.
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuDatabase(module, "", 4); }), 0);
    // A database entry turned into a module entry gets Type and Module and loses its DID.
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuModule(db, "Index", "DBIndex"); }), 0);
    EXPECT_EQ(Run([=] { HSystemLogic::ModifyStartMenuURL(module, "Site", "http://s.example", "", "", nullptr, false); }), 0);
    const std::string expected = "mtime=- library=-\n" + std::to_string(db) +
                                 " Type=System Module=DBIndex DID=- Name=Index URL=- ImageType=- ImageURL=- ImageFile=- "
                                 "ImageFileVersion=- Ver=6001\n" +
                                 std::to_string(module) +
                                 " Type=- Module=- DID=4 Name=Site URL=http://s.example ImageType= ImageURL= ImageFile=- "
                                 "ImageFileVersion=- Ver=6001\n" +
                                 std::to_string(url) +
                                 " Type=- Module=- DID=- Name=Home URL=/home ImageType= ImageURL= ImageFile=- "
                                 "ImageFileVersion=- Ver=6001\n";
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(Run([] { HSystemLogic::UpdateToolMenuTimestamp(); }), 0);
    // The first eleven characters are "mtime=time ", so the setting has gone from empty to a time.
    EXPECT_EQ(Stored().substr(0, 11), "mtime=time ");
}

TEST_F(StartMenu, LibraryModeLeavesOnlyTheDatabaseModules)
{
    // A mix of modules that library mode keeps and modules that it removes.
    for (const char* name : {"Basic", "Smart", "Schedule", "Mail", "Report", "Link", "Where"})
        std::ofstream(Root() / "tx5/module" / name) << "";
    Upload("a.png", kPng);
    const uint32_t withIcon = Add([&] { return HSystemLogic::AddStartMenuURL("A", "/a", "File", "", &*upload); });
    EXPECT_EQ(Run([] { HSystemLogic::SetLibraryMode(true); }), 0);
    // Basic and Smart stay, Library is added, and the other five are gone.
    EXPECT_EQ(Modules(), "Basic Smart Library ");
    // Library mode empties the menu, and the icons of its entries go too.
    EXPECT_FALSE(fs::exists(Icon(withIcon)));
    const std::string on = Stored();
    EXPECT_EQ(on.substr(0, on.find('\n')), "mtime=- library=1");
    EXPECT_NE(on.find(" Type=System Module=DBIndex DID=- Name=カスタムアプリ "), std::string::npos) << on;
    // Two line ends, one for the settings and one for a single entry: the old URL entry has been
    // replaced by the database index.
    EXPECT_EQ(std::count(on.begin(), on.end(), '\n'), 2) << on;

    EXPECT_EQ(Run([] { HSystemLogic::SetLibraryMode(false); }), 0);
    // Switching the mode off clears only the setting. The removed modules do not come back,
    // Library stays, and the menu keeps its one entry.
    EXPECT_EQ(Modules(), "Basic Smart Library ");
    const std::string off = Stored();
    EXPECT_EQ(off.substr(0, off.find('\n')), "mtime=- library=-");
    EXPECT_EQ(off.substr(off.find('\n')), on.substr(on.find('\n')));
}

TEST_F(StartMenu, TheMailEntryFollowsThePersonalFoldersEntry)
{
    // Shows the entries in stored order by module. The mail entry also shows its name, so the
    // expected text covers both its place and its label.
    auto modules = [this] {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            std::string text;
            auto* entries = InterfaceOf<HCollection>(store.GetObject("Config")->GetObject("StartMenus"));
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += ValueText(entry->GetProperty("Module"));
                if (ValueText(entry->GetProperty("Module")) == "MailIndex")
                    text += "(" + ValueText(entry->GetProperty("Name")) + ")";
                text += " ";
            }
            return text;
        });
    };
    // The new entry goes right behind the first personal folders entry, matched whatever its case
    // and with parameters after it. In the second case "myfolderindex&x=1" counts, so the later
    // MyFolderIndex gets none. Without such an entry, or in an empty menu, nothing is added.
    struct Case {
        std::vector<const char*> before;
        std::string after;
    } cases[] = {
        {{"ScheduleIndex", "MyFolderIndex", "ToDoIndex", "LinkIndex"},
         "ScheduleIndex MyFolderIndex MailIndex(メール) ToDoIndex LinkIndex "},
        {{"ToDoIndex", "myfolderindex&x=1", "MyFolderIndex"},
         "ToDoIndex myfolderindex&x=1 MailIndex(メール) MyFolderIndex "},
        {{"ToDoIndex", "MyFolderIndex"}, "ToDoIndex MyFolderIndex MailIndex(メール) "},
        {{"ScheduleIndex", "ToDoIndex"}, "ScheduleIndex ToDoIndex "},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run([&] {
                      // Clears what the case before left, since all the cases share one store.
                      HSystemLogic::InitStartMenu();
                      for (const char* module : c.before)
                          HSystemLogic::AddStartMenuModuleToSystem(nullptr, module);
                  }),
                  0);
        // The scheme upgrade runs it without an administrator's form.
        EXPECT_EQ(Run([] { HSystemLogic::AddSystemMailStartMenu(); }, Actor::kAdminWithoutForm), 0);
        EXPECT_EQ(modules(), c.after) << c.after;
    }
}

// The uploaded name is only shown: the icon is filed under the entry's id,
// whatever folders the name points at.
TEST_F(StartMenu, AnIconNamedWithFoldersStaysAtItsIdPath)
{
    std::set<fs::path> expected;
    // Names that climb up, start at the root or hold a backslash. All of them end in .png and
    // carry the signature, so they pass the icon check and get as far as being filed.
    for (const char* name : {"../x.png", "/etc/passwd.png", "a\\b.png", "../../../x.png"}) {
        Upload(name, kPng);
        const uint32_t id = Add([&] { return HSystemLogic::AddStartMenuURL("A", "/a", "File", "", &*upload); });
        // An id of 0 means the addition failed, and the path built from it would say nothing.
        ASSERT_NE(id, 0u) << name;
        EXPECT_EQ(IconBytes(id), kPng) << name;
        expected.insert(Icon(id));
    }
    std::set<fs::path> written;
    // Walks the whole file area, so a file at a wrong place inside it makes the two sets differ.
    // Taken from the Quaden folder, "../x.png" would land here.
    for (const auto& entry : fs::recursive_directory_iterator(Root() / "tx5/file"))
        if (entry.is_regular_file())
            written.insert(entry.path());
    EXPECT_EQ(written, expected);
    // These places lie outside that walk, except the last, which is the backslash name taken as it
    // stands. From the Quaden folder "../../../x.png" would lead to x.png in the scratch folder
    // itself.
    for (const fs::path& outside : {Root() / "tx5/x.png", Root() / "x.png", Root().parent_path() / "x.png",
                                    fs::path("/etc/passwd.png"), Root() / "tx5/file/Quaden/a\\b.png"})
        EXPECT_FALSE(fs::exists(outside)) << outside;
}
