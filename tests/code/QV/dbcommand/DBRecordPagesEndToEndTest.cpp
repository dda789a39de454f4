// The record pages of a database behind a real lighttpd, each form posted to
// db.cgi as a browser posts it (the form's own fields and ticket): records
// added with an attached file, edited, copied, commented and deleted; a
// search and a saved query; a CSV file written by Python's csv module
// imported and the export read back by it; the database file exported and
// imported as a new database. Every step is checked in the stores.
#include <gtest/gtest.h>

#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DBRecordPagesInstallation.h"
#include "objects/access/HUser.h"
#include "objects/store/HSQLiteDatabase.h"

namespace dbrecord_pages {
namespace {

// The helpers read from two sides: some parse the pages a browser gets, others open the store
// itself. The tests compare both, because a page could show a success text while the store holds
// something else.
class DBRecordPages : public DBRecordPagesInstallation {
protected:
    // The record numbers of a list page.
    static std::string Listed(const std::string& page)
    {
        // Gathers the number of each list row from its link, in page order, joined by spaces: rows
        // linking to RID=1 and RID=3 give "1 3", and a page without rows gives "". The number is
        // cut at the closing quote, so RID must stay the last parameter of the row's link.
        std::string numbers;
        // The increment steps past the start of the row just found; without it the same row would
        // be found for ever.
        for (size_t at = 0; (at = page.find("<tr class=\"record\"><td><a", at)) != std::string::npos; ++at)
            numbers += (numbers.empty() ? "" : " ") + Between(page.substr(at), "RID=", "\"");
        return numbers;
    }
    // The file (a header row first) uploaded and merged into the fields
    // through the CSV page, in the character set: the merge's answer.
    BrowserAnswer MergeThroughThePage(const std::string& file, const std::string& charset,
                                      const std::vector<const char*>& fields)
    {
        // A merge takes two requests: the upload stores the file and answers with a key, and the
        // import names the file by that key. Both posts are made from the same CSV page.
        const std::string page = "DBDataCSV&" + D();
        Step upload = DBPost("page=DBDataCSV&Do=Upload&" + D() + "&fencoding=" + charset, page);
        upload.files["File"] = {"rows.csv", file};
        auto answers = AsTaro({upload});
        // A missing key is reported with EXPECT, not ASSERT, because GoogleTest's fatal assertions
        // need a function that returns void and this one returns the answer.
        const std::string key = answers.size() == 1 ? Between(answers[0].body, "name=\"key\" value=\"", "\"") : "";
        EXPECT_NE(key, "") << (answers.empty() ? "" : answers[0].body);
        std::string chosen;
        for (const char* field : fields)
            chosen += "&AID=" + F(field);
        // One AID goes out for each column, in the file's column order, and Cols must equal their
        // number: {"Title", "Price"} sends two AIDs and Cols=2. Header=1 goes with the file's
        // first row holding names, which is not counted as a record.
        answers = AsTaro({DBPost("page=DBDataCSV&rw=in&Do=Import&" + D() + "&key=" + key + "&fencoding=" + charset +
                                     chosen + "&Cols=" + std::to_string(fields.size()) + "&Header=1",
                                 page)});
        // With an unexpected number of answers the caller gets an empty one, so its checks for a
        // text on the page fail instead of reading past the vector's end.
        return answers.size() == 1 ? answers[0] : BrowserAnswer{};
    }
    // The file (a header and three rows) merged into Title and Price.
    void ImportThroughThePage(const std::string& file, const std::string& charset)
    {
        const BrowserAnswer answer = MergeThroughThePage(file, charset, {"Title", "Price"});
        // The number is part of the expected text, so a file with more or fewer than three data
        // rows fails here.
        EXPECT_TRUE(Shows(answer, "<p id=\"done\">Imported 3 records</p>")) << answer.body;
    }
    // Gives one line per comment, its number and its text. A record that does not exist and a
    // record without comments both give "", so an empty result says nothing about the record
    // itself; check that with Records.
    std::string Comments(int32_t number)
    {
        return ReadStore(StorePath(did), [&](HObject* inner) {
            HObject* record = InterfaceOf<HMap>(inner->GetObject("Records"))->Lookup(HValue().SetInt(number));
            HCollection* comments = record ? InterfaceOf<HCollection>(record->GetObject("Comments")) : nullptr;
            std::string text;
            // A null collection gives a null iterator, and the condition tests it before HasNext,
            // so the loop is skipped.
            for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* comment = it->GetNext();
                text += std::string(comment->GetProperty("Number")->GetString()) + " " +
                        comment->GetProperty("Comment")->GetString() + "\n";
            }
            return text;
        });
    }
    // The calculated fields show 2 + 3 and nine days in seconds.
    std::vector<std::string> Shown()
    {
        // Records writes the fields in the order they are named here, so the expected strings in
        // the tests must follow this order.
        return {"Title", "Price", "Due", "Size", "Done", "Attachment", "Total", "Elapsed"};
    }
};

// The steps build on each other: record 1 is added and edited, record 2 is copied from it,
// commented and then deleted. A step moved or removed changes the numbers and values that later
// checks expect.
TEST_F(DBRecordPages, ARecordIsAddedWithAFileEditedCopiedCommentedAndDeleted)
{
    const std::string form = "DBRecordForm&" + D();
    // The file is sent before the record exists, so RID is empty and FileFID says which field it
    // is for.
    Step attach = DBPost("page=DBRecordForm&Do=Attach&" + D() + "&RID=&mode=&FileFID=" + F("Attachment"), form);
    attach.files["File"] = {"notes.txt", "first notes"};
    auto answers = AsTaro({DBGet(form), attach});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "name=\"" + F("Title") + "\"")) << answers[0].body;
    // The form that comes back after the upload carries the draft's name in an input called File
    // plus the field's id. The Add post below sends it back, which ties the uploaded file to the
    // new record.
    const std::string draft = Between(answers[1].body, "name=\"File" + F("Attachment") + "\" value=\"", "\"");
    ASSERT_NE(draft, "") << answers[1].body;

    answers = AsTaro({DBPost("page=DBRecordForm&rw=in&" + D() + "&mode=&Do=Add" + Values("Kyoto", "1200", "M") +
                                 "&File" + F("Attachment") + "=" + draft,
                             form)});
    ASSERT_EQ(answers.size(), 1u);
    // The ampersands are escaped because this is compared with the page's markup, not with a
    // decoded address. The link's text, read up to the next tag, must be the new record's number
    // as well.
    const std::string link = "id=\"saved\" href=\"db.cgi?page=DBRecordView&amp;" + D() + "&amp;RID=1\">";
    EXPECT_EQ(Between(answers[0].body, link, "<"), "1")
        << answers[0].body;
    // Nine days are 9 x 86400 = 777600 seconds. The same ending is expected again after the edit,
    // whose post names no File input: modifying a record must keep the file it already has.
    const std::string rest = " Done=1 Attachment=notes.txt Total=5.000000 Elapsed=777600\n";
    EXPECT_EQ(Records(did, Shown()), "1 Title=Kyoto Price=1200.000000 Due=da.2026.2.14 Size=M" + rest);
    // The file moved from the draft to the record's folder.
    std::vector<std::string> stored;
    // The name on disk is not checked. Comparing the whole list demands exactly one file with
    // these bytes, and a missing folder makes the iterator throw, which fails the test too.
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/DB/" + std::to_string(did) + "/" +
                                                                 F("Attachment")))
        stored.push_back(FileBytes(entry.path()));
    EXPECT_EQ(stored, std::vector<std::string>{"first notes"});

    // Edited through the form of record 1, which shows its values and holds
    // the record for taro while he edits it.
    answers = AsTaro({DBGet(form + "&RID=1&rw=in"),
                      DBPost("page=DBRecordForm&rw=in&" + D() + "&RID=1&Do=Modify&NewComment=changed" +
                                 Values("Kyoto2", "1300", "L"),
                             form + "&RID=1")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "value=\"Kyoto\"")) << answers[0].body;
    EXPECT_EQ(Records(did, Shown()), "1 Title=Kyoto2 Price=1300.000000 Due=da.2026.2.14 Size=L" + rest)
        << answers[1].body;
    // The comment came with the Modify post, so one request changes the values and adds the
    // comment.
    EXPECT_EQ(Comments(1), "1 changed\n");

    // A copy starts from the record's values.
    answers = AsTaro({DBGet(form + "&RID=1&mode=reuse"),
                      DBPost("page=DBRecordForm&rw=in&" + D() + "&RID=1&mode=reuse&Do=Add" +
                                 Values("Nara", "1300", "L"),
                             form + "&RID=1&mode=reuse")});
    // With mode=reuse the RID names the record to copy from, not one to change: Do=Add makes
    // record 2 and record 1 keeps its title.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "value=\"Kyoto2\"")) << answers[0].body;
    EXPECT_EQ(Records(did, {"Title", "Price", "Size"}),
              "1 Title=Kyoto2 Price=1300.000000 Size=L\n2 Title=Nara Price=1300.000000 Size=L\n");

    const std::string view = "DBRecordView&" + D() + "&RID=2";
    answers = AsTaro({DBPost("page=DBRecordView&rw=in&Do=Comment&" + D() + "&RID=2&NewComment=looks+good", view),
                      DBGet(view)});
    ASSERT_EQ(answers.size(), 2u);
    // Comments are numbered within their record: this is number 1 although record 1 already has a
    // comment with that number.
    EXPECT_EQ(Comments(2), "1 looks good\n");
    EXPECT_TRUE(Shows(answers[1], "<li id=\"comment1\">[1] looks good")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], ">Nara</td>")) << answers[1].body;

    // Deleting needs the form's ticket: a link or a post without it changes nothing.
    Step bare{"POST", "db.cgi", "page=DBRecordView&rw=in&Do=Delete&" + D() + "&RID=2"};
    // The answers are ignored on purpose; what counts is that both records are still in the store
    // afterwards.
    AsTaro({DBGet(view + "&Do=Delete&rw=in"), bare});
    EXPECT_EQ(Records(did, {"Title"}), "1 Title=Kyoto2\n2 Title=Nara\n");
    // The list is fetched after the delete in the same run, so it must already show the database
    // without record 2.
    answers =
        AsTaro({DBPost("page=DBRecordView&rw=in&Do=Delete&" + D() + "&RID=2", view), DBGet("DBRecordList&" + D())});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "<p id=\"done\">Deleted record 2</p>")) << answers[0].body;
    EXPECT_EQ(Records(did, {"Title"}), "1 Title=Kyoto2\n");
    EXPECT_EQ(Listed(answers[1].body), "1");
}

TEST_F(DBRecordPages, TheSearchFormFindsRecordsAndASavedQueryListsThemAgain)
{
    std::vector<Step> adds;
    for (const char* title : {"Kyoto", "Osaka", "Kyotanabe"})
        adds.push_back(AddStep(title, "10", "S"));
    AsTaro(adds);
    // The searches below are checked by record number, so the numbers must first be known to
    // follow the order of adding.
    ASSERT_EQ(Records(did, {"Title"}), "1 Title=Kyoto\n2 Title=Osaka\n3 Title=Kyotanabe\n");

    const std::string search = "DBSearch&" + D();
    auto answers = AsTaro({DBGet(search)});
    ASSERT_EQ(answers.size(), 1u);
    // The search page hands out this SSID, and each search posted below sends it back with its
    // conditions.
    const std::string ssid = Between(answers[0].body, "name=\"SSID\" value=\"", "\"");
    ASSERT_NE(ssid, "") << answers[0].body;
    // CC=1 announces one condition, and its parts carry the index 0. "Kyo" is part of Kyoto and
    // Kyotanabe but not of Osaka, so records 1 and 3 are expected.
    const std::string condition = "page=DBRecordList&rw=in&" + D() + "&SSID=" + ssid + "&CC=1&OR=0&FID0=" + F("Title") +
                                  "&Expr0=CO&Text0=Kyo";
    // Saving the query answers with the same narrowed list as searching, which is why both answers
    // are compared with "1 3".
    answers =
        AsTaro({DBPost(condition + "&Do=Search", search), DBPost(condition + "&Name=Kyo+towns&Do=SaveQuery", search)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Listed(answers[0].body), "1 3") << answers[0].body;
    EXPECT_EQ(Listed(answers[1].body), "1 3") << answers[1].body;
    // Reads the queries as lines of id and name. The id is not known beforehand and is needed
    // below to call the query up and to delete it.
    const std::string queries = ReadStore(StorePath(did), [](HObject* inner) {
        std::string text;
        HCollection* list = InterfaceOf<HCollection>(inner->GetObject("Queries"));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* query = it->GetNext();
            text += std::to_string(query->GetID()) + " " + query->GetProperty("Name")->GetString() + "\n";
        }
        return text;
    });
    // A date condition reads the date from its parts when its value is "Day".
    const std::string byDate = "page=DBRecordList&rw=in&" + D() + "&SSID=" + ssid + "&CC=1&OR=0&FID0=" + F("Due") +
                               "&Expr0=EQ&Text0=Day&Date0.Year=2026&Date0.Month=2&Date0.Day=";
    answers = AsTaro({DBPost(byDate + "14&Do=Search", search), DBPost(byDate + "15&Do=Search", search)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Listed(answers[0].body), "1 2 3") << answers[0].body;
    EXPECT_EQ(Listed(answers[1].body), "") << answers[1].body;
    // An empty list alone could also come from a page that failed; this text shows that the search
    // ran and matched nothing.
    EXPECT_TRUE(Shows(answers[1], "<p id=\"narrowed\">Search results</p>")) << answers[1].body;
    // The id ends at the first space, so a line "7 Kyo towns" would give "7". Comparing the whole
    // text next also proves that only one query was saved.
    const std::string qid = queries.substr(0, queries.find(' '));
    ASSERT_EQ(queries, qid + " Kyo towns\n");

    answers = AsTaro({DBGet(search), DBGet("DBRecordList&" + D() + "&QID=" + qid), DBGet("DBRecordList&" + D())});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[0], "QID=" + qid + "\">Kyo towns</a>")) << answers[0].body;
    EXPECT_EQ(Listed(answers[1].body), "1 3") << answers[1].body;
    // Without QID the list is complete again: neither the earlier searches nor the saved query
    // narrow a plain request.
    EXPECT_EQ(Listed(answers[2].body), "1 2 3") << answers[2].body;

    // A query goes through the search page's form only.
    const std::string remove = "page=DBSearch&rw=in&Do=DeleteQuery&" + D() + "&QID=" + qid;
    // Two attempts that must fail: a link that carries the action, and a post without the form's
    // ticket. The same body sent from the search page below does delete the query.
    AsTaro({DBGet(search + "&rw=in&Do=DeleteQuery&QID=" + qid), Step{"POST", "db.cgi", remove}});
    // The store is opened anew at each call, so the same check serves before and after the
    // deletion.
    const auto count = [&] {
        return ReadStore(StorePath(did), [](HObject* inner) {
            return std::to_string(InterfaceOf<HCollection>(inner->GetObject("Queries"))->GetCount());
        });
    };
    EXPECT_EQ(count(), "1");
    answers = AsTaro({DBPost(remove, search)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(count(), "0");
    EXPECT_FALSE(Shows(answers[0], "Kyo towns")) << answers[0].body;
}

// Twenty-one records are the smallest number that needs a second page, which then holds just
// record 21.
TEST_F(DBRecordPages, TheListShowsTwentyRecordsAPageAndLinksToTheNext)
{
    std::vector<Step> adds;
    for (int i = 1; i <= 21; ++i)
        adds.push_back(AddStep("T" + std::to_string(i), "1", "S"));
    AsTaro(adds);
    auto answers = AsTaro({DBGet("DBRecordList&" + D())});
    ASSERT_EQ(answers.size(), 1u);
    std::string first;
    for (int i = 1; i <= 20; ++i)
        first += (i > 1 ? " " : "") + std::to_string(i);
    EXPECT_EQ(Listed(answers[0].body), first);
    // The searched text ends with "page=", so what follows begins with the page's name, the form
    // in which DBGet takes its argument.
    const std::string next = Between(answers[0].body, "<a id=\"next\" href=\"db.cgi?page=", "\"");
    ASSERT_NE(next, "") << answers[0].body;
    std::string query = next;
    // The link is escaped for markup and must be decoded before it is requested. Each replacement
    // shortens the text by four characters, so the loop ends.
    for (size_t at; (at = query.find("&amp;")) != std::string::npos;)
        query.replace(at, 5, "&");
    answers = AsTaro({DBGet(query)});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Listed(answers[0].body), "21") << answers[0].body;
    EXPECT_TRUE(Shows(answers[0], "id=\"prev\"")) << answers[0].body;
    EXPECT_FALSE(Shows(answers[0], "id=\"next\"")) << answers[0].body;
}

TEST_F(DBRecordPages, ACsvFileIsImportedIntoChosenFieldsAndExportedForCsvReaders)
{
    // The cells hold a comma, quotes and a line break, the characters that force a CSV writer to
    // quote. They travel to the Python script as JSON, which keeps them intact.
    picojson::array rows;
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
             {"Title", "Price"}, {"Osaka, north", "10"}, {"He said \"hi\"", "20"}, {"two\nlines", "30"}}) {
        picojson::array cells;
        for (const std::string& cell : row)
            cells.emplace_back(cell);
        rows.emplace_back(cells);
    }
    const std::string file = RunPythonReference("csv_rows.py", picojson::value(rows).serialize());
    const std::string page = "DBDataCSV&" + D();
    ImportThroughThePage(file, "UTF-8");
    // The line feed inside the third title is stored as CR LF.
    EXPECT_EQ(Records(did, {"Title", "Price"}),
              "1 Title=Osaka, north Price=10.000000\n2 Title=He said \"hi\" Price=20.000000\n"
              "3 Title=two\r\nlines Price=30.000000\n");

    auto answers = AsTaro({DBGet(page + "&Do=Export&ct=1")});
    ASSERT_EQ(answers.size(), 1u);
    // rfind with position 0 tests only the beginning, so a character set may follow the type.
    EXPECT_EQ(answers[0].headers["Content-Type"].rfind("text/csv", 0), 0u) << answers[0].headers["Content-Type"];
    EXPECT_EQ(answers[0].filename, "records.csv");
    picojson::value read;
    // picojson's parse returns its error text; an empty string means success.
    ASSERT_EQ(picojson::parse(read, RunPythonReference("csv_read_rows.py", answers[0].body)), "") << answers[0].body;
    const picojson::array& lines = read.get<picojson::array>();
    // A header and three records. This has to be fatal, because the cell helper below indexes the
    // rows without a check of its own.
    ASSERT_EQ(lines.size(), 4u) << answers[0].body;
    const auto cell = [&](size_t row, size_t column) {
        return lines[row].get<picojson::array>().at(column).get<std::string>();
    };
    // The export has a column for every made field, not just the two that were imported, so Price
    // is found in column 2, counted from 0, and not in column 1.
    EXPECT_EQ(lines[0].get<picojson::array>().size(), std::size(kMadeFields));
    EXPECT_EQ(cell(0, 0) + "|" + cell(0, 2), "Title|Price");
    EXPECT_EQ(cell(1, 0) + "|" + cell(1, 2), "Osaka, north|10.000000");
    EXPECT_EQ(cell(2, 0), "He said \"hi\"");
    // The stored line break (CR LF) goes out as the line feed that CSV
    // readers take inside a quoted cell.
    EXPECT_EQ(cell(3, 0), "two\nlines");
}

// A merge whose file repeats, in its next to last row, a value of a field
// that forbids duplicates is refused as a whole: the page shows the error
// and the database keeps exactly the records it had.
TEST_F(DBRecordPages, AMergeWithADuplicateInALateRowOfAUniqueFieldCommitsNothing)
{
    // The field is added through a page written for this test, which prints the new field's id so
    // that it can be read from the answer.
    WritePage("DBTestUniqueField", "'$fid = $Command.Field.Add\n<p id=\"fid\">$fid</p>\n");
    auto answers = AsTaro({Posted("page=DBTestUniqueField&rw=in&" + D() + "&Type=String&Name=Key&NotDuplicate=1",
                                  "?page=Form")});
    ASSERT_EQ(answers.size(), 1u);
    const std::string key = Between(answers[0].body, "<p id=\"fid\">", "<");
    ASSERT_NE(key, "") << answers[0].body;
    ASSERT_NE(key, "0") << answers[0].body;
    // The merge and Records below refer to the field by the name "Key", so its id is entered
    // beside those of the other fields.
    fid["Key"] = static_cast<uint32_t>(std::stoul(key));
    AsTaro({AddStep("Kyoto", "1200", "M")});
    const std::string before = Records(did, {"Title", "Price", "Key"});
    // Record 1 has no value for Key, and Records leaves out a field without a value, so no Key
    // appears here.
    ASSERT_EQ(before, "1 Title=Kyoto Price=1200.000000\n");

    picojson::array rows = {picojson::value(picojson::array{picojson::value("Title"), picojson::value("Key")})};
    constexpr int kRows = 40;
    for (int i = 1; i <= kRows; ++i) {
        // Row 39 gets K7, the code row 7 already has, and row 40 follows with its own K40. By the
        // time the duplicate is met, 38 good rows have gone before it, which is what makes a
        // partial import visible.
        const std::string code = "K" + std::to_string(i == kRows - 1 ? 7 : i);
        rows.emplace_back(picojson::array{picojson::value("Row " + std::to_string(i)), picojson::value(code)});
    }
    // The file as Python's csv module writes it.
    const auto merge = [&] {
        // The rows are captured by reference, so a second call writes the file from the rows as
        // they are then, without the one erased in between.
        return MergeThroughThePage(RunPythonReference("csv_rows.py", picojson::value(rows).serialize()), "UTF-8",
                                   {"Title", "Key"});
    };
    const BrowserAnswer refused = merge();
    EXPECT_TRUE(Shows(refused, "Error code: 13952")) << refused.body;
    EXPECT_FALSE(Shows(refused, "id=\"done\"")) << refused.body;
    EXPECT_EQ(Records(did, {"Title", "Price", "Key"}), before);

    // The same file without its duplicate goes in whole.
    rows.erase(rows.end() - 2);
    const BrowserAnswer merged = merge();
    EXPECT_TRUE(Shows(merged, "<p id=\"done\">Imported " + std::to_string(kRows - 1) + " records</p>")) << merged.body;
    const std::string after = Records(did, {"Key"});
    // The 39 new records follow record 1 and take the numbers 2 to 40, so the last row, K40, is
    // number 40. This also shows that the refused merge used up no numbers. The leading line break
    // ties the match to the start of a line.
    EXPECT_NE(after.find("\n" + std::to_string(kRows) + " Key=K" + std::to_string(kRows) + "\n"), std::string::npos)
        << after;
}

// A file written by Python's cp932 codec (NEC and IBM extension
// characters, the full-width tilde and minus, half-width kana) is imported
// as Shift_JIS, and the export in Shift_JIS reads back in that codec as the
// same texts.
TEST_F(DBRecordPages, AWindows31JFileIsImportedAndExportedInTheSameCharacterSet)
{
    // The second title also holds a comma, so quoting is tried together with the character set.
    const char* const kTitles[] = {"①㈱髙～－∥￢", "ｶﾀｶﾅ, ﾃｽﾄ", "纊褜鍈銈"};
    picojson::array rows = {picojson::value(picojson::array{picojson::value("Title"), picojson::value("Price")})};
    for (const char* title : kTitles)
        rows.emplace_back(picojson::array{picojson::value(title), picojson::value("5")});
    const std::string file = RunPythonReference("csv_rows_cp932.py", picojson::value(rows).serialize());
    const std::string page = "DBDataCSV&" + D();
    ImportThroughThePage(file, "Shift_JIS");
    std::string expected;
    // Record numbers start at 1 and follow the order of the rows, hence i + 1.
    for (size_t i = 0; i < std::size(kTitles); ++i)
        expected += std::to_string(i + 1) + " Title=" + kTitles[i] + " Price=5.000000\n";
    EXPECT_EQ(Records(did, {"Title", "Price"}), expected);

    // The body as it came, not as text.
    Step export_ = DBGet(page + "&Do=Export&ct=1&oencoding=Shift_JIS");
    export_.save = Home() + "/tx5/tmp/records.csv";
    AsTaro({export_});
    // Opened as binary so that the Shift_JIS bytes reach the Python reader exactly as the server
    // sent them.
    std::ifstream saved(export_.save, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    picojson::value read;
    ASSERT_EQ(picojson::parse(read, RunPythonReference("csv_read_rows_cp932.py", bytes)), "") << bytes;
    const picojson::array& lines = read.get<picojson::array>();
    ASSERT_EQ(lines.size(), 4u) << bytes;
    // Row 0 is the header, so title i stands in row i + 1.
    for (size_t i = 0; i < std::size(kTitles); ++i)
        EXPECT_EQ(lines[i + 1].get<picojson::array>().at(0).get<std::string>(), kTitles[i]);
}

TEST_F(DBRecordPages, TheDatabaseFileIsExportedAndImportedAsANewDatabase)
{
    AsTaro({AddStep("Kyoto", "1200", "M")});
    ASSERT_EQ(Records(did, {"Title"}), "1 Title=Kyoto\n");
    const std::string page = "DBDataFile&" + D();
    auto answers = AsTaro({DBGet(page + "&Do=Export&ct=1&rw=in")});
    ASSERT_EQ(answers.size(), 1u);
    // The file offered for download is named after the database.
    EXPECT_EQ(answers[0].filename, "Orders.dbmz");
    const std::string saved = Home() + "/tx5/tmp/orders.dbmz";
    // The same export is requested again, this time saved to disk, because the Python script and
    // the upload below need the archive as a file.
    Step save = DBGet(page + "&Do=Export&ct=1&rw=in");
    save.save = saved;
    AsTaro({save});
    EXPECT_NE(RunPythonReference("zip_members.py", saved).find("data.dbmx"), std::string::npos);

    Step upload = DBPost("page=DBDataFile&Do=Upload&" + D(), page);
    upload.files["File"] = {"Orders.dbmz", FileBytes(saved)};
    answers = AsTaro({upload});
    ASSERT_EQ(answers.size(), 1u);
    const std::string key = Between(answers[0].body, "name=\"key\" value=\"", "\"");
    ASSERT_NE(key, "") << answers[0].body;
    // The key names the uploaded file, as in the CSV import, and ID=0 chooses no existing
    // database, so a new one is made. Its number is read from the link in the answer.
    answers = AsTaro({DBPost("page=DBDataFile&rw=di&Do=Import&" + D() + "&key=" + key + "&ID=0", page)});
    ASSERT_EQ(answers.size(), 1u);
    const std::string imported =
        Between(answers[0].body, "id=\"imported\" href=\"db.cgi?page=DBRecordList&amp;DID=", "\"");
    ASSERT_NE(imported, "") << answers[0].body;
    // The import must not have gone into the database it was exported from.
    ASSERT_NE(imported, std::to_string(did));
    // The name Orders is already taken, so the catalogue lists the new database as "Orders - 1".
    EXPECT_EQ(ReadStore(CataloguePath(), [](HObject* root) {
                  std::string text;
                  HCollection* list = InterfaceOf<HCollection>(root->GetObject("Databases"));
                  for (HIterator* it = list->GetIterator(); it->HasNext();)
                      text += std::string(it->GetNext()->GetProperty("Name")->GetString()) + "\n";
                  return text;
              }, "DB"),
              "Orders\nOrders - 1\n");
    EXPECT_EQ(Records(std::stoul(imported), {"Title", "Price"}), "1 Title=Kyoto Price=1200.000000\n");
}

// Through the web server, a database file is refused when its store holds
// an object of another application (here a user): the page shows the code,
// and no database and no draft of the upload are left.
TEST_F(DBRecordPages, ADatabaseFileHoldingAnotherApplicationsObjectIsRefused)
{
    const std::string made = Home() + "/tx5/tmp/mixed.dbmx";
    std::filesystem::remove(made);
    {
        // The store lives in its own block and is committed and closed there, so the file is
        // complete before its bytes are read for the upload.
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(made.c_str(), 3, nullptr));
        auto* inner = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        inner->SetProperty("Name", "Mixed");
        inner->SetProperty("Version", "10.8");
        // The outer object looks like a database with a name and a version; only this user object
        // inside it is foreign, so the refusal must come from looking at what the store contains.
        ASSERT_EQ(inner->SetObject("Extra", store.CreateObject(HUser::kClassName)), 1);
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    const auto drafts = [] {
        // The folder may not exist yet, and a recursive iterator would throw on it; in that case
        // the count is 0.
        size_t count = 0;
        if (std::filesystem::exists(Home() + "/tx5/file/DB/File"))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/file/DB/File"))
                count += entry.is_regular_file() ? 1 : 0;
        return count;
    };
    // Compared with the count before the upload rather than with 0, so drafts from elsewhere do
    // not disturb the check.
    const size_t before = drafts();
    const std::string page = "DBDataFile&" + D();
    Step upload = DBPost("page=DBDataFile&Do=Upload&" + D(), page);
    upload.files["File"] = {"Mixed.dbmx", FileBytes(made)};
    const auto answers = AsTaro({upload});
    ASSERT_EQ(answers.size(), 1u);
    // The upload itself is refused; no import is posted in this test.
    EXPECT_TRUE(Shows(answers[0], "Error code: 13987")) << answers[0].body;
    EXPECT_EQ(drafts(), before);
    EXPECT_EQ(ReadStore(CataloguePath(), [](HObject* root) {
                  return std::to_string(InterfaceOf<HCollection>(root->GetObject("Databases"))->GetCount());
              }, "DB"),
              "1");
}

// With the records kept to taro, every page refuses a guest (sent to the
// login page) and hanako (the code of the right the page needs: read 13722,
// write 13723, create 13724), and changes nothing; taro uses them.
TEST_F(DBRecordPages, EveryPageRefusesWhoMayNotUseTheRecords)
{
    AsTaro({AddStep("Kyoto", "1200", "M")});
    KeepRecordsToTaro();
    const std::string before = Records(did, {"Title", "Price"});
    ASSERT_EQ(before, "1 Title=Kyoto Price=1200.000000\n");
    // Each case pairs a page with the code hanako must get and a text that taro must see on it.
    struct PageCase {
        std::string page;
        const char* hanako;
        std::string shownToTaro;
    };
    // The record form appears twice because its right depends on RID: without one it creates a
    // record (13724), with one it changes a record (13723).
    const std::vector<PageCase> cases = {
        {"DBRecordList&" + D(), "13722", "RID=1"},
        {"DBRecordView&" + D() + "&RID=1", "13722", ">Kyoto</td>"},
        {"DBRecordForm&" + D(), "13724", "name=\"" + F("Title") + "\""},
        {"DBRecordForm&" + D() + "&RID=1", "13723", "value=\"Kyoto\""},
        {"DBSearch&" + D(), "13722", "name=\"FID0\""},
        {"DBDataCSV&" + D() + "&Do=Export&ct=1", "13722", "\"Kyoto\""},
    };
    for (const PageCase& c : cases) {
        const auto guest = Browse({DBGet(c.page)});
        ASSERT_EQ(guest.size(), 1u);
        // A guest may be redirected to the login page or be given its form directly; either counts
        // as refused.
        EXPECT_TRUE(guest[0].location.find("Login") != std::string::npos || Shows(guest[0], "name=\"_Account\""))
            << c.page << ": " << guest[0].status << " " << guest[0].location << guest[0].body;
        EXPECT_FALSE(Shows(guest[0], "Kyoto")) << c.page;
        const auto other = Browse({Login("hanako", "hana-pw"), DBGet(c.page)});
        ASSERT_EQ(other.size(), 2u);
        EXPECT_TRUE(Shows(other[1], std::string("Error code: ") + c.hanako)) << c.page << ": " << other[1].body;
        EXPECT_FALSE(Shows(other[1], "Kyoto")) << c.page;
        // taro's request shows that the page works and does hold the text, so the refusals above
        // are not just a broken page.
        const auto owner = AsTaro({DBGet(c.page)});
        ASSERT_EQ(owner.size(), 1u);
        EXPECT_TRUE(Shows(owner[0], c.shownToTaro)) << c.page << ": " << owner[0].body;
    }
    // hanako's posts of the forms, each with its page's ticket, change nothing.
    const std::string view = "DBRecordView&" + D() + "&RID=1";
    // The four posts try to delete, comment on, add and modify a record. Their answers are not
    // looked at: the records and comments in the store decide.
    for (const std::string& body :
         {"page=DBRecordView&rw=in&Do=Delete&" + D() + "&RID=1",
          "page=DBRecordView&rw=in&Do=Comment&" + D() + "&RID=1&NewComment=mine",
          "page=DBRecordForm&rw=in&" + D() + "&mode=&Do=Add" + Values("Nara", "5", "S"),
          "page=DBRecordForm&rw=in&" + D() + "&RID=1&Do=Modify" + Values("Nara", "5", "S")})
        Browse({Login("hanako", "hana-pw"), DBPost(body, "Form")});
    // This comes before the check of the comments, since Comments(1) would also be empty if record
    // 1 had been deleted.
    EXPECT_EQ(Records(did, {"Title", "Price"}), before);
    EXPECT_EQ(Comments(1), "");
}

// A field that only taro may read shows neither in hanako's record form,
// view and list nor in her CSV export.
TEST_F(DBRecordPages, AFieldOthersMayNotReadIsLeftOutOfTheirPages)
{
    // The pages are searched for the bare digits, so the price is a number unlikely to turn up
    // elsewhere on them.
    AsTaro({AddStep("Kyoto", "987654", "M")});
    KeepFieldToTaro("Price");
    for (const std::string& page : {"DBRecordForm&" + D() + "&RID=1&rw=in", "DBRecordView&" + D() + "&RID=1",
                                    "DBRecordList&" + D(), "DBDataCSV&" + D() + "&Do=Export&ct=1"}) {
        const auto other = Browse({Login("hanako", "hana-pw"), DBGet(page)});
        ASSERT_EQ(other.size(), 2u);
        // The title must be there: it proves that the page opened for hanako, without which a
        // missing price would mean nothing.
        EXPECT_TRUE(Shows(other[1], "Kyoto")) << page << ": " << other[1].body;
        EXPECT_FALSE(Shows(other[1], "987654")) << page << ": " << other[1].body;
        // The field's name has to be missing as well as its value, in labels and in the CSV header
        // too.
        EXPECT_FALSE(Shows(other[1], "Price")) << page << ": " << other[1].body;
        const auto owner = AsTaro({DBGet(page)});
        ASSERT_EQ(owner.size(), 1u);
        EXPECT_TRUE(Shows(owner[0], "987654")) << page << ": " << owner[0].body;
    }
}

} // namespace
} // namespace dbrecord_pages
