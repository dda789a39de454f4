// The online template catalogue fed by Python's http.server on loopback,
// serving a catalogue that Python's zipfile and hashlib wrote
// (fixtures/catalogue_site.py): the refresh with its lock and digest, the
// parse into the session, the search, pages only as the sanitizer rewrites
// them, archives whose entries could land outside their folder refused
// before anything is extracted, and stores checked before a database is
// made from them, and the workers a task template starts with.
#include "OnlineCatalogueFixture.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"

namespace {

using namespace online_catalogue_test;

// Local names map into the catalogue folder below the data folder, which must exist once a path
// has been asked for; remote names are joined to the server's base address.
TEST_F(DBOnlineCatalogueTest, PathsAndURLs)
{
    HBasicString<> path;
    GetCatalogueFilePath(path, "list.html");
    EXPECT_EQ(std::string(path.GetText()), Local("list.html"));
    EXPECT_TRUE(fs::is_directory(scratch / "data/onlinedb"));
    HBasicString<> url;
    MakeCatalogueURL(url, "dbm/a.zip", false);
    EXPECT_EQ(std::string(url.GetText()), "http://127.0.0.1:" + std::to_string(port) + "/dbm/a.zip");
    // With true the request time is appended as `dummy`, so the address changes from one request
    // time to another.
    MakeCatalogueURL(url, "list.html", true);
    EXPECT_EQ(std::string(url.GetText()),
              "http://127.0.0.1:" + std::to_string(port) + "/list.html?dummy=" + std::to_string(system.requestTime));
}

// Follows the catalogue from the server to the local files and from there into objects of the
// session, then checks that a loaded catalogue is kept.
TEST_F(DBOnlineCatalogueTest, InitFetchesTheCatalogueAndParsesItIntoTheSession)
{
    InitCatalogue();
    for (const char* name : kCatalogueFiles)
        EXPECT_TRUE(fs::exists(Local(name))) << name;
    EXPECT_EQ(Read(Local("metadata.zip")), Read(site + "/metadata.zip"));
    EXPECT_FALSE(fs::exists(Local("lock"))) << "the lock is released";
    // The digest and the request time are stored on `db`; the refresh test below depends on both.
    EXPECT_EQ(Text(db, "OnlineDBMetadataMD5"), PublishedDigest());
    EXPECT_EQ(db->GetProperty("OnlineDBLastUpdate")->GetTimeStamp(), system.requestTime);

    auto* entries = InterfaceOf<HCollection>(Catalogue()->GetObject("DBs"));
    ASSERT_EQ(entries->GetCount(), 10);
    HObject* first = entries->GetHead();
    EXPECT_EQ(first->GetProperty("No")->GetInt(), 1);
    EXPECT_EQ(Text(first, "SheetName"), "売上管理");
    EXPECT_EQ(Text(first, "DBMPath"), "dbm/sales.zip");
    // `ToDBID` leads from a zero-based position to an entry's object ID: position 0 holds the ID
    // of the entry whose "No" is 1.
    EXPECT_EQ(InterfaceOf<HVector>(Catalogue()->GetObject("ToDBID"))->GetAt(0)->GetDWord(), first->GetID());
    auto* tops = InterfaceOf<HCollection>(Catalogue()->GetObject("Categories"));
    ASSERT_EQ(tops->GetCount(), 2);
    HObject* business = tops->GetHead();
    EXPECT_EQ(Text(business, "Name"), "業務");
    auto* numbers = InterfaceOf<HVector>(business->GetObject("DBs"));
    ASSERT_EQ(numbers->GetCount(), 1) << "a template listed twice counts once";
    auto* subs = InterfaceOf<HCollection>(business->GetObject("SubCategories"));
    ASSERT_EQ(subs->GetCount(), 1);
    auto* subNumbers = InterfaceOf<HVector>(subs->GetHead()->GetObject("DBs"));
    ASSERT_EQ(subNumbers->GetCount(), 2);
    EXPECT_EQ(subNumbers->GetAt(0)->GetInt(), 1);
    EXPECT_EQ(subNumbers->GetAt(1)->GetInt(), 2);

    // Once per session.
    session.GetRoot()->RemoveObject("OnlineDB");
    // With the session's object removed, this call alone must rebuild it. The second call has to
    // leave that object in place, which the pointer comparison below proves.
    LoadCatalogueIfNeeded();
    ASSERT_NE(Catalogue(), nullptr);
    HObject* loaded = Catalogue();
    LoadCatalogueIfNeeded();
    EXPECT_EQ(Catalogue(), loaded);
}

TEST_F(DBOnlineCatalogueTest, ARefreshIsNeededWhenThePublishedDigestChangedOrAFileIsMissing)
{
    noCache = true;
    EXPECT_TRUE(NeedRefresh());
    noCache = false;
    InitCatalogue();
    EXPECT_FALSE(NeedRefresh()) << "refreshed just now, all six files there";
    fs::remove(Local("list.html"));
    EXPECT_TRUE(NeedRefresh());
    InitCatalogue();
    // One second more than an hour after the refresh, its age no longer settles the answer, so the
    // cases below turn on the published digest.
    system.requestTime += 3601;
    const std::string digest = PublishedDigest();
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Pieces are split at LF, those starting with "//" are passed over, and the last one left
    // decides; its text before the blank is the digest, compared without regard to case. In the
    // last case the trailing comment is passed over, so the digest line before it counts. In the
    // second, the LF leaves an empty last piece, which counts and holds no digest.
    struct Case {
        std::string file;
        bool need;
    } cases[] = {
        {"// comment\n" + upper + " metadata.zip", false},
        {digest + " metadata.zip\n", true},  // the empty last piece has no blank
        {"// one\n// two", true},
        {digest, true},  // no blank: no digest
        {"0123 metadata.zip", true},
        {digest + " metadata.zip\n// later comment", false},
    };
    for (const Case& c : cases) {
        // Only the published file changes between cases; the stored digest and time stay the same,
        // so the cases don't depend on their order.
        SetDigestFile(c.file);
        EXPECT_EQ(NeedRefresh(), c.need) << c.file;
    }
    server.Stop();
    EXPECT_TRUE(NeedRefresh()) << "a digest that cannot be fetched asks for a refresh";
}

// The lock file holds the time it was taken. From an age of 300 seconds it is stale, and so is a
// time in the future (age -100), whereas text that is no number leaves the lock held.
TEST_F(DBOnlineCatalogueTest, TheLockIsTakenOverOnlyWhenStale)
{
    struct Case {
        const char* content;  // null: the time, at the age below
        int32_t age;
        bool taken;
    } cases[] = {
        {"abc", 0, false}, {nullptr, 301, true}, {nullptr, 300, true}, {nullptr, 290, false}, {nullptr, -100, true},
    };
    HBasicString<> path;
    GetCatalogueFilePath(path, "lock");
    for (const Case& c : cases) {
        // Read anew for each case. The fresh case uses 290 rather than 299, so a second passing
        // before the call cannot turn it stale.
        const int32_t now = GetNow();
        const std::string content = c.content ? c.content : std::to_string(now - c.age);
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the lock is tried.
        std::ofstream(path.GetText()) << content;
        EXPECT_EQ(TryLockCatalogue(), c.taken) << content;
        const std::string kept = Read(path.GetText());
        if (c.taken)
            EXPECT_LE(std::abs(std::stol(kept) - now), 2) << content << ": rewritten with the time";
        else
            EXPECT_EQ(kept, content);
    }
    UnlockCatalogue();
    EXPECT_FALSE(fs::exists(path.GetText()));
    EXPECT_TRUE(TryLockCatalogue()) << "a new lock file";
    // The lock doesn't count its holder: a second try from the same process is refused like one
    // from elsewhere.
    EXPECT_FALSE(TryLockCatalogue()) << "held by the first";
    // Held by another process with files missing: the catalogue cannot be used.
    EXPECT_EQ(Code([] { InitCatalogue(); }), 13964);
}

TEST_F(DBOnlineCatalogueTest, PagesOfTheCatalogueComeOutHarmless)
{
    InitCatalogue();
    std::string list;
    ASSERT_TRUE(ReadCataloguePage("list.html", list));
    std::string terms;
    ASSERT_TRUE(ReadCataloguePage("terms_of_use.html", terms));
    std::string detail;
    ASSERT_TRUE(FetchDetailPage(PositionOf(1), detail));
    for (const std::string* page : {&list, &terms, &detail}) {
        // Checked first because an empty page would also pass the search for forbidden text.
        EXPECT_NE(page->find("Templates"), std::string::npos) << *page;
        for (const char* bad : {"<script", "onclick", "onerror", "javascript:", "alert("})
            EXPECT_EQ(page->find(bad), std::string::npos) << bad << " in " << *page;
    }
    // A page the server lacks gives 13961 and leaves its 404 in `httpErrors`; a position beyond
    // the catalogue's entries gives 13960.
    EXPECT_EQ(Code([&] { FetchDetailPage(PositionOf(3), detail); }), 13961) << "the detail page is missing";
    EXPECT_EQ(httpErrors, std::vector<int>{404});
    EXPECT_EQ(Code([&] { FetchDetailPage(999, detail); }), 13960);
}

// Words are split at the ASCII blank and at the ideographic space, and one word may match the name
// while another matches the abstract. An empty text finds nothing rather than everything.
TEST_F(DBOnlineCatalogueTest, SearchWantsEveryWordInTheNameOrTheAbstract)
{
    InitCatalogue();
    struct Case {
        const char* text;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"", {}},
        {"顧客", {1, 2}},
        {"売上\xE3\x80\x80顧客", {1}},  // ideographic space; "売上" in the name, "顧客" in the abstract
        {"売上 連絡先", {}},
        {"Damaged", {}},  // byte-wise and case-sensitive
        {"damaged", {3}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> found;
        SearchCatalogue(c.text, found);
        EXPECT_EQ(found, c.numbers) << c.text;
    }
}

// `PrepareTemplate` puts the template's files into the work folder of the draft key and its
// proposed settings on the catalogue object. `InstallTemplate` finds those files by the same key,
// so the two calls need the same text and this order.
TEST_F(DBOnlineCatalogueTest, APreparedTemplateIsInstalledAsANewDatabase)
{
    InitCatalogue();
    const HDBDraftKey key(nullptr);
    const std::string keyText = key.GetText().GetText();
    PrepareTemplate(keyText.c_str(), PositionOf(1));
    HObject* catalogue = Catalogue();
    EXPECT_EQ(Text(catalogue, "Name"), "Sales");
    EXPECT_EQ(Text(catalogue, "IconFile"), "1.png");
    EXPECT_EQ(catalogue->GetProperty("IsDbmz")->GetInt(), 0);
    EXPECT_EQ(catalogue->GetProperty("DbmzCount")->GetInt(), 1);
    // Takes the name beforehand, so the installed database has to become "Sales - 1".
    CreateDatabaseNamed("Sales");
    HDBOnlineInstall install;
    install.keyText = keyText.c_str();
    install.name = "Sales";
    install.memo = "installed";
    install.iconFile = "1.png";
    const uint32_t did = InstallTemplate(install);
    EXPECT_EQ(Text(GetDatabase(did), "Name"), "Sales - 1");
    EXPECT_EQ(Text(GetDatabase(did), "IconType"), "file");
    // The icon is stored under the fixed name "IconFile" in a folder named by the database ID,
    // whatever it was called in the template.
    EXPECT_EQ(Read(scratch / ("files/DB/" + std::to_string(did) + "/IconFile")), "\x89PNG icon");
    HObject* inner = GetDatabaseInner(did, 0);
    EXPECT_EQ(Text(inner, "Memo"), "installed");
    EXPECT_EQ(inner->GetProperty("UID")->GetDWord(), owner->GetID());
    CommitRequest();
    // Compared only after the commit, which also carries out pending removals. Equal sets mean no
    // store file without an entry and no entry without its file. `inner` must not be used from
    // here on, since its store has been closed.
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

TEST_F(DBOnlineCatalogueTest, APackedTemplateBringsItsFurtherDatabases)
{
    InitCatalogue();
    const HDBDraftKey key(nullptr);
    const std::string keyText = key.GetText().GetText();
    PrepareTemplate(keyText.c_str(), PositionOf(2));
    HObject* catalogue = Catalogue();
    EXPECT_EQ(Text(catalogue, "Name"), "Customers");
    EXPECT_EQ(catalogue->GetProperty("IsDbmz")->GetInt(), 1);
    // This only describes the template. Whether tasks are set up is decided by `isTask` of the
    // install, which stays unset here.
    EXPECT_EQ(catalogue->GetProperty("IsTask")->GetInt(), 1);
    EXPECT_EQ(catalogue->GetProperty("DbmzCount")->GetInt(), 2);
    HDBOnlineInstall install;
    install.keyText = keyText.c_str();
    install.name = "Customers";
    install.iconFile = "2.png";
    install.isDbmz = true;
    install.dbmzCount = 2;
    const size_t before = CatalogueIDs().size();
    const uint32_t did = InstallTemplate(install);
    // `dbmzCount` includes the main database: 2 means the one whose ID is returned and one
    // further.
    EXPECT_EQ(CatalogueIDs().size(), before + 2);
    EXPECT_EQ(GetDatabase(did)->GetProperty("Task")->GetTag(), 0) << "isTask was not asked for";
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

// The installer names the workers; the template's own list names users of
// the installation it was made in and an unknown id here.
TEST_F(DBOnlineCatalogueTest, ATaskTemplateStartsWithTheInstallersWorkers)
{
    InitCatalogue();
    const HDBDraftKey key(nullptr);
    const std::string keyText = key.GetText().GetText();
    PrepareTemplate(keyText.c_str(), PositionOf(2));
    HDBOnlineInstall install;
    install.keyText = keyText.c_str();
    install.name = "Customers";
    install.iconFile = "2.png";
    install.isDbmz = true;
    install.dbmzCount = 2;
    install.isTask = true;
    // One real user and one ID that belongs to nobody, to tell apart what is copied as given from
    // what is looked up.
    install.workers = {second->GetID(), 424242};
    const uint32_t did = InstallTemplate(install);
    EXPECT_EQ(GetDatabase(did)->GetProperty("Task")->GetInt(), 1);
    HDBField* worker = FindTaskField(FindTaskRoot(GetDatabaseInner(did, 0)), "WorkerField");
    ASSERT_NE(worker, nullptr);
    // The field keeps both IDs as passed, in order, and nothing from the template's own list.
    EXPECT_EQ(GetVectorIds(worker->GetObject("UIDs")), (HIdList{second->GetID(), 424242}));
    // This map leads from a user ID to an entry whose "Databases" relation lists the databases
    // that user works in. Unlike the field's list, it gets entries for existing users only.
    HMap* workers = InterfaceOf<HMap>(GetDBRoot()->GetObject("TaskWorkers"));
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->Lookup(HValue().SetInt(987654)), nullptr) << "the template's worker is nobody here";
    EXPECT_EQ(workers->Lookup(HValue().SetInt(424242)), nullptr) << "nor is an unknown id";
    auto* entry = static_cast<HTarget*>(workers->Lookup(HValue().SetInt(static_cast<int32_t>(second->GetID()))));
    ASSERT_NE(entry, nullptr);
    auto* list = InterfaceOf<HCollection>(entry->GetRelation("Databases", RELATION_MUTUAL_LIST, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->ContainsID(did));
    CommitRequest();
    EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
}

// Each archive holds a sound template store first and then one entry that
// is unsafe: the archive is refused as a whole, nothing of it is written,
// and nothing lands outside the work folder.
TEST_F(DBOnlineCatalogueTest, AnArchiveEntryThatCouldLeaveItsFolderIsRefused)
{
    InitCatalogue();
    for (int32_t number : {10, 11, 12, 13, 14, 15, 20}) {
        // A new key for each archive gives each its own work folder, so the file count below isn't
        // affected by the archive before.
        const HDBDraftKey key(nullptr);
        const std::string keyText = key.GetText().GetText();
        EXPECT_EQ(Code([&] { PrepareTemplate(keyText.c_str(), PositionOf(number)); }), 13962) << number;
        const std::vector<std::string> files = FilesBelow(WorkFolderOf(key));
        // As the sound store comes first in the archive, checking entries while extracting them
        // would already have left a ".dbmx" file here. All names have to be checked before the
        // first write.
        EXPECT_EQ(files.size(), 1u) << number << ": only the downloaded archive";
        for (const std::string& file : files)
            EXPECT_EQ(file.find(".dbmx"), std::string::npos) << number << ": " << file;
    }
    EXPECT_FALSE(fs::exists(scratch / "files/DB/File/escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute-escape.txt"));
    // The two paths above are the expected targets; this walk also catches an entry that landed
    // elsewhere below the scratch folder.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Path()))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();
}

TEST_F(DBOnlineCatalogueTest, ADamagedStoreIsRefusedWithNothingInstalled)
{
    InitCatalogue();
    const HDBDraftKey key(nullptr);
    const std::string keyText = key.GetText().GetText();
    EXPECT_EQ(Code([&] { PrepareTemplate(keyText.c_str(), PositionOf(3)); }), 401);
    // The page may send the install anyway: the store is checked again.
    const std::string work = WorkFolderOf(key);
    // Puts the damaged store and an icon where a successful preparation would leave them, so the
    // install gets as far as its own check of the store.
    fs::copy_file(scratch / "damaged.dbmx", work + "/data.dbmx", fs::copy_options::overwrite_existing);
    std::ofstream(work + "/" + keyText + ".icon") << "icon";
    // Taken before the attempt: a refused install must leave both the catalogue and the store
    // files exactly as they were.
    const std::set<uint32_t> entries = CatalogueIDs();
    const std::set<uint32_t> files = StoreFilesOnDisk();
    HDBOnlineInstall install;
    install.keyText = keyText.c_str();
    install.name = "Damaged";
    install.iconFile = "1.png";
    EXPECT_EQ(Code([&] { InstallTemplate(install); }), 401);
    EXPECT_EQ(CatalogueIDs(), entries);
    EXPECT_EQ(StoreFilesOnDisk(), files);
    EXPECT_EQ(FilesBelow(scratch / "files/DB").size(), FilesBelow(scratch / "files/DB/File").size() + 1)
        << "no database file folder but the drafts'";
    install.iconFile = "../../escape.png";
    // A sound store replaces the damaged one, leaving the icon name as the reason to refuse; code
    // 101 instead of 401 confirms which check answered.
    fs::copy_file(scratch / "sales.dbmx", work + "/data.dbmx", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Code([&] { InstallTemplate(install); }), 101) << "the icon name comes from the page";
    EXPECT_EQ(CatalogueIDs(), entries);
}

} // namespace
