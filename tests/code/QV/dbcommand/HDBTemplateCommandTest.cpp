// The command object "Template" against real store files: templates made
// from a database, renamed and deleted, uploads of stores and archives
// (Python's zipfile packs the archives) converted in a draft folder and added
// to the library, and who may do it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBTemplateCommand.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "db/templates/DBTemplateTestSupport.h"
#include "objects/model/HTarget.h"
#include "objects/store/HOdbDatabase.h"
#include "TXTools/process/HException.h"

namespace {

namespace fs = std::filesystem;

// Runs the template command on real store files: SetUp builds and commits a source database
// "Orders", and the tests turn it, or uploaded copies of its store, into library templates. An
// import has two steps: ImportDBM answers with the key of a draft, and AddDBM takes that key and
// answers with the id of the template, which is then looked up in the library. Request parameters
// and uploads live outside the fixture, so TearDown clears them before the stores go. Tests act as
// administrator unless they change the user and the flags themselves.
class HDBTemplateCommandTest : private ProgramStateKeeper, public DBTemplateFilesTest {
protected:
    void SetUp() override
    {
        // The stores lie below the default data folder, whatever the
        // program's tests before set.
        SetDataFolderName("data");
        DBTemplateFilesTest::SetUp();
        fs::create_directories(system.fileDirectory);
        source = CreateDatabaseNamed("Orders");
        // Only the owner designs the source.
        Entry(Grant(GetDatabase(source), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        // The name and the field are set on the database's inner object, which is what lies in the
        // store file. Imported copies get their template name from there.
        HObject* inner = GetDatabaseInner(source, 0);
        inner->SetProperty("Name", "Orders");
        AddField(inner, "Item", "String");
        // Committed so that the file on disk holds the name and the field before a test copies it
        // or makes a template from it.
        CommitRequest();
        system.admin = true;
    }
    void TearDown() override
    {
        // Left in place, the parameters and uploads of one test would be found by the calls of the
        // next.
        ClearRequestParameters();
        GetMultiPart().DeleteAll();
        DBTemplateFilesTest::TearDown();
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    std::string Call(const char* method, const CommandParameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        return CallCommand(command, method, parameters, arguments);
    }
    // The request's upload of that form field, a copy of the file under the
    // client's file name.
    void Upload(const char* field, const std::string& file, const char* clientName)
    {
        // The counter gives each upload a file of its own, "upload1", "upload2" and so on, so the
        // original stays usable whatever the import does with the copy. The copy has no extension;
        // the kind of file can be told only from the client's name.
        const std::string copy = scratch / ("upload" + std::to_string(++uploads));
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        HFileItem* item = GetMultiPart().Add(field);
        item->GetValue().SetString(clientName);
        // An ASSERT in a helper leaves just the helper, so the calling test goes on and fails at
        // its next check.
        ASSERT_EQ(item->SetFile("application/octet-stream", copy.c_str()), 1);
    }
    // A copy of the source database's store, as an exported template is.
    std::string SourceStore()
    {
        // Pending changes are committed first, as the copy is taken from the file and not from the
        // objects in memory.
        CommitRequest();
        const std::string copy = scratch / "source.dbmx";
        fs::copy_file(StoreFile(source), copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    // A ".dbmz" archive with the entries name=file, packed by Python.
    std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = scratch / ("archive" + std::to_string(++archives) + ".dbmz");
        // The script stands between double quotes on the shell line and its names between single
        // quotes, so a path or entry name must contain neither. Each z.write stores a file under
        // the given entry name, which need not resemble the file's own, and this is how a test
        // gets "data.dbmx" filled with junk.
        std::string script = "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w');";
        for (const auto& [name, file] : entries)
            script += "z.write('" + file + "','" + name + "');";
        script += "z.close()";
        EXPECT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\" '" + path + "'").c_str()), 0);
        return path;
    }
    // Null as long as no template has been made; the refusal tests rely on that to show that
    // nothing was created.
    HDBTemplates* Library() { return FindTemplates(); }

    uint32_t source = 0;
    int uploads = 0;
    int archives = 0;
    HDBTemplateCommand command;
};

TEST_F(HDBTemplateCommandTest, EveryNameInAnyCase)
{
    ExpectEveryRowFoundInAnyCase(command);
    // Without a posted form the five methods refuse before they look at their argument, so the 1
    // need not name a database, a template or a draft. The common code shows that each spelling
    // reached its method, since an unknown name answers "(null)".
    system.formPost = false;
    for (const char* name : {"CreateFromLibrary", "Modify", "Delete", "ImportDBM", "AddDBM"}) {
        for (const std::string& spelling : NameSpellings(name))
            EXPECT_EQ(Call(spelling.c_str(), {}, {Int(1)}), "code 14011") << spelling;
    }
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_EQ(Library(), nullptr);
}

TEST_F(HDBTemplateCommandTest, ATemplateFromADatabaseIsRenamedAndDeleted)
{
    const std::string id = Call("CreateFromLibrary", {{"Name", Text("Order form")}, {"Memo", Text("m")}},
                                {Int(static_cast<int32_t>(source))});
    // Position 0 would mean the answer begins with "code", a refusal. The text has to be a plain
    // number for the conversions that follow.
    ASSERT_NE(id.rfind("code", 0), 0U) << id;
    const HValue tid = Int(std::stoi(id));
    HDBTemplate* made = Library()->GetTemplate(static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetProperty("Name")->GetText(), "Order form");
    // The second template exists to have its name taken, and later to show that deleting the first
    // leaves it alone.
    const std::string other = Call("CreateFromLibrary", {{"Name", Text("Other")}}, {Int(static_cast<int32_t>(source))});
    struct Case {
        const char* name;
        const char* answer;
    } cases[] = {
        {"Order form", "(null)"},  // its own name
        {"Other", "code 13920"},
        {"\xe3\x81", "code 10204"},
        {"Renamed", "(null)"},
    };
    // The four names are tried in turn on the same template. Its own name is no clash with itself,
    // "Other" is refused as taken, the broken UTF-8 name is refused with a different code, and
    // "Renamed" goes through. The name checked after the loop is thus that of the last case.
    for (const Case& c : cases) {
        EXPECT_EQ(Call("Modify", {{"Name", Text(c.name)}, {"Memo", Text("new memo")}, {"MemoHtml", Text("")}}, {tid}),
                  c.answer)
            << c.name;
    }
    EXPECT_STREQ(made->GetProperty("Name")->GetText(), "Renamed");
    // The name is kept twice, in the library's entry and inside the template's own store, and a
    // rename has to reach both.
    EXPECT_STREQ(made->GetInner()->GetProperty("Name")->GetText(), "Renamed");
    EXPECT_STREQ(made->GetInner()->GetProperty("Memo")->GetText(), "new memo");
    EXPECT_EQ(Call("Modify", {{"Name", Text("x")}}, {Int(999999)}), "code 501");
    EXPECT_EQ(Call("Delete", {}, {tid}), "(null)");
    EXPECT_EQ(Library()->GetTemplate(static_cast<uint32_t>(std::stoul(id))), nullptr);
    // The second delete finds no such template and is refused like a change to an unknown id.
    EXPECT_EQ(Call("Delete", {}, {tid}), "code 501");
    EXPECT_NE(Library()->GetTemplate(static_cast<uint32_t>(std::stoul(other))), nullptr);
}

TEST_F(HDBTemplateCommandTest, UploadsAreConvertedInADraftAndAddedToTheLibrary)
{
    const std::string store = SourceStore();
    struct Case {
        std::string file;
        const char* clientName;
    } cases[] = {
        {store, "orders.dbmx"},
        {Archive({{"data.dbmx", store}, {"Files/1/photo.jpg", store}}), "app.DBMZ"},
    };
    for (const Case& c : cases) {
        // The uploads of the round before are removed, so that "file" can mean only this round's.
        GetMultiPart().DeleteAll();
        // A valid store under another field name comes first. The import has to pick its upload by
        // field name and not take the first one.
        Upload("Other", store, "other.dbmx");
        Upload("file", c.file, c.clientName);
        const std::string key = Call("ImportDBM");
        ASSERT_NE(key.rfind("code", 0), 0U) << c.clientName << ": " << key;
        HBasicString<> draft;
        ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(draft));
        const std::string path = draft.GetText();
        // An archive's draft is a folder: the store in it stays as "data.dbmx", while the packed
        // file and the "Files" folder are gone after the import.
        if (std::string(c.clientName) == "app.DBMZ") {
            EXPECT_TRUE(fs::exists(path + "/data.dbmx"));
            EXPECT_FALSE(fs::exists(path + "/data.dbmz"));
            EXPECT_FALSE(fs::exists(path + "/Files"));
        }
        const std::string id = Call("AddDBM", {}, {Text(key.c_str())});
        ASSERT_NE(id.rfind("code", 0), 0U) << c.clientName << ": " << id;
        HDBTemplate* added = Library()->GetTemplate(static_cast<uint32_t>(std::stoul(id)));
        ASSERT_NE(added, nullptr);
        // Only the beginning is compared, because both uploads carry the name "Orders" and the
        // second may be given a name that differs at the end.
        EXPECT_EQ(std::string(added->GetProperty("Name")->GetText()).rfind("Orders", 0), 0U);
    }
    EXPECT_EQ(Library()->GetCount(), 2);
    // An empty key, no key at all and a key shaped like a path get the same answer, so none of
    // them leads to a folder outside the drafts.
    EXPECT_EQ(Call("AddDBM", {}, {Text("")}), "code 101");
    EXPECT_EQ(Call("AddDBM"), "code 101");
    EXPECT_EQ(Call("AddDBM", {}, {Text("../x")}), "code 101");
}

// A database whose store file is no store makes no template.
TEST_F(HDBTemplateCommandTest, ADatabaseWhoseStoreIsDamagedMakesNoTemplate)
{
    const uint32_t broken = CreateDatabaseNamed("Broken");
    CommitRequest();
    // The file is overwritten after the commit, which would otherwise write a good store. The
    // stream is a temporary and closes at the end of the statement, so the junk is on disk before
    // the call.
    std::ofstream(StoreFile(broken), std::ios::trunc) << std::string(5000, 'x');
    EXPECT_EQ(Call("CreateFromLibrary", {{"Name", Text("From broken")}}, {Int(static_cast<int32_t>(broken))}),
              "code 13987");
    // Both outcomes are accepted, no library or an empty one; what counts is that no template is
    // left behind.
    EXPECT_TRUE(Library() == nullptr || Library()->GetCount() == 0);
}

// A store of the older block format is converted to the current one in its
// draft and added like any other.
TEST_F(HDBTemplateCommandTest, AnOlderBlockStoreIsConvertedInItsDraft)
{
    const std::string old = scratch / "ledger.odb";
    {
        // The braces end the store's life before the file is uploaded, so the copy is taken from a
        // committed and closed store.
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        HDatabaseException error(0);
        ASSERT_TRUE(store.Create(old.c_str(), 3, &error)) << error.GetCause();
        HPersist* inner = store.CreateObject("Object");
        // The object is bound to the root name "Database", and the "Name" set on it is the one the
        // finished template is expected to begin with.
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        static_cast<HTarget*>(inner)->SetProperty("Name", "Ledger");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close());
    }
    Upload("File", old, "ledger.DBM");
    const std::string key = Call("ImportDBM");
    ASSERT_NE(key.rfind("code", 0), 0U) << key;
    HBasicString<> draft;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(draft));
    const std::string path = draft.GetText();
    // Here the draft path is the store file itself and not a folder, as it is for an archive.
    std::ifstream converted(path, std::ios::binary);
    std::string head(16, '\0');
    converted.read(head.data(), 16);
    // An SQLite file begins with these 15 characters and a zero byte. The length 16 is given
    // because a string made from the literal alone would stop before the zero.
    EXPECT_EQ(head, std::string("SQLite format 3\0", 16));
    EXPECT_FALSE(fs::exists(path + ".odb")) << "the block store is removed once converted";
    const std::string id = Call("AddDBM", {}, {Text(key.c_str())});
    ASSERT_NE(id.rfind("code", 0), 0U) << id;
    HDBTemplate* added = Library()->GetTemplate(static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::string(added->GetProperty("Name")->GetText()).rfind("Ledger", 0), 0U);
}

// The template's "MemoHtml" is kept when sent and removed when sent empty.
TEST_F(HDBTemplateCommandTest, TheRichMemoIsKeptOrRemoved)
{
    const std::string id = Call("CreateFromLibrary", {{"Name", Text("Order form")}}, {Int(static_cast<int32_t>(source))});
    ASSERT_NE(id.rfind("code", 0), 0U) << id;
    const HValue tid = Int(std::stoi(id));
    HDBTemplate* made = Library()->GetTemplate(static_cast<uint32_t>(std::stoul(id)));
    // The empty text stands between two filled ones, so there is a stored value for it to remove,
    // and the last round shows that the memo can be set again afterwards.
    for (const char* html : {"<b>memo</b>", "", "<i>again</i>"}) {
        EXPECT_EQ(Call("Modify", {{"Name", Text("Order form")}, {"Memo", Text("m")}, {"MemoHtml", Text(html)}}, {tid}),
                  "(null)");
        if (*html) {
            EXPECT_STREQ(made->GetInner()->GetProperty("MemoHtml")->GetText(), html);
        } else {
            EXPECT_TRUE(made->GetInner()->GetProperty("MemoHtml")->IsEmpty());
        }
        // The plain memo is sent in each round and must not be touched when the rich one is
        // removed.
        EXPECT_STREQ(made->GetInner()->GetProperty("Memo")->GetText(), "m");
    }
}

TEST_F(HDBTemplateCommandTest, BadUploadsAreRefused)
{
    const std::string store = SourceStore();
    const std::string junk = scratch / "junk";
    std::ofstream(junk) << std::string(5000, 'x');
    struct Case {
        const char* field;
        std::string file;
        const char* clientName;
        const char* answer;
    } cases[] = {
        {"Other", store, "orders.dbmx", "code 10302"},
        {"File", store, "orders", "code 13760"},
        {"File", store, "orders.zip", "code 13760"},
        {"File", junk, "junk.dbmx", "code 13987"},
        {"File", junk, "junk.dbm", "code 13987"},
        {"File", Archive({{"other.dbmx", store}}), "a.dbmz", "code 13987"},
        {"File", Archive({{"data.dbmx", junk}}), "a.dbmz", "code 13987"},
        {"File", Archive({{"../data.dbmx", store}}), "a.dbmz", "code 13981"},
    };
    // The cases run from the outside in. A wrong field counts as no upload, and a valid store is
    // still refused if the client's name has no extension or ".zip". With an accepted extension
    // the content decides: junk, an archive without "data.dbmx" or with junk under that name share
    // one code. An entry that climbs out with "../" has its own.
    for (const Case& c : cases) {
        GetMultiPart().DeleteAll();
        Upload(c.field, c.file, c.clientName);
        EXPECT_EQ(Call("ImportDBM"), c.answer) << c.clientName;
    }
    EXPECT_EQ(Library(), nullptr);
}

TEST_F(HDBTemplateCommandTest, OnlyTheAdministratorChangesTheLibraryAndOnlyFromThePostedForm)
{
    // Made while the fixture is still administrator, so that Modify and Delete have a real
    // template and are refused for the caller's sake, not for an unknown id.
    const std::string id = Call("CreateFromLibrary", {{"Name", Text("Order form")}}, {Int(static_cast<int32_t>(source))});
    CommitRequest();
    const HValue tid = Int(std::stoi(id));
    Upload("File", SourceStore(), "orders.dbmx");
    const struct {
        const char* method;
        CommandParameters request;
        std::vector<HValue> arguments;
    } calls[] = {
        {"Modify", {{"Name", Text("Renamed")}}, {tid}},
        {"Delete", {}, {tid}},
        {"ImportDBM", {}, {}},
        {"AddDBM", {}, {Text("1abc")}},
        {"CreateFromLibrary", {{"Name", Text("Another")}}, {Int(static_cast<int32_t>(source))}},
    };
    // Modify comes before Delete because both use the same template, and each call is carried out
    // once it has been refused three times.
    for (const auto& call : calls) {
        // Making a template is judged by the right to design the source database, which only the
        // owner has, so an ordinary user gets a different code there than for the other four
        // methods.
        const char* secondCode = call.method == std::string("CreateFromLibrary") ? "code 13776" : "code 10104";
        // The administrator, without the posted form, is refused as well.
        for (auto [user, admin, post, code] : {std::tuple<HObject*, bool, bool, const char*>{nullptr, false, true, "code 10102"},
                                               {second, false, true, secondCode},
                                               {owner, true, false, "code 14011"}}) {
            As(user);
            system.admin = admin;
            system.formPost = post;
            // The count and HasChanges are both needed: the first would show a change already
            // written, the second one still waiting for a commit.
            const uint64_t changes = main.GetChangeCount();
            EXPECT_EQ(Call(call.method, call.request, call.arguments), code) << call.method;
            EXPECT_EQ(main.GetChangeCount(), changes) << call.method;
            EXPECT_FALSE(main.HasChanges()) << call.method;
        }
        // The administrator from the posted form passes the gate.
        As(owner);
        // The flags are set again because the last refused case left the form flag off.
        system.admin = true;
        system.formPost = true;
        const std::string answer = Call(call.method, call.request, call.arguments);
        // Only the codes of the gate are ruled out. A call may still fail for another reason, as
        // AddDBM may with the made-up key "1abc", and has passed the gate all the same.
        for (const char* refused : {"code 10102", "code 10103", "code 10104", "code 13776", "code 14011"})
            EXPECT_NE(answer, refused) << call.method;
        system.admin = false;
        CommitRequest();
    }
    system.formPost = true;
}

} // namespace
