// The signed-in user's start and header menus on a real store: the stored
// properties of each kind of entry, refusals that leave the menu as it
// was, icons through the file queue, and the upgrade steps.
#include <gtest/gtest.h>

#include <functional>

#include "PersonalFixture.h"

namespace {

// Adds, changes and deletes entries of the start and header menus through HPersonalLogic and
// checks the properties stored for each. Menu() and Entry() start from the current settings at
// each call, so they stay usable after a commit has reloaded the store. The refusal cases compare
// a snapshot of the store and the list of file actions; the icon test follows one entry from
// upload through removal and a new upload to its deletion. The last two tests cover changes made
// to the menus as a whole.
class PersonalMenusTest : public PersonalFixture {
protected:
    HObject* Menu(const char* name) { return HPersonalLogic::GetConfig()->GetObject(name); }
    HObject* Entry(const char* menu, uint32_t id) { return InterfaceOf<HCollection>(Menu(menu))->GetByID(id); }
    // Icons lie in a folder per user and are named by entry id, so the uploaded name plays no part
    // in the path.
    std::string IconPath(uint32_t id)
    {
        return system.fileDirectory + "/Personal/" + std::to_string(owner) + "/" + std::to_string(id);
    }
    // The PNG signature with four filler bytes, which the image check accepts.
    const std::string png{"\x89PNG\r\n\x1a\n0000", 12};
};

TEST_F(PersonalMenusTest, EntriesOfEachKind)
{
    // A null name leaves "Name" empty. The kinds differ in what they store: a module has the type
    // "System", a link has no type, a separator has its type but no "Ver".
    const uint32_t module = HPersonalLogic::AddStartMenuModule(nullptr, "Mail");
    const uint32_t database = HPersonalLogic::AddStartMenuDatabase("台帳", 7);
    const uint32_t link = HPersonalLogic::AddHeaderMenuLink("社内", " https://intra.example/ ");
    const uint32_t separator = HPersonalLogic::AddHeaderMenuSeparator();
    Commit();
    HObject* entry = Entry("StartMenus", module);
    EXPECT_EQ(Text(entry, "Type"), "System");
    EXPECT_EQ(Text(entry, "Module"), "Mail");
    EXPECT_TRUE(entry->GetProperty("Name")->IsEmpty());
    EXPECT_EQ(entry->GetProperty("Ver")->GetInt(), 1200);
    EXPECT_EQ(Entry("StartMenus", database)->GetProperty("DID")->GetInt(), 7);
    EXPECT_EQ(Text(Entry("HeaderMenus", link), "URL"), "https://intra.example/");
    EXPECT_TRUE(Entry("HeaderMenus", link)->GetProperty("Type")->IsEmpty());
    EXPECT_EQ(Text(Entry("HeaderMenus", separator), "Type"), "Separator");
    EXPECT_TRUE(Entry("HeaderMenus", separator)->GetProperty("Ver")->IsEmpty());

    HPersonalLogic::ModifyStartMenuModule(module, nullptr, "ToDo");
    EXPECT_EQ(Text(Entry("StartMenus", module), "Name"), "");
    // The id belongs to a header entry, and the start menu's calls look only among start entries.
    EXPECT_EQ(Code([&] { HPersonalLogic::ModifyStartMenuModule(link, "x", "Mail"); }), 501);
    // Changing a module entry as a link converts it: "Type" is cleared. The way back is closed,
    // since the module call then answers 501 for the same id.
    HPersonalLogic::ModifyStartMenuLink(module, "web", "http://example.jp", nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(Entry("StartMenus", module)->GetProperty("Type")->IsEmpty());
    EXPECT_EQ(Code([&] { HPersonalLogic::ModifyStartMenuModule(module, "x", "Mail"); }), 501);
    // A null name in a change keeps the stored one.
    HPersonalLogic::ModifyStartMenuDatabase(database, nullptr, 7);
    EXPECT_EQ(Text(Entry("StartMenus", database), "Name"), "台帳");

    // InitMenu() empties the header menu but leaves both start entries in place.
    HPersonalLogic::InitMenu();
    EXPECT_TRUE(Ids(Menu("HeaderMenus")).empty());
    EXPECT_EQ(Ids(Menu("StartMenus")).size(), 2u);
}

TEST_F(PersonalMenusTest, RefusalsLeaveTheMenuAsItWas)
{
    // Committed so that the change cases have an entry to aim at and each Rollback() returns to
    // it.
    const uint32_t link = HPersonalLogic::AddStartMenuLink("a", "https://a.example", nullptr, nullptr, nullptr);
    Commit();
    CabinetUpload notImage(scratch, "icon.png", "text");
    // Mixed case does not hide a script scheme. \xc0\xaf is an overlong form, which UTF-8 forbids.
    // Database 0 is refused as bad input with 10204, while 8 is a possible id that s_databases,
    // holding only 7, does not contain, hence 501.
    const struct {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"script address", [] { HPersonalLogic::AddStartMenuLink("x", "jAvAscript:x", nullptr, nullptr, nullptr); },
         14005},
        {"a start entry changed as a header entry", [&] { HPersonalLogic::ModifyHeaderMenuLink(link, "x", " data:text/html,x"); }, 501},
        {"script change", [&] {
             // The leading tab must not hide the scheme.
             HPersonalLogic::ModifyStartMenuLink(link, "x", "\tjavascript:x", nullptr, nullptr, nullptr, false);
         }, 14005},
        {"name not UTF-8", [] { HPersonalLogic::AddHeaderMenuLink("\xff", "https://a"); }, 10204},
        {"module not UTF-8", [] { HPersonalLogic::AddHeaderMenuModule(nullptr, "\xc0\xaf"); }, 10204},
        {"empty icon address", [] { HPersonalLogic::AddStartMenuLink("x", "https://a", "url", "", nullptr); }, 10204},
        {"icon file without upload", [] { HPersonalLogic::AddStartMenuLink("x", "https://a", "File", "", nullptr); },
         10204},
        {"dropping a file icon", [&] {
             // This entry has no stored icon, no upload comes with the call, and the last argument
             // asks for removal.
             HPersonalLogic::ModifyStartMenuLink(link, "x", "https://a", "file", nullptr, nullptr, true);
         }, 10204},
        {"icon that is no image", [&] {
             HPersonalLogic::AddStartMenuLink("x", "https://a", "File", nullptr, &notImage);
         }, 14002},
        {"database 0", [] { HPersonalLogic::AddStartMenuDatabase("x", 0); }, 10204},
        {"unknown database", [] { HPersonalLogic::AddStartMenuDatabase("x", 8); }, 501},
        {"unknown entry", [] { HPersonalLogic::DeleteStartMenu(4242); }, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreSnapshot before(store);
        EXPECT_EQ(Code(c.call), c.code);
        // Checked before Rollback(), so that the result shows what the refused call itself did and
        // not what the rollback undid.
        EXPECT_TRUE(before.Unchanged());
        EXPECT_TRUE(system.actions.actions.empty());
        Rollback();
    }
}

TEST_F(PersonalMenusTest, IconsGoThroughTheFileQueue)
{
    CabinetUpload icon(scratch, "icon.png", png);
    const uint32_t withIcon = HPersonalLogic::AddStartMenuLink("a", "https://a", "File", nullptr, &icon);
    const uint32_t withAddress =
        HPersonalLogic::AddStartMenuLink("b", "https://b", "URL", "https://b/icon.png", nullptr);
    EXPECT_EQ(Text(Entry("StartMenus", withIcon), "ImageFile"), "icon.png");
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save icon.png -> " + IconPath(withIcon)});
    Commit();

    system.actions.actions.clear();
    // "File" without an upload is accepted here because the entry already has an icon file: it is
    // kept and nothing is queued. For a new entry the same arguments give 10204.
    HPersonalLogic::ModifyStartMenuLink(withIcon, "a", "https://a", "File", nullptr, nullptr, false);
    EXPECT_EQ(Text(Entry("StartMenus", withIcon), "ImageFile"), "icon.png");
    EXPECT_TRUE(system.actions.actions.empty());
    // An empty icon kind together with the removal flag clears "ImageFile", queues the file's
    // removal and asks for the thumbnails to go.
    HPersonalLogic::ModifyStartMenuLink(withIcon, "a", "https://a", "", nullptr, nullptr, true);
    EXPECT_TRUE(Entry("StartMenus", withIcon)->GetProperty("ImageFile")->IsEmpty());
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + IconPath(withIcon)});
    const std::string thumbnails = "Personal/" + std::to_string(owner) + "/" + std::to_string(withIcon);
    // One request in all: saving the first icon of the new entry asked for none.
    EXPECT_EQ(s_thumbnails, std::vector<std::string>{thumbnails});
    Commit();

    CabinetUpload again(scratch, "icon2.png", png);
    // Gives the entry a file again, so that deleting it below has something to remove.
    HPersonalLogic::ModifyStartMenuLink(withIcon, "a", "https://a", "File", nullptr, &again, false);
    Commit();
    system.actions.actions.clear();
    // An icon given by address has no file of its own, so the deletion queues nothing.
    HPersonalLogic::DeleteStartMenu(withAddress);
    EXPECT_TRUE(system.actions.actions.empty());
    HPersonalLogic::DeleteStartMenu(withIcon);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + IconPath(withIcon)});
    EXPECT_TRUE(Ids(Menu("StartMenus")).empty());
}

TEST_F(PersonalMenusTest, UpgradeStepsAndTimeStamp)
{
    HPersonalLogic::AddHeaderMenuModule(nullptr, "Hotel");
    // Differs from the retired "Hotel" only in case and has to survive, as the names are compared
    // exactly.
    const uint32_t kept = HPersonalLogic::AddHeaderMenuModule(nullptr, "hotel");
    HPersonalLogic::AddHeaderMenuModule(nullptr, "Visit");
    HPersonalLogic::GetConfig()->SetProperty("DenyNetSearch", HValue().SetInt(1));
    HPersonalLogic::RemoveRetiredHeaderMenus();
    HPersonalLogic::RemoveDenyNetSearch();
    HPersonalLogic::UpdateToolMenuTimestamp();
    Commit();
    EXPECT_EQ(Ids(Menu("HeaderMenus")), std::vector<uint32_t>{kept});
    EXPECT_TRUE(HPersonalLogic::GetConfig()->GetProperty("DenyNetSearch")->IsEmpty());
    EXPECT_EQ(HPersonalLogic::GetConfig()->GetProperty("ToolMenuMTime")->GetTimeStamp(), system.requestTime);
}

TEST_F(PersonalMenusTest, TheMailEntryOnlyForAUserWhoHidesTheSystemMenu)
{
    HPersonalLogic::AddStartMenuModule(nullptr, "ScheduleIndex");
    HPersonalLogic::AddStartMenuModule("フォルダ", "MyFolderIndex");
    const uint32_t todo = HPersonalLogic::AddStartMenuModule(nullptr, "ToDoIndex");
    HObject* config = HPersonalLogic::GetConfig();
    // Lists the entries in menu order as "Module(Name) ", so one string comparison covers order,
    // modules and names.
    auto modules = [&] {
        std::string text;
        HIterator* it = InterfaceOf<HCollection>(Menu("StartMenus"))->GetIterator();
        while (it->HasNext()) {
            HObject* entry = it->GetNext();
            text += Text(entry, "Module") + "(" + Text(entry, "Name") + ") ";
        }
        return text;
    };
    const std::string before = modules();
    // "HideSystemStartMenus" is unset for this call and 0 for the next; both count as not hidden.
    HPersonalLogic::AddPersonalMailStartMenu(config);
    config->SetProperty("HideSystemStartMenus", HValue().SetInt(0));
    HPersonalLogic::AddPersonalMailStartMenu(config);
    EXPECT_EQ(modules(), before);

    config->SetProperty("HideSystemStartMenus", HValue().SetInt(1));
    HPersonalLogic::AddPersonalMailStartMenu(config);
    Commit();
    // The mail entry goes right behind "MyFolderIndex" and not to the end, so the to-do entry is
    // still the tail.
    EXPECT_EQ(modules(), "ScheduleIndex() MyFolderIndex(フォルダ) MailIndex(メール) ToDoIndex() ");
    EXPECT_EQ(InterfaceOf<HCollection>(Menu("StartMenus"))->GetTail()->GetID(), todo);

    // Without the personal folders' entry the menu stays as it is (the
    // commit reloaded the store, so the settings are looked up again).
    InterfaceOf<HCollection>(Menu("StartMenus"))->RemoveAll();
    HPersonalLogic::AddStartMenuModule(nullptr, "ToDoIndex");
    HPersonalLogic::AddPersonalMailStartMenu(HPersonalLogic::GetConfig());
    // "HideSystemStartMenus" was committed as 1 above, so the absent "MyFolderIndex" is the one
    // condition that holds the entry back.
    EXPECT_EQ(modules(), "ToDoIndex() ");
}

} // namespace
