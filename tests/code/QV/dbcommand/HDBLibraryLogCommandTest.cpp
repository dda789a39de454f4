// The command object "LibraryLog" on real stores: each logging method's
// arguments reach the writer of its operation (the line it logs equals the
// line of that writer made directly, the writers' own texts being checked
// with the writers), the settings from the request and who may save them,
// and the download of a range of days.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBLibraryLogCommand.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "db/OperationLogLines.h"
#include "objects/model/HCollection.h"

namespace {

// Calls the logging methods with positional arguments and reads the database's log back with
// OperationLogLines. The main test is a comparison: the command logs a line, a writer made by hand
// logs a second one, and the two must be equal. SetLogConf has to switch the operations on before
// such lines are counted, and it logs a line of its own, so counts are taken as differences or
// include it. Member supplies real ids for the arguments, EveryOperationOn the request for the
// settings.
class HDBLibraryLogCommandTest : public DBCommandFixture {
protected:
    void SetUp() override
    {
        // The base builds the stores first; the file directory is set afterwards, so the value
        // given here is the one the logs are written under.
        DBCommandFixture::SetUp();
        system.fileDirectory = scratch / "file";
    }
    uint32_t Member(const char* list, const char* name)
    {
        // Adds one named object to the named list below the database and gives its id, which the
        // cases pass both to the command and to the writer made by hand.
        auto* members = dynamic_cast<HCollection*>(GetChildObject(inner, list, IFACE_COLLECTION, "List"));
        HObject* member = store->CreateObject("Object");
        EXPECT_EQ(members->Add(member), 1);
        member->SetProperty("Name", name);
        return member->GetID();
    }
    Parameters EveryOperationOn()
    {
        // DID comes first, then the keys in the order of kOperationKeys. A test below changes an
        // entry by its index, so this order matters.
        Parameters request{{"DID", Int(static_cast<int32_t>(did))}};
        for (const char* key : HDBLibraryLogConf::kOperationKeys)
            request.emplace_back(key, Int(1));
        return request;
    }
    std::string LastLine()
    {
        // An empty log gives an empty text, since back() on an empty vector is undefined.
        const std::vector<std::string> lines = OperationLogLines(did);
        return lines.empty() ? "" : lines.back();
    }
    size_t LineCount() { return OperationLogLines(did).size(); }
    HDBLibraryLogCommand command;
};

TEST_F(HDBLibraryLogCommandTest, EveryNameInAnyCase)
{
    // The two download methods stand out with a 3, which matches the three arguments they need
    // before they log a line.
    ExpectEveryNameInAnyCase(command, {{"LogRecordList", 0},
                                       {"LogRecordView", 0},
                                       {"LogTotaling", 0},
                                       {"LogExportCSV", 0},
                                       {"LogExportXML", 0},
                                       {"LogMailRecord", 0},
                                       {"LogRecordCopy", 0},
                                       {"LogExportTotalingCSV", 0},
                                       {"LogExportRSS", 0},
                                       {"LogFileDownload", 3},
                                       {"LogCommentFileDownload", 3},
                                       {"SetLogConf", 0},
                                       {"OutputLog", 0}});
}

TEST_F(HDBLibraryLogCommandTest, EachMethodLogsTheLineOfItsWriter)
{
    HDBField* file = NewField("File");
    file->SetProperty("Name", "Attachment");
    const uint32_t fid = file->GetID();
    const uint32_t query = Member("Queries", "Open");
    const uint32_t view = Member("Views", "List");
    const uint32_t form = Member("FormViews", "Entry");
    const uint32_t totaling = Member("Totalings", "Sum");
    const uint32_t feed = Member("Feeds", "News");
    const uint32_t copier = Member("RecordCopiers", "To archive");
    // Every operation is switched on before the cases run, as each of them expects exactly one
    // more line.
    ASSERT_EQ(Call(command, "SetLogConf", EveryOperationOn()), "(null)");
    const auto I = [](uint32_t id) { return Int(static_cast<int32_t>(id)); };
    // The shared end of the search-based cases. It also writes the line, so whatever else a writer
    // needs, such as sort, record count or copier, has to be set before this is called.
    const auto search = [&](HDBSearchLogWriter& writer, uint32_t q, const char* text) {
        writer.SetQueryID(q);
        writer.SetSearchText(text);
        writer.Write();
    };
    // Each row pairs a call with the writer calls that should give the same line. The lambdas
    // capture by reference and run inside this test, while the ids they use still exist.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        std::function<void()> direct;
    } cases[] = {
        {"LogRecordList", {I(view), I(query), Text("w")}, [&] {
             HDBRecordListLogWriter writer(did, view);
             search(writer, query, "w");
         }},
        // A view id that comes as text counts as none; so does a text query.
        {"LogRecordList", {Text(std::to_string(view).c_str()), Text("3"), HValue()}, [&] {
             HDBRecordListLogWriter writer(did, 0);
             search(writer, 0, "");
         }},
        {"LogRecordList", {I(view), HValue(), HValue(), Text("5"), Int(1)}, [&] {
             HDBRecordListLogWriter writer(did, view);
             // Arguments 4 and 5 of the call are the sort field, as text, and the direction.
             writer.SetSort("5", true);
             search(writer, 0, "");
         }},
        {"LogRecordView", {Int(4), I(form)}, [&] { HDBRecordViewLogWriter(did, 4, form).Write(); }},
        {"LogRecordView", {Int(4), Text("9")}, [&] { HDBRecordViewLogWriter(did, 4, 0).Write(); }},
        {"LogTotaling", {I(totaling), I(query), Text("x")}, [&] {
             HDBTotalingLogWriter writer(did, totaling);
             search(writer, query, "x");
         }},
        {"LogExportCSV", {I(query), Text("y")}, [&] {
             HDBExportCSVLogWriter writer(did);
             search(writer, query, "y");
         }},
        {"LogExportXML", {HValue(), Text("z")}, [&] {
             HDBExportXMLLogWriter writer(did);
             search(writer, 0, "z");
         }},
        {"LogMailRecord", {Int(6)}, [&] { HDBMailRecordLogWriter(did, 6).Write(); }},
        {"LogRecordCopy", {HValue(), I(query), Text("c"), Int(8)}, [&] {
             // With an empty first argument no copier is set and the query and text describe the
             // copy. The next row names a copier instead. The record count is the fourth argument
             // in both.
             HDBRecordCopyLogWriter writer(did);
             writer.SetRecordCount(8);
             search(writer, query, "c");
         }},
        {"LogRecordCopy", {I(copier), HValue(), HValue(), Int(2)}, [&] {
             HDBRecordCopyLogWriter writer(did);
             writer.SetCopier(copier);
             writer.SetRecordCount(2);
             search(writer, 0, "");
         }},
        {"LogExportTotalingCSV", {I(totaling), HValue(), Text("t")}, [&] {
             HDBExportTotalingLogWriter writer(did, totaling);
             search(writer, 0, "t");
         }},
        {"LogExportRSS", {I(feed)}, [&] { HDBExportRSSLogWriter(did, feed).Write(); }},
        {"LogFileDownload", {Int(5), I(fid), Text("a b.pdf")},
         [&] { HDBFileDownloadLogWriter(did, 5, fid, "a b.pdf").Write(); }},
        {"LogCommentFileDownload", {Int(5), Int(2), Text("c.txt")}, [&] {
             // The OfComment tag picks the constructor for a comment's file. Without it the 2
             // would stand where the other constructor takes a field id.
             HDBFileDownloadLogWriter(did, 5, HDBFileDownloadLogWriter::OfComment{}, 2, "c.txt").Write();
         }},
    };
    for (const auto& c : cases) {
        // The command's line is copied before the direct writer runs, because that writer appends
        // its own and LastLine then gives the newer one. A count that did not grow by exactly one
        // ends the test, since the comparison would look at an older line.
        const size_t before = LineCount();
        EXPECT_EQ(Call(command, c.method, {{"DID", I(did)}}, c.arguments), "(null)") << c.method;
        ASSERT_EQ(LineCount(), before + 1) << c.method;
        const std::string logged = LastLine();
        c.direct();
        EXPECT_EQ(logged, LastLine()) << c.method;
        // Equality alone would also hold if both lines lacked the name. A line starting with the
        // separator has an empty name.
        EXPECT_NE(logged.find('|'), 0U) << c.method << ": the operation's name is logged";
    }
    // Download lines need all three arguments.
    const size_t before = LineCount();
    // A missing argument is no refusal: the answer is "(null)" as for a logged call, and the
    // unchanged line count is the sole sign that nothing was written.
    EXPECT_EQ(Call(command, "LogFileDownload", {{"DID", I(did)}}, {Int(5), I(fid)}), "(null)");
    EXPECT_EQ(Call(command, "LogCommentFileDownload", {{"DID", I(did)}}, {Int(5), Int(1)}), "(null)");
    EXPECT_EQ(LineCount(), before);
    // A database that does not exist is refused.
    EXPECT_EQ(Call(command, "LogMailRecord", {{"DID", Int(999999)}}, {Int(1)}), "code 501");
}

TEST_F(HDBLibraryLogCommandTest, ACommandLineExportLogsNeitherQueryNorText)
{
    const uint32_t query = Member("Queries", "Open");
    ASSERT_EQ(Call(command, "SetLogConf", EveryOperationOn()), "(null)");
    // The hook lives in an object shared beyond this test, so it is cleared again below before the
    // log is checked.
    GetDBShellHooks().isCommandLine = [] { return true; };
    EXPECT_EQ(Call(command, "LogExportCSV", {{"DID", Int(static_cast<int32_t>(did))}},
                   {Int(static_cast<int32_t>(query)), Text("word")}),
              "(null)");
    GetDBShellHooks().isCommandLine = nullptr;
    // Both fields after the operation's name are empty although a stored query and a word were
    // passed; the LogExportCSV case above logs them.
    EXPECT_EQ(LastLine(), "コマンドラインCSV書き出し||");
}

TEST_F(HDBLibraryLogCommandTest, SettingsComeFromTheRequestAndAreLoggedAlways)
{
    Parameters request = EveryOperationOn();
    // Guards the index used on the next line: a reordered kOperationKeys would otherwise switch
    // off another operation.
    ASSERT_EQ(request[2].first, "RecordView");
    request[2].second = Int(0);
    request.emplace_back("Extend", Text("ext"));
    ASSERT_EQ(Call(command, "SetLogConf", request), "(null)");
    HDBLibraryLogConf* settings = FindLibraryLogConf(inner);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetProperty("LibraryAdmin")->GetInt(), 1) << "made by the designer";
    EXPECT_EQ(settings->GetProperty("RecordList")->GetInt(), 1);
    EXPECT_EQ(settings->GetProperty("RecordView")->GetInt(), 0);
    EXPECT_EQ(settings->GetProperty("FileDownload")->GetInt(), 1);
    EXPECT_STREQ(settings->GetProperty("Extend")->GetText(), "ext");
    EXPECT_EQ(LastLine(), "カスタムアプリログ設定||");
    // Switched off, the settings line is still logged.
    ASSERT_EQ(Call(command, "SetLogConf", {{"DID", Int(static_cast<int32_t>(did))}}), "(null)");
    EXPECT_EQ(settings->GetProperty("RecordList")->GetInt(), 0);
    // One line for each of the two SetLogConf calls, the second made while it switched everything
    // off.
    EXPECT_EQ(OperationLogLines(did).size(), 2U);
}

TEST_F(HDBLibraryLogCommandTest, OnlyTheSystemAdministratorUnlocksSettingsLockedToIt)
{
    const Parameters request = EveryOperationOn();
    // LibraryAdmin 0 is the locked state. It is committed before the counts are taken, so that
    // this preparation is not mistaken for a change by the refused calls.
    GetOrCreateLibraryLogConf(inner)->SetProperty("LibraryAdmin", 0);
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call(command, "SetLogConf", request), "code 13690");
    EXPECT_EQ(Call(command, "SetLogConf", request, {Int(1)}), "code 10104") << "the administration's call";
    EXPECT_FALSE(AnyStoreChanged(before));
    system.admin = true;
    // Saved without the administration's flag, the settings become the designer's again:
    // LibraryAdmin goes from 0 to 1 although the request does not name it.
    EXPECT_EQ(Call(command, "SetLogConf", request, {Int(0)}), "(null)");
    EXPECT_EQ(FindLibraryLogConf(inner)->GetProperty("LibraryAdmin")->GetInt(), 1);
    // Through the administration's call the request's own LibraryAdmin is taken, which puts the
    // lock back.
    Parameters locked = request;
    locked.emplace_back("LibraryAdmin", Int(0));
    EXPECT_EQ(Call(command, "SetLogConf", locked, {Int(1)}), "(null)");
    EXPECT_EQ(FindLibraryLogConf(inner)->GetProperty("LibraryAdmin")->GetInt(), 0);
}

TEST_F(HDBLibraryLogCommandTest, SettingsNeedTheDesignRightAndThePostedForm)
{
    const Parameters request = EveryOperationOn();
    // The table works with thrown numbers, while Call answers with text. Dropping the five
    // characters of "code " turns "code 13690" into 13690; success throws nothing.
    ExpectDesignRightTable({{"SetLogConf", [&] {
                                 const std::string answer = Call(command, "SetLogConf", request);
                                 if (answer != "(null)")
                                     throw std::stoi(answer.substr(5));
                             }}});
    ExpectFormPostRequired("SetLogConf", [&] { return Call(command, "SetLogConf", request); });
}

TEST_F(HDBLibraryLogCommandTest, OutputLogSendsTheDaysFilesToTheDatabasesAdministrator)
{
    ASSERT_EQ(Call(command, "SetLogConf", EveryOperationOn()), "(null)");
    // The file's day comes from the system's request time, not from the machine's clock, so path
    // and range are derived from the same value.
    HDateTime now;
    now.SetTimeT(system.requestTime);
    std::ifstream in(HDBLibraryLogName::FormatPath(did, now.date), std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Without this check an empty file would equal an empty output and the comparison below would
    // prove nothing.
    ASSERT_FALSE(stored.empty());
    const Parameters request{{"DID", Int(static_cast<int32_t>(did))}};
    const HValue day = HValue().SetDate(now.date);
    HDate before = now.date;
    before.PrevDay();
    const HValue yesterday = HValue().SetDate(before);
    std::string answer;
    // The same day at both ends is a valid range that includes the day. The log goes to standard
    // output byte for byte, and the answer itself carries no content.
    EXPECT_EQ(StandardOutput([&] { answer = Call(command, "OutputLog", request, {day, day}); }), stored);
    EXPECT_EQ(answer, "(null)");
    // The first four rows fail on the range, each with the same code: dates as text, a missing
    // end, a number instead of a date, an end before the start. The last two fail on the user
    // although their range is good.
    struct Case {
        HObject* actor;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {owner, {Text("2023/11/14"), Text("2023/11/14")}, "code 10401"},
        {owner, {day}, "code 10401"},
        {owner, {Int(20231114), day}, "code 10401"},
        {owner, {day, yesterday}, "code 10401"},
        {nullptr, {day, day}, "code 10102"},
        {second, {day, day}, "code 13776"},
    };
    for (const Case& c : cases) {
        As(c.actor);
        // A refusal has to come before the first byte is sent, so the captured output must be
        // empty as well.
        EXPECT_EQ(StandardOutput([&] { answer = Call(command, "OutputLog", request, c.arguments); }), "");
        EXPECT_EQ(answer, c.answer);
    }
}

} // namespace
