// The operation log's writers: each one's operation name and detail column
// (a table of cases, the expected texts written from the writers' rules),
// the switch that silences each, the settings writer that is never silent,
// the record copy's two lines in two databases' logs, and the lines of the
// record editor, the bulk deletion and the bulk edit bound to their writers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/ArgumentsHost.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "db/DBTestSupport.h"
#include "db/OperationLogLines.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"

namespace {

// Fixture for the writers' own tests. Each test starts with a database that has no log settings,
// so whatever is switched on has been switched on by the test itself.
class DBOperationLogWritersTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        // The file directory is set after the base set-up and points into the scratch folder, so
        // the logs of these tests are made under scratch/file and a test can check there that no
        // folder appeared.
        DBOneDatabaseTest::SetUp();
        system.fileDirectory = scratch / "file";
    }
    // A member named so of the inner's list (made as "List" when missing);
    // its id.
    uint32_t Member(HObject* in, HSQLiteDatabase* holder, const char* list, const char* name)
    {
        // Asks for the child as a collection and names "List" as the type to make, so a test can
        // add to "Queries" or "Views" without preparing them first.
        auto* members = dynamic_cast<HCollection*>(GetChildObject(in, list, IFACE_COLLECTION, "List"));
        HObject* member = holder->CreateObject("Object");
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // this helper returns an id.
        EXPECT_EQ(members->Add(member), 1);
        member->SetProperty("Name", name);
        // The id is what the tests hand to the writers; the writers are then expected to turn it
        // back into the name set above, as "Open" in 絞り込み=Open.
        return member->GetID();
    }
    // The short form for the database under test; the longer one takes any inner object together
    // with the store that creates its members.
    uint32_t Member(const char* list, const char* name) { return Member(inner, store, list, name); }
    // Creates the settings on the first call, which ends the state "database without settings".
    // Checks of that state therefore have to come before the first use of this helper.
    HDBLibraryLogConf* Settings() { return GetOrCreateLibraryLogConf(inner); }
};

// No settings are created in this test, and the names and details are still expected in full: the
// texts don't depend on the switches, which only decide whether a line is written.
TEST_F(DBOperationLogWritersTest, EachWriterNamesItsOperationAndDetails)
{
    HDBField* price = NewField("Number");
    price->SetProperty("Name", "Price");
    // The same field is expected under its name in the bulk edit and the sort (項目=Price,
    // ソート=Price/昇順), but as a bare number in the download line (項目ID=).
    const uint32_t fid = price->GetID();
    const uint32_t query = Member("Queries", "Open");
    const uint32_t form = Member("FormViews", "Entry");
    const uint32_t view = Member("Views", "List");
    const uint32_t calendar = Member("Views", "Calendar");
    // Type 2 sets this view apart from "List": a row below gives it the sort key "m" and still
    // expects only ビュー=Calendar, while the "List" view gets a sort part even for an empty key.
    InterfaceOf<HCollection>(inner->GetObject("Views"))->GetByID(calendar)->SetProperty("Type", 2);
    const uint32_t sort = Member("Sorts", "By price");
    const uint32_t graph = Member("Graphs", "Pie");
    const uint32_t totaling = Member("Totalings", "Sum");
    const uint32_t feed = Member("Feeds", "News");
    // Gives the feed a key that could leak. Its row expects just RSS=News, and the loop at the end
    // searches the details for a piece of this key.
    InterfaceOf<HCollection>(inner->GetObject("Feeds"))->GetByID(feed)->SetProperty("Key", "s3cr3t-feed-key");
    const uint32_t relation = Member("FieldRelations", "Customer");
    const std::string F = std::to_string(fid);
    using Make = std::function<std::unique_ptr<HDBLibraryLogWriter>()>;
    // Builds a record list writer. The sort key is a text with several forms: empty, a letter such
    // as "r" or "M", a field's id, or the id of a stored sort. With an empty key and false the
    // "List" view is expected to show ソート=レコード番号/降順, with the stored sort just its name and no
    // direction, and with "999999", which matches neither, no sort part.
    auto list = [&](uint32_t v, uint32_t q, const char* text, const char* key, bool ascending) {
        auto writer = std::make_unique<HDBRecordListLogWriter>(did, v);
        writer->SetQueryID(q);
        writer->SetSearchText(text);
        writer->SetSort(key, ascending);
        return writer;
    };
    // Builds a bulk edit writer. The change flag selects the wording: with false the line has
    // 置換前=a,置換後=b, with true it has only 変更後=b and the text before is left out, even though "a"
    // was passed.
    auto replace = [&](uint32_t field, const char* before, const char* after, bool change, uint32_t q,
                       const char* text) {
        auto writer = std::make_unique<HDBReplaceLogWriter>(did, field);
        writer->SetTexts(before, after);
        writer->SetChangeMode(change);
        writer->SetQueryID(q);
        writer->SetSearchText(text);
        return writer;
    };
    // Takes the writer by value and hands it back, so one helper serves the different writer
    // classes that have a query and a search text; the returned unique_ptr then converts to the
    // base type in the case's function.
    auto search = [&](auto writer, uint32_t q, const char* text) {
        writer->SetQueryID(q);
        writer->SetSearchText(text);
        return writer;
    };
    // One expected line per row. The functions capture the ids and helpers above by reference,
    // which holds because the loop runs while those locals are still alive.
    struct Case {
        // A function and not a finished writer, so each writer is built when its row is checked
        // and destroyed before the next one.
        Make make;
        const char* operation;
        // The detail text as a whole, so the order of the parts and the commas between them are
        // checked too. An id of 0 leaves its part out: record 7 with view 0 gives レコードID=7 alone.
        // An id that matches nothing, 999, depends on the part: a view becomes (すべて), while a bulk
        // edit's field or a feed is dropped.
        std::string details;
    } cases[] = {
        {[&] { return std::make_unique<HDBAddRecordLogWriter>(did, 3, 0); }, "レコード登録", "レコードID=3"},
        {[&] { return std::make_unique<HDBAddRecordLogWriter>(did, 3, form); }, "レコード登録",
         "レコードID=3,ビュー=Entry"},
        {[&] { return std::make_unique<HDBAddRecordLogWriter>(did, 3, 999); }, "レコード登録",
         "レコードID=3,ビュー=(すべて)"},
        {[&] { return std::make_unique<HDBEditRecordLogWriter>(did, 7, form); }, "レコード編集",
         "レコードID=7,ビュー=Entry"},
        {[&] { return std::make_unique<HDBEditRecordLogWriter>(did, 7, 0); }, "レコード編集", "レコードID=7"},
        {[&] { return std::make_unique<HDBEditRecordLogWriter>(did, 0, form); }, "レコード編集", "ビュー=Entry"},
        {[&] { return std::make_unique<HDBRecordViewLogWriter>(did, 4, form); }, "レコード閲覧",
         "レコードID=4,ビュー=Entry"},
        {[&] { return std::make_unique<HDBDeleteRecordLogWriter>(did, 9); }, "レコード削除", "レコードID=9"},
        {[&] { return std::make_unique<HDBDeleteRecordLogWriter>(did, 0); }, "レコード削除", ""},
        {[&] { return search(std::make_unique<HDBDeleteAllLogWriter>(did), query, "ignored"); }, "レコード一括削除",
         "絞り込み=Open"},
        {[&] { return search(std::make_unique<HDBDeleteAllLogWriter>(did), 0, "word"); }, "レコード一括削除",
         "簡易検索=word"},
        {[&] { return replace(0, "a", "b", false, 0, ""); }, "レコード一括編集", "項目=すべての項目,置換前=a,置換後=b"},
        {[&] { return replace(fid, "a", "b", true, query, "w"); }, "レコード一括編集",
         "項目=Price,変更後=b,絞り込み=Open,簡易検索=w"},
        {[&] { return replace(fid, "", "b", false, 0, ""); }, "レコード一括編集", "項目=Price,置換後=b"},
        {[&] { return replace(999, "a", "", false, 0, ""); }, "レコード一括編集", "置換前=a"},
        {[&] { return search(std::make_unique<HDBReLookupLogWriter>(did, relation), 0, "w"); }, "再ルックアップ",
         "リレーション=Customer,絞り込み=(すべて),簡易検索=w"},
        {[&] { return std::make_unique<HDBAddRecordCommentLogWriter>(did, 5, 2); }, "レコードコメント書き込み",
         "レコードID=5,コメント番号=2"},
        {[&] { return std::make_unique<HDBAddRecordCommentLogWriter>(did, 5, 0); }, "レコードコメント書き込み",
         "レコードID=5"},
        {[&] { return std::make_unique<HDBDeleteRecordCommentLogWriter>(did, 5, 1); }, "レコードコメント削除",
         "レコードID=5,コメント番号=1"},
        {[&] { return std::make_unique<HDBFileDownloadLogWriter>(did, 5, fid, "a b.pdf"); }, "ファイルのダウンロード",
         "レコードID=5,項目ID=" + F + ",ファイル名=a b.pdf"},
        {[&] {
             // The tag type picks the constructor in which the number after it is a comment's and
             // not a field's; with two plain numbers the call would mean field 3. The empty file
             // name leaves out ファイル名=.
             return std::make_unique<HDBFileDownloadLogWriter>(did, 5, HDBFileDownloadLogWriter::OfComment{}, 3, "");
         },
         "ファイルのダウンロード", "レコードID=5,コメント番号=3"},
        {[&] { return list(0, 0, "", "", false); }, "レコード一覧", ""},
        {[&] { return list(calendar, 0, "", "m", true); }, "レコード一覧", "ビュー=Calendar"},
        {[&] { return list(view, 0, "", "", false); }, "レコード一覧", "ビュー=List,ソート=レコード番号/降順"},
        {[&] { return list(view, query, "w", "M", false); }, "レコード一覧",
         "ビュー=List,絞り込み=Open,簡易検索=w,ソート=更新日時/降順"},
        {[&] { return list(view, 0, "", "r", true); }, "レコード一覧", "ビュー=List,ソート=レコード番号/昇順"},
        {[&] { return list(view, 0, "", F.c_str(), true); }, "レコード一覧", "ビュー=List,ソート=Price/昇順"},
        {[&] { return list(view, 0, "", std::to_string(sort).c_str(), true); }, "レコード一覧",
         "ビュー=List,ソート=By price"},
        {[&] { return list(view, 0, "", "999999", true); }, "レコード一覧", "ビュー=List"},
        {[&] { return list(999, 0, "", "", true); }, "レコード一覧", "ビュー=(すべて)"},
        {[&] { return search(std::make_unique<HDBTotalingLogWriter>(did, graph), 0, ""); }, "集計",
         "集計=Pie(GRID:" + std::to_string(graph) + "),絞り込み=(すべて)"},
        {[&] { return search(std::make_unique<HDBTotalingLogWriter>(did, totaling), query, "w"); }, "集計",
         "集計=Sum(TID:" + std::to_string(totaling) + "),絞り込み=Open,簡易検索=w"},
        {[&] { return std::make_unique<HDBMailRecordLogWriter>(did, 4); }, "メール読み込み", "レコード数=4"},
        {[&] { return std::make_unique<HDBMailRecordLogWriter>(did, 0); }, "メール読み込み", ""},
        {[&] { return std::make_unique<HDBImportCSVLogWriter>(did, 12); }, "CSV読み込み", "レコード数=12"},
        {[&] { return std::make_unique<HDBImportCommandLineCSVLogWriter>(did, 1); }, "コマンドラインCSV読み込み",
         "レコード数=1"},
        {[&] { return std::make_unique<HDBLibraryLogConfLogWriter>(did); }, "カスタムアプリログ設定", ""},
        {[&] { return std::make_unique<HDBExportDBMLogWriter>(did); }, "DBM書き出し", ""},
        {[&] { return std::make_unique<HDBExportRSSLogWriter>(did, feed); }, "RSS書き出し", "RSS=News"},
        {[&] { return std::make_unique<HDBExportRSSLogWriter>(did, 999); }, "RSS書き出し", ""},
        {[&] { return search(std::make_unique<HDBExportCSVLogWriter>(did), query, "w"); }, "CSV書き出し",
         "絞り込み=Open,簡易検索=w"},
        {[&] { return search(std::make_unique<HDBExportCommandLineCSVLogWriter>(did), 0, ""); },
         "コマンドラインCSV書き出し", ""},
        {[&] { return search(std::make_unique<HDBExportXMLLogWriter>(did), 0, "w"); }, "XML書き出し", "簡易検索=w"},
        {[&] { return search(std::make_unique<HDBExportTotalingLogWriter>(did, 999), query, ""); }, "集計CSV書き出し",
         ",絞り込み=Open"},
        {[&] { return search(std::make_unique<HDBExportTotalingLogWriter>(did, graph), 0, ""); }, "集計CSV書き出し",
         "集計=Pie(GRID:" + std::to_string(graph) + ")"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<HDBLibraryLogWriter> writer = c.make();
        EXPECT_EQ(writer->GetOperationName(), c.operation);
        // The operation name is streamed out because many rows share a detail text or differ only
        // in it, so a failure would otherwise be hard to place.
        EXPECT_EQ(writer->GetDetails(), c.details) << c.operation;
        // Checked on every row, not only the feed's, so a writer that starts to print the key of
        // an object it looks up is noticed here.
        EXPECT_EQ(writer->GetDetails().find("s3cr3t"), std::string::npos) << "no feed key in a line";
    }
}

// Goes through three states in a fixed order: no settings at all, settings with one switch off at
// a time, and settings with everything off. The first state can't be reached again once the
// settings exist, so its checks stand first.
TEST_F(DBOperationLogWritersTest, EachWriterIsSilencedByItsOwnSwitch)
{
    using Make = std::function<std::unique_ptr<HDBLibraryLogWriter>()>;
    // Pairs a settings key with a writer that must obey it. Keys repeat where several writers
    // share a switch: DeleteRecord covers the single and the bulk deletion, FileIO covers the
    // imports and the exports. A new writer needs a row here to have its switch checked.
    const struct {
        const char* key;
        Make make;
    } cases[] = {
        {"AddRecord", [&] { return std::make_unique<HDBAddRecordLogWriter>(did, 1, 0); }},
        {"EditRecord", [&] { return std::make_unique<HDBEditRecordLogWriter>(did, 1, 0); }},
        {"DeleteRecord", [&] { return std::make_unique<HDBDeleteRecordLogWriter>(did, 1); }},
        {"DeleteRecord", [&] { return std::make_unique<HDBDeleteAllLogWriter>(did); }},
        {"Replace", [&] { return std::make_unique<HDBReplaceLogWriter>(did, 0); }},
        {"ReLookup", [&] { return std::make_unique<HDBReLookupLogWriter>(did, 0); }},
        {"AddRecordComment", [&] { return std::make_unique<HDBAddRecordCommentLogWriter>(did, 1, 1); }},
        {"DeleteRecordComment", [&] { return std::make_unique<HDBDeleteRecordCommentLogWriter>(did, 1, 1); }},
        {"FileDownload", [&] { return std::make_unique<HDBFileDownloadLogWriter>(did, 1, 0, "f"); }},
        {"RecordList", [&] { return std::make_unique<HDBRecordListLogWriter>(did, 0); }},
        {"RecordView", [&] { return std::make_unique<HDBRecordViewLogWriter>(did, 1, 0); }},
        {"Totaling", [&] { return std::make_unique<HDBTotalingLogWriter>(did, 0); }},
        {"MailRecord", [&] { return std::make_unique<HDBMailRecordLogWriter>(did, 1); }},
        {"RecordCopy", [&] { return std::make_unique<HDBRecordCopyLogWriter>(did); }},
        {"FileIO", [&] { return std::make_unique<HDBExportDBMLogWriter>(did); }},
        {"FileIO", [&] { return std::make_unique<HDBExportRSSLogWriter>(did, 0); }},
        {"FileIO", [&] { return std::make_unique<HDBImportCSVLogWriter>(did, 1); }},
        {"FileIO", [&] { return std::make_unique<HDBImportCommandLineCSVLogWriter>(did, 1); }},
        {"FileIO", [&] { return std::make_unique<HDBExportCSVLogWriter>(did); }},
        {"FileIO", [&] { return std::make_unique<HDBExportCommandLineCSVLogWriter>(did); }},
        {"FileIO", [&] { return std::make_unique<HDBExportTotalingLogWriter>(did, 0); }},
        {"FileIO", [&] { return std::make_unique<HDBExportXMLLogWriter>(did); }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.make()->IsDisabled()) << c.key << ": a database without settings logs nothing";
        // A silenced writer reports 1, the same as a written line, so a caller that checks the
        // result doesn't take a switched-off log for a failure.
        EXPECT_EQ(c.make()->Write(), 1);
    }
    // Read only after the whole loop, so this one check covers the Write calls of all the rows.
    EXPECT_TRUE(OperationLogLines(did).empty());
    EXPECT_FALSE(IsDirectory((scratch / "file" + "/DB").c_str())) << "no folder made either";
    // An unknown database is an error and not a silent log: it raises 501, unlike a known database
    // without settings, which returned 1 above.
    EXPECT_EQ(ThrownCode<HToolsException>([] { HDBAddRecordLogWriter(999999, 1, 0).Write(); }), 501)
        << "a database id that names no database";
    EXPECT_FALSE(HDBLibraryLogConfLogWriter(did).IsDisabled()) << "the settings writer logs without settings";
    // Creates the settings; from here on a writer is disabled by its switch and no longer by their
    // absence.
    HDBLibraryLogConf* settings = Settings();
    for (const auto& c : cases) {
        // Switches the row's own key off and the others on. A writer that looked at a neighbour's
        // key would then count as enabled: for Replace, AddRecord and the rest are 1 and only
        // Replace is 0, and the writer must be disabled.
        for (const char* key : HDBLibraryLogConf::kOperationKeys)
            settings->SetProperty(key, std::strcmp(key, c.key) == 0 ? 0 : 1);
        EXPECT_TRUE(c.make()->IsDisabled()) << c.key << " off";
        // Turning just this key back on must enable the writer, which shows that the key is the
        // cause and not some other setting.
        settings->SetProperty(c.key, 1);
        EXPECT_FALSE(c.make()->IsDisabled()) << c.key << " on";
    }
    // With every operation switched off the settings writer must still write, so a change of the
    // settings leaves its line even when it silences the rest.
    for (const char* key : HDBLibraryLogConf::kOperationKeys)
        settings->SetProperty(key, 0);
    EXPECT_EQ(HDBLibraryLogConfLogWriter(did).Write(), 1);
    // Exactly one line: the earlier calls of Write left nothing behind, and the IsDisabled checks
    // wrote nothing.
    EXPECT_EQ(OperationLogLines(did), std::vector<std::string>{"カスタムアプリログ設定||"});
}

// One Write may add a line to two logs, the source's and the target's, and each database's own
// RecordCopy switch decides about its line. The test switches the target on first and the source
// later to see the two apart.
TEST_F(DBOperationLogWritersTest, ARecordCopyWritesARunLineAndAnAddLine)
{
    HDBDatabase* target = NewDatabase("Archive");
    const uint32_t destination = target->GetID();
    const uint32_t copier = Member("RecordCopiers", "To archive");
    // The copier's DID is the link to the target. The writer is given only the source database,
    // the copier, the query and the count, so this property is how the second line finds its log.
    InterfaceOf<HCollection>(inner->GetObject("RecordCopiers"))->GetByID(copier)->SetProperty("DID", destination);
    const uint32_t query = Member("Queries", "Open");
    // Only the target gets settings here; the source has none yet, which silences its line just as
    // a switch set to 0 would.
    GetOrCreateLibraryLogConf(InnerOf(target))->SetProperty("RecordCopy", 1);
    // A new writer for each copy, so the second run can't carry over the first one's count or
    // texts.
    auto copy = [&](uint32_t count) {
        HDBRecordCopyLogWriter writer(did);
        writer.SetCopier(copier);
        writer.SetQueryID(query);
        writer.SetRecordCount(count);
        return writer.Write();
    };
    // A copy of no records still leaves a line at the target, but with empty details: neither the
    // source's name nor the copier's is given.
    EXPECT_EQ(copy(0), 1);
    EXPECT_TRUE(OperationLogLines(did).empty()) << "the source's switch is off";
    EXPECT_EQ(OperationLogLines(destination), std::vector<std::string>{"データコピー(追加)||"}) << "no records: no details";
    Settings()->SetProperty("RecordCopy", 1);
    EXPECT_EQ(copy(3), 1);
    // The source's line names the copier and the query but no count. The earlier copy doesn't turn
    // up here, since nothing was kept for it while the switch was off.
    EXPECT_EQ(OperationLogLines(did), std::vector<std::string>{"データコピー(実行)|データコピー=To archive,絞り込み=Open|"});
    // The target's log holds both copies, oldest first. The line for three records names the
    // source database, the copier and the count, but not the query, which belongs to the source.
    EXPECT_EQ(OperationLogLines(destination),
              (std::vector<std::string>{"データコピー(追加)||",
                                        "データコピー(追加)|コピー元アプリ=Orders,データコピー=To archive,レコード数=3|"}));
}

// The record editor's, the bulk deletion's and the bulk edit's lines, bound
// as the program binds them.
class DBOperationLogBindingTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below use what it provides, among it the
        // scratch folder and the owner.
        DBIndexUpkeepTest::SetUp();
        system.fileDirectory = scratch / "file";
        // Connects the record code to the log writers. Without it the editor and the bulk
        // functions would run with the default hooks.
        BindOperationLogHooks();
        As(owner);
    }
    void TearDown() override
    {
        // The hook tables are shared by the whole process, so they are put back to their default
        // state; otherwise the tests that run later in the same program would go on logging.
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        GetDBRecordReplaceHooks() = HDBRecordReplaceHooks();
        DBIndexUpkeepTest::TearDown();
    }
    // Fills the request's parameters as a submitted form would, each value under its field's id as
    // text.
    void Form(const char* titleText, const char* amountText)
    {
        // Clears the former form first, because the same host serves several submissions in one
        // test.
        host.parameters.DeleteAll();
        host.parameters.Add(std::to_string(title).c_str())->GetValue() = TextValue(titleText);
        host.parameters.Add(std::to_string(amount).c_str())->GetValue() = TextValue(amountText);
    }
    // Holds the parameters passed to the editors; as a member it outlives the editors, which the
    // tests create as temporaries.
    ArgumentsHost host;
};

// Runs the real editor and bulk deletion and reads the log afterwards, so it fails if a hook is
// not bound or passes the wrong record, even when the writers themselves are right.
TEST_F(DBOperationLogBindingTest, RecordChangesAreLoggedWithTheRecordTitle)
{
    Form("alpha", "1");
    // Record 1 is added before the settings exist and must leave no line. It also supplies the
    // "alpha" that the bulk deletion searches for at the end.
    EXPECT_EQ(HDBVantoRecordEditor(did, host.parameters).AddRecord(""), 1);
    EXPECT_TRUE(OperationLogLines(did).empty()) << "no settings: no line";
    HDBLibraryLogConf* settings = GetOrCreateLibraryLogConf(Inner());
    for (const char* key : {"AddRecord", "EditRecord", "DeleteRecord", "Replace"})
        settings->SetProperty(key, 1);
    // The template for the last column: the title field's id between % and F, within brackets. For
    // the record titled "beta" it gives [beta].
    settings->SetProperty("Extend", ("[%" + std::to_string(title) + "F]").c_str());
    Form("beta", "2");
    EXPECT_EQ(HDBVantoRecordEditor(did, host.parameters).AddRecord(""), 2);
    FindRecordByNumber(Inner(), 2)->Lock("");
    Form("gamma", "3");
    // The expected title of this line is [gamma], the value just submitted and not the stored
    // "beta", so the title has to be built after the new values are in the record.
    HDBVantoRecordEditor(did, host.parameters).EditRecordDefault(2);
    HDBVantoRecordEditor(did, host.parameters).DeleteRecord(2);
    // Calls the bulk edit's hook directly, so its line is checked without running an edit. The
    // field's id comes out as 項目=Title, and the search word is kept.
    GetDBRecordReplaceHooks().writeReplaceLog(did, title, "x", "y", 0, 0, "word");
    // A bulk deletion gives one line that names the search, not a line per deleted record, so
    // record 1 doesn't appear by its number.
    DeleteRecords(did, "alpha", nullptr, HValue());
    EXPECT_EQ(OperationLogLines(did), (std::vector<std::string>{
                                 "レコード登録|レコードID=2|[beta]",
                                 "レコード編集|レコードID=2|[gamma]",
                                 "レコード削除|レコードID=2|",
                                 "レコード一括編集|項目=Title,置換前=x,置換後=y,簡易検索=word|",
                                 "レコード一括削除|簡易検索=alpha|",
                             }));
    const std::vector<std::vector<std::string>> rows = OperationLogRows(did);
    // An ASSERT, because the next lines index the first row and must not run on an empty log.
    ASSERT_FALSE(rows.empty());
    // Columns 3 and 4, counted from 0, follow the date, the time and the client address: the
    // user's id and then the name.
    EXPECT_EQ(rows[0][3], std::to_string(owner->GetID()));
    EXPECT_EQ(rows[0][4], "owner");
}

} // namespace
