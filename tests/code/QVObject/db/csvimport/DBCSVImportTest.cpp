// The CSV row import on a real database store: files written by Python's
// csv module (quoted commas, quotes and line breaks; UTF-8 with and without
// a byte order mark, Shift_JIS) become records that every index lists as
// the model says; numbered rows update or make their records and the rest
// follow in a second pass; the cell rules of each field type; the limit of
// 100000 records; an import killed (SIGKILL) in the middle of a batch, or
// failing late on a duplicate or a record the user may not edit, which
// leaves the store as it was, every index in step, and runs again to the
// full file; the creator cells that only the administrator may give; and
// Windows-31J files as Python's cp932 codec writes them.
#include "QVObject/db/csvimport/DBCSVImport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DBIndexUpkeepTestSupport.h"
#include "db/OperationLogLines.h"
#include "PythonReference.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "QVObject/db/csvimport/HDBCSVFieldProperties.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

using Row = std::vector<std::string>;

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The rows written by Python's csv writer in the encoding.
void WriteCSV(const std::string& path, const std::vector<Row>& rows, const char* encoding)
{
    std::string job = "{\"path\": " + JsonText(path) + ", \"encoding\": " + JsonText(encoding) + ", \"rows\": [";
    for (size_t r = 0; r < rows.size(); ++r) {
        job += r ? ", [" : "[";
        for (size_t c = 0; c < rows[r].size(); ++c)
            job += (c ? ", " : "") + JsonText(rows[r][c]);
        job += "]";
    }
    job += "]}";
    ASSERT_EQ(RunPythonReference("../db/fixtures/write_import_csv.py", job), "ok\n");
}

class DBCSVImportTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        As(owner);
        system.requestTime = clock + 1000;
    }
    std::string PathOf(const char* name) { return scratch / name; }
    // A draft in memory holding the names, then the three fields.
    void Columns(HDBCSVFieldDraft& draft, const std::vector<const char*>& names, bool fields = true)
    {
        for (const char* name : names)
            draft.Add(name);
        if (fields)
            for (uint32_t fid : {title, amount, memo})
                draft.Add(std::to_string(fid).c_str());
    }
    HObject* ByNumber(int32_t number) { return FindRecordByNumber(Inner(), number); }
    const HValue& ValueOf(HObject* record, uint32_t fid) { return *InterfaceOf<HRecord>(record)->GetValue(fid); }
    std::string TextOf(HObject* record, uint32_t fid)
    {
        const char* text = ValueOf(record, fid).GetString();
        return text ? text : "";
    }
    // The store committed and closed, the body run in a child process on
    // the file opened again there (it must end by SIGKILL); then the file
    // passes Python's sqlite3 integrity check and is opened here again.
    void KilledInChild(const std::function<int()>& body)
    {
        const std::string storePath = Store()->GetFileName().GetText();
        ASSERT_TRUE(Store()->Commit(1) && Store()->Close(nullptr)) << Store()->GetErrorText();
        const pid_t child = StartChildProcess([&] {
            stores[did] = std::make_unique<HSQLiteDatabase>();
            return stores[did]->Open(storePath.c_str(), 3, nullptr, 10, nullptr) ? body() : 5;
        });
        EXPECT_EQ(WaitForChildProcess(child), -SIGKILL);
        EXPECT_EQ(IntegrityInPython(storePath), "ok");
        stores[did] = std::make_unique<HSQLiteDatabase>();
        ASSERT_TRUE(Store()->Open(storePath.c_str(), 3, nullptr, 10, nullptr)) << Store()->GetErrorText();
    }
    // A String field, indexed, that forbids duplicates.
    uint32_t NewUniqueField(const char* name)
    {
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        const uint32_t fid = NewField(fields, name, "String", nullptr, 1, 2);
        Field(fid)->SetProperty("ValidIndex", 1);
        Field(fid)->SetProperty("NotDuplicate", 1);
        EXPECT_EQ(Field(fid)->SetObject("Index", Store()->CreateObject(HDBIndexMap::kClassName)), 1);
        return fid;
    }
    // The model learns a record the import made by the acting user now.
    void ModelNew(int32_t number, const HValue& titleValue, const HValue& amountValue)
    {
        HObject* record = ByNumber(number);
        ASSERT_NE(record, nullptr) << number;
        const int32_t now = system.requestTime;
        model[record->GetID()] = {owner->GetID(), titleValue, amountValue, now, now};
    }
};

HValue Real(double number)
{
    return HValue().SetReal(number);
}

// Each encoding Python writes: the same rows come back with their commas,
// quotes, line breaks (LF turned into CR LF) and Japanese text; a Number
// cell "1,000" stores 1000, "12.50" stores 12.5; a short row
// leaves its missing fields empty.
TEST_F(DBCSVImportTest, FilesWrittenByPythonsCSVModuleBecomeRecordsInEveryIndex)
{
    struct Case {
        const char* encoding;
        const char* charset;
    };
    const Case cases[] = {{"utf-8", ""}, {"utf-8-sig", "UTF-8"}, {"shift_jis", "Shift_JIS"}};
    const std::vector<Row> rows = {
        {"タイトル", "金額", "メモ"},
        {"a, b", "12.50", "line one\nline two"},
        {"say \"hi\"", "1,000", "crlf\r\nkept"},
        {"漢字かな", "7", ""},
        {"short"},
    };
    struct Expected {
        const char* title;
        HValue amount;
        const char* memo;
    };
    const Expected expected[] = {
        {"a, b", Real(12.5), "line one\r\nline two"},
        {"say \"hi\"", Real(1000), "crlf\r\nkept"},
        {"漢字かな", Real(7), ""},
        {"short", HValue(), ""},
    };
    int32_t first = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string path = PathOf((std::string("rows-") + c.encoding + ".csv").c_str());
        WriteCSV(path, rows, c.encoding);
        HDBCSVFieldDraft draft("", true);
        Columns(draft, {});
        EXPECT_EQ(ImportCSVFile(did, path.c_str(), c.charset, true, false, draft, nullptr), 4);
        for (int32_t i = 0; i < 4; ++i) {
            HObject* record = ByNumber(first + i);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(TextOf(record, title), expected[i].title);
            EXPECT_EQ(ValueOf(record, amount), expected[i].amount) << i;
            EXPECT_EQ(TextOf(record, memo), expected[i].memo);
            EXPECT_EQ(record->GetProperty("UID")->GetDWord(), owner->GetID());
            EXPECT_EQ(record->GetProperty("CTime")->GetInt(), system.requestTime);
            ModelNew(first + i, TextValue(expected[i].title), expected[i].amount);
        }
        first += 4;
        ExpectIndexes();
    }
}

// Numbered rows: an existing number updates its record (merge mode keeps
// the field the draft lacks), a missing one makes the record of that
// number; "0042" is no integer text and an empty number is none, so both
// follow as new records in the second pass. The creator column names a
// user by name.
TEST_F(DBCSVImportTest, NumberedRowsUpdateOrMakeTheirRecordsAndTheRestFollow)
{
    const uint32_t oneID = Insert(owner, TextValue("old one"), HValue().SetInt(1));
    const uint32_t twoID = Insert(owner, TextValue("old two"), HValue().SetInt(2));
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {"RNumber", "Creator"}, false);
    draft.Add(std::to_string(title).c_str());
    draft.Add(std::to_string(amount).c_str());
    const std::string path = PathOf("numbered.csv");
    WriteCSV(path,
             {{"2", "second", "changed", "5"},
              {"7", "nobody known", "seven", "7.25"},
              {"", "", "plain", "1"},
              {"0042", "", "zeros", "42"},
              {"-3", "", "negative", "3"}},
             "utf-8");
    system.requestTime = clock + 50;
    const int32_t now = system.requestTime;
    // The administrator's import: the "Creator" cells name the creators.
    system.admin = true;
    EXPECT_EQ(ImportCSVFile(did, path.c_str(), "", false, true, draft, nullptr), 5);

    HObject* updated = ByNumber(2);
    ASSERT_EQ(updated->GetID(), twoID);
    EXPECT_EQ(TextOf(updated, title), "changed");
    EXPECT_EQ(ValueOf(updated, amount), Real(5));
    EXPECT_EQ(TextOf(updated, memo), "memo") << "merge mode keeps a field the draft lacks";
    EXPECT_EQ(updated->GetProperty("UID")->GetDWord(), second->GetID()) << "the creator by name";
    EXPECT_EQ(updated->GetProperty("MTime")->GetInt(), now);
    EXPECT_EQ(updated->GetProperty("MID")->GetDWord(), owner->GetID());
    model[twoID] = {second->GetID(), TextValue("changed"), Real(5), model[twoID].created, now};

    HObject* seven = ByNumber(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(TextOf(seven, title), "seven");
    EXPECT_EQ(seven->GetProperty("UID")->GetDWord(), 0u);
    EXPECT_STREQ(seven->GetProperty("Creater")->GetString(), "nobody known");
    model[seven->GetID()] = {0, TextValue("seven"), Real(7.25), now, now};
    // The second pass: the rows without a number, in file order.
    const std::pair<int32_t, const char*> followers[] = {{8, "plain"}, {9, "zeros"}, {10, "negative"}};
    for (const auto& [number, text] : followers) {
        HObject* record = ByNumber(number);
        ASSERT_NE(record, nullptr) << number;
        EXPECT_EQ(TextOf(record, title), text);
        EXPECT_EQ(record->GetProperty("Creater")->IsEmpty(), true) << "an empty creator text names nobody";
        model[record->GetID()] = {0, TextValue(text), ValueOf(record, amount), now, now};
    }
    EXPECT_EQ(TextOf(ByNumber(1), title), "old one");
    EXPECT_EQ(model.count(oneID), 1u);
    ExpectIndexes();
}

// The cell rules of the field types, each case on a fresh record whose
// value was set before.
TEST_F(DBCSVImportTest, EachFieldTypeStoresItsCellByItsRules)
{
    struct Case {
        const char* type;
        const char* before;
        const char* cell;
        HValue stored;
        const char* hidden;
        int32_t decimals;
        int32_t alias;
        int32_t textInput;
    };
    HDate date;
    date.Set(2024, 1, 31);
    HDate old;
    old.Set(1999, 12, 31);
    HTime time = HTime::None();
    time.Set(10, 30, 0, 0);
    const Case cases[] = {
        {"Number", "x", "12.50", Real(12.5), nullptr, 2, 0, 0},
        // Grouping commas as spreadsheets write them are read without them;
        // any other comma makes no number and the value stays as it was.
        {"Number", "x", "1,000", Real(1000), nullptr, 0, 0, 0},
        {"Number", "x", "-1,234.5", Real(-1234.5), nullptr, 1, 0, 0},
        {"Number", "x", "12,345,678", Real(12345678), nullptr, 0, 0, 0},
        {"Number", "x", "999,999.25", Real(999999.25), nullptr, 2, 0, 0},
        {"Number", "x", "1,00", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1,0000", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1234,567", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", ",1", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "-,100", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1,,000", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1000,", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1,000,", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1.000,5", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "1,a00", TextValue("x"), nullptr, 0, 0, 0},
        {"Number", "x", "-1234.5", Real(-1234.5), nullptr, 1, 0, 0},
        {"Number", "x", "7", Real(7), nullptr, 0, 0, 0},
        // Trimmed to parse, counted untrimmed: "5 " after the ".".
        {"Number", "x", "\xE3\x80\x80" "3.5 ", Real(3.5), nullptr, 2, 0, 0},
        {"URL", "x", "https://example.com/a,Home", TextValue("https://example.com/a"), "Home", 0, 1, 0},
        {"URL", "x", "javascript:alert(1),Trap", HValue(), "Trap", 0, 1, 0},
        {"URL", "x", "http://example.com", TextValue("http://example.com"), nullptr, 0, 0, 0},
        {"Boolean", "x", "1", HValue().SetInt(1), nullptr, 0, 0, 0},
        {"Boolean", "x", "000", HValue(), nullptr, 0, 0, 0},
        {"Boolean", "x", "yes", HValue(), nullptr, 0, 0, 0},
        {"Date", "x", "2024/01/31", HValue().SetDate(date), nullptr, 0, 0, 0},
        {"Date", "x", "1999/12/31", HValue().SetDate(old), nullptr, 0, 0, 1},
        {"Date", "x", "2024/02/30", HValue(), nullptr, 0, 0, 0},
        {"Time", "x", "10:30", HValue().SetTime(time), nullptr, 0, 0, 0},
        {"Time", "x", "25:00", HValue(), nullptr, 0, 0, 0},
        {"Calc", "x", "3.25 kg", Real(3.25), nullptr, 5, 0, 0},
        {"AppAddress", "x", "12", HValue().SetInt(12), nullptr, 0, 0, 0},
        {"AppAddress", "x", "abc", TextValue("x"), nullptr, 0, 0, 0},
        {"Text", "x", "", HValue(), nullptr, 0, 0, 0},
        {"String", "x", "kept as is ", TextValue("kept as is "), nullptr, 0, 0, 0},
        {"File", "x", "name.txt", TextValue("x"), nullptr, 0, 0, 0},
        {"Select", "x", "Red", TextValue("Red"), nullptr, 0, 0, 0},
    };
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " <" + c.cell + ">");
        HDBField* field = Field(NewField(fields, c.type, c.type, nullptr, 1, 2));
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        InterfaceOf<HRecord>(record)->SetValue(field->GetID(), TextValue(c.before));
        SetHiddenValue(record, field->GetID(), TextValue("old hidden"));
        HDBCSVFieldProperties statistics;
        SetFieldValueFromText(record, field, field->GetType(), c.cell, &statistics);
        EXPECT_EQ(ValueOf(record, field->GetID()), c.stored);
        if (c.hidden) {
            EXPECT_STREQ(GetHiddenValue(record, field->GetID()).GetString(), c.hidden);
        }
        HDBCSVFieldProperty* entry = statistics.Find(field->GetID());
        EXPECT_EQ(entry ? entry->decimals : 0, c.decimals);
        EXPECT_EQ(entry ? entry->alias : 0, c.alias);
        EXPECT_EQ(entry ? entry->textInput : 0, c.textInput);
    }
}

// The remaining types: spans, dates with times, choices that feed the
// item statistic, application links, and the types whose cell is ignored.
TEST_F(DBCSVImportTest, TheOtherFieldTypesStoreOrDropTheirCells)
{
    struct Case {
        const char* type;
        const char* cell;
        HValue stored;
        bool hiddenKept;
        std::vector<std::string> items;
        int32_t textInput;
    };
    HDateTime noon = HDateTime::None();
    noon.date.Set(2024, 1, 31);
    noon.time.Set(12, 5, 0, 0);
    HDateTime far = HDateTime::None();
    far.date.Set(2100, 6, 1); // past the default end year
    far.time.Set(8, 0, 0, 0);
    const Case cases[] = {
        {"Text", "new text", TextValue("new text"), false, {}, 0},
        {"TimeSpan", "3600", HValue().SetInt(3600), true, {}, 0},
        {"TimeSpan", "an hour", HValue(), true, {}, 0},
        {"DateTime", "2024/01/31 12:05", HValue().SetDateTime(noon), true, {}, 0},
        {"DateTime", "2100/06/01 08:00", HValue().SetDateTime(far), true, {}, 1},
        {"DateTime", "2024/13/01 10:00", HValue(), true, {}, 0},
        {"Radio", "Left", TextValue("Left"), true, {"Left"}, 0},
        {"User", "member", TextValue("member"), true, {"member"}, 0},
        {"AppFile", "33", HValue().SetInt(33), true, {}, 0},
        {"AppFile", "3.5", TextValue("x"), true, {}, 0},
        {"Numbering", "9", TextValue("x"), true, {}, 0},
        {"Relation", "9", TextValue("x"), true, {}, 0},
        {"CountButton", "9", TextValue("x"), true, {}, 0},
        {"CurTimeCalc", "9", TextValue("x"), true, {}, 0},
    };
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " <" + c.cell + ">");
        HDBField* field = Field(NewField(fields, c.type, c.type, nullptr, 1, 2));
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        InterfaceOf<HRecord>(record)->SetValue(field->GetID(), TextValue("x"));
        SetHiddenValue(record, field->GetID(), TextValue("old hidden"));
        HDBCSVFieldProperties statistics;
        SetFieldValueFromText(record, field, field->GetType(), c.cell, &statistics);
        EXPECT_EQ(ValueOf(record, field->GetID()), c.stored);
        EXPECT_EQ(GetHiddenValue(record, field->GetID()).IsEmpty(), !c.hiddenKept);
        HDBCSVFieldProperty* entry = statistics.Find(field->GetID());
        std::vector<std::string> items;
        for (HStringList::Node* node = entry ? entry->items.GetHeadPosition() : nullptr; node; node = node->pNext)
            items.emplace_back(node->item.GetText() ? node->item.GetText() : "");
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(entry ? entry->textInput : 0, c.textInput);
    }

    // Without statistics (merging into a database) a check box cell
    // follows the order of the field's options.
    HDBField* boxes = Field(NewField(fields, "Boxes", "CheckBoxList", nullptr, 1, 2));
    auto* options = InterfaceOf<HVector>(GetChildObject(boxes, "Options", IFACE_VECTOR, "Items"));
    for (const char* option : {"A", "B", "C"})
        options->Add(TextValue(option));
    HDBRecord* record = NewRecordInDatabase(Inner(), 0);
    SetFieldValueFromText(record, boxes, boxes->GetType(), "C,A", nullptr);
    EXPECT_EQ(TextOf(record, boxes->GetID()), "A,C");
}

TEST_F(DBCSVImportTest, TextAndURLCellsThatAreEmptyDropTheHiddenValueToo)
{
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    for (const char* type : {"Text", "URL", "String"}) {
        SCOPED_TRACE(type);
        HDBField* field = Field(NewField(fields, type, type, nullptr, 1, 2));
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        SetHiddenValue(record, field->GetID(), TextValue("alias"));
        SetFieldValueFromText(record, field, field->GetType(), "", nullptr);
        EXPECT_EQ(GetHiddenValue(record, field->GetID()).IsEmpty(), std::string(type) != "String");
    }
}

// The statistic of a check box list orders the items it knows first:
// having seen A and B, the cell "B,C,A" is stored as "A,B,C"; without
// statistics the field's options order the cell.
TEST_F(DBCSVImportTest, CheckBoxListCellsFollowTheItemsSeenBefore)
{
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    HDBField* field = Field(NewField(fields, "Boxes", "CheckBoxList", nullptr, 1, 2));
    HDBCSVFieldProperties statistics;
    const std::pair<const char*, const char*> cells[] = {
        {"A,B", "A,B"}, {"B,C,A", "A,B,C"}, {"C,D,C", "C,D"}, {"D,A", "A,D"}};
    for (const auto& [cell, stored] : cells) {
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        SetFieldValueFromText(record, field, HDBFieldDefs::kCheckBoxList, cell, &statistics);
        EXPECT_EQ(TextOf(record, field->GetID()), stored) << cell;
    }
    std::vector<std::string> seen;
    for (HStringList::Node* node = statistics.Find(field->GetID())->items.GetHeadPosition(); node; node = node->pNext)
        seen.push_back(node->item.GetText());
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "D"}));

    auto* options = dynamic_cast<HValues*>(GetChildObject(field, "Options", IFACE_VECTOR, "Items"));
    for (const char* option : {"Z", "Y"})
        options->Add(TextValue(option));
    HDBRecord* record = NewRecordInDatabase(Inner(), 0);
    SetFieldValueFromText(record, field, HDBFieldDefs::kCheckBoxList, "Y,Q,Z,Y", nullptr);
    EXPECT_EQ(TextOf(record, field->GetID()), "Z,Y,Q");
}

// At most 500 distinct choice texts are collected per field.
TEST_F(DBCSVImportTest, ChoiceStatisticsStopAtFiveHundredItems)
{
    HDBCSVFieldProperty entry;
    for (int i = 0; i < 600; ++i)
        entry.AddItem(std::to_string(i % 550).c_str());
    EXPECT_EQ(entry.items.GetCount(), HDBCSVFieldProperty::kMaxItems);
    HDBCSVFieldProperties list;
    EXPECT_EQ(&list.GetOrAdd(5), &list.GetOrAdd(5));
    EXPECT_EQ(list.GetOrAdd(6).decimals, 0);
    EXPECT_EQ(list.GetCount(), 2);
}

// Rows counted from 98800 on: the first batch of 1000 is flushed, the
// 201st row of the next call is the 100001st record and fails with 14013;
// a process that then ends without its commit leaves the store as it was.
TEST_F(DBCSVImportTest, TheRecordPastTheLimitFailsAndNothingStays)
{
    const uint32_t kept = Insert(owner, TextValue("before"), Real(1));
    std::vector<Row> rows;
    for (int i = 1; i <= 1500; ++i)
        rows.push_back({"t" + std::to_string(i % 9), std::to_string(i)});
    const std::string path = PathOf("limit.csv");
    WriteCSV(path, rows, "utf-8");
    KilledInChild([&] {
        HDBCSVFieldDraft draft("", true);
        Columns(draft, {});
        HDBCSVReader reader;
        if (!reader.Open(path.c_str()))
            return 6;
        int32_t counter = kMaxCSVImportRecords - 1200;
        if (ImportCSVRows(did, reader, false, true, false, counter, draft, nullptr) != 1)
            return 7;
        const int code = ThrownCode<HToolsException>(
            [&] { ImportCSVRows(did, reader, false, true, false, counter, draft, nullptr); });
        if (code != 14013 || counter != kMaxCSVImportRecords)
            return 8;
        raise(SIGKILL);
        return 9;
    });
    EXPECT_EQ(ByNumber(1)->GetID(), kept);
    EXPECT_EQ(ByNumber(2), nullptr);
    ExpectIndexes();
}

// A numbered file of 2500 rows: the process is killed while its second
// batch is half done. The store then holds what it held before, every
// index in step, so that the same file imported again makes every record
// once and the database ends as the file says.
TEST_F(DBCSVImportTest, AnImportKilledInTheMiddleLeavesTheStoreAsItWasAndRunsAgain)
{
    std::vector<Row> rows = {{"No", "Title", "Amount", "Memo"}};
    for (int i = 1; i <= 2500; ++i)
        rows.push_back({i % 5 == 0 ? std::string() : std::to_string(i), "t" + std::to_string(i % 13),
                        std::to_string(i % 17) + ".5", "m"});
    const std::string path = PathOf("killed.csv");
    WriteCSV(path, rows, "utf-8-sig");
    const uint32_t before = Insert(second, TextValue("before"), Real(3));
    KilledInChild([&] {
        // Half-way through the second batch.
        GetDBRecordEditorHooks().taskAfterAdd = [](uint32_t, int32_t number, uint32_t) {
            if (number == 1499)
                raise(SIGKILL);
            return false;
        };
        HDBCSVFieldDraft draft("", true);
        Columns(draft, {"RNumber"});
        try {
            ImportCSVFile(did, path.c_str(), "UTF-8", true, false, draft, nullptr);
        } catch (...) {
            return 6;
        }
        return 7;
    });
    EXPECT_EQ(ByNumber(1)->GetID(), before);
    EXPECT_EQ(ByNumber(2), nullptr) << "nothing of the killed import";
    ExpectIndexes();

    system.requestTime += 10;
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {"RNumber"});
    EXPECT_EQ(ImportCSVFile(did, path.c_str(), "UTF-8", true, false, draft, nullptr), 2500);
    // Numbered rows keep their number (row 1 overwrites the record before),
    // the others follow from 2501 in file order.
    int32_t next = 2499;
    for (int32_t i = 1; i <= 2500; ++i) {
        const int32_t number = i % 5 == 0 ? ++next : i;
        HObject* record = ByNumber(number);
        ASSERT_NE(record, nullptr) << number;
        const bool overwritten = record->GetID() == before;
        model[record->GetID()] = {overwritten ? second->GetID() : owner->GetID(),
                                  TextValue(("t" + std::to_string(i % 13)).c_str()), Real(i % 17 + 0.5),
                                  overwritten ? model[before].created : system.requestTime, system.requestTime};
    }
    EXPECT_EQ(ByNumber(next + 1), nullptr);
    EXPECT_EQ(model.size(), 2500u);
    ExpectIndexes();
}

} // namespace

namespace {

// A field that forbids duplicates and holds one value twice after the
// import fails the check with 13952, when the check covers it.
TEST_F(DBCSVImportTest, ADuplicateInAUniqueFieldFailsTheCheck)
{
    const uint32_t code = NewUniqueField("Code");
    const std::string path = PathOf("twice.csv");
    WriteCSV(path, {{"a", "1", "", "same"}, {"b", "2", "", "other"}, {"c", "3", "", "same"}}, "utf-8");
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {});
    draft.Add(std::to_string(code).c_str());
    EXPECT_EQ(ImportCSVFile(did, path.c_str(), "", false, false, draft, nullptr), 3);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckCSVImportDuplicates(did, &draft); }), 13952);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckCSVImportDuplicates(did, nullptr); }), 13952);
    HDBCSVFieldDraft withoutCode("", true);
    Columns(withoutCode, {});
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckCSVImportDuplicates(did, &withoutCode); }), -1);
    Field(code)->SetProperty("NotDuplicate", 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckCSVImportDuplicates(did, nullptr); }), -1);
}

} // namespace

namespace {

// A database made from a file: the records come from the draft's file and
// the fields' settings from what the cells showed (the most decimals, a
// label after a URL, a year outside the date pickers, the choice texts and
// the users they name); the file goes once the request commits.
TEST_F(DBCSVImportTest, ANewDatabaseTakesItsFieldSettingsFromTheFile)
{
    system.fileDirectory = scratch / "files";
    std::filesystem::create_directories(system.fileDirectory);
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    const uint32_t price = NewField(fields, "Price", "Number", nullptr, 1, 2);
    const uint32_t site = NewField(fields, "Site", "URL", nullptr, 1, 2);
    const uint32_t day = NewField(fields, "Day", "Date", nullptr, 1, 2);
    const uint32_t color = NewField(fields, "Color", "Select", nullptr, 1, 2);
    const uint32_t tags = NewField(fields, "Tags", "CheckBoxList", nullptr, 1, 2);
    const uint32_t person = NewField(fields, "Person", "User", nullptr, 1, 2);
    const std::string key = HDBDraftKey(nullptr).GetText().GetText();
    // The column draft holds no record-information column.
    ASSERT_TRUE(HDBDraftKey(key.c_str()).CreateFolder());
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
    // Columns: title, amount, memo, then the six fields above.
    WriteCSV(path.GetText(),
             {{"Title", "Amount", "Memo", "Price", "Site", "Day", "Color", "Tags", "Person"},
              {"a", "1", "", "1.5", "https://example.com,Home", "2024/05/01", "Red", "A,B", "SECOND"},
              {"b", "2", "", "2.125", "https://example.org", "1985/01/02", "Blue", "B,C,A", "nobody"},
              {"c", "3", "", "3", "", "2024/05/03", "Red", "", "member"}},
             "utf-8");
    system.actions.actions.clear();
    EXPECT_EQ(ImportCSVIntoNewDatabase(did, key.c_str(), true, ""), 3);
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + std::string(path.GetText())}));
    EXPECT_EQ(TextOf(ByNumber(2), tags), "A,B,C") << "the items seen first lead";
    EXPECT_STREQ(GetHiddenValue(ByNumber(1), site).GetString(), "Home");
    EXPECT_EQ(Field(price)->GetProperty("Decimal")->GetInt(), 3);
    EXPECT_EQ(Field(site)->GetProperty("Alias")->GetInt(), 1);
    EXPECT_EQ(Field(day)->GetProperty("Text")->GetInt(), 1) << "1985 lies before the pickers' years";
    const auto itemsOf = [&](uint32_t fid, const char* name) {
        std::vector<std::string> texts;
        auto* items = dynamic_cast<HValues*>(Field(fid)->GetObject(name));
        for (int32_t i = 0; items && i < items->GetCount(); ++i) {
            const HValue* item = items->GetAt(i);
            texts.push_back(item->GetTag() == HValue::kInteger ? std::to_string(item->GetInt()) : item->GetString());
        }
        return texts;
    };
    EXPECT_EQ(itemsOf(color, "Options"), (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_EQ(itemsOf(tags, "Options"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(itemsOf(person, "UIDs"),
              (std::vector<std::string>{std::to_string(second->GetID()), std::to_string(member->GetID())}));
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ImportCSVIntoNewDatabase(did, "", true, ""); }), 101);
}

} // namespace

namespace {

// An import that wrote records leaves its operation-log line with the
// count, the command-line job its own; an import of nothing leaves none.
TEST_F(DBCSVImportTest, AnImportIsLoggedWithItsRecordCount)
{
    system.fileDirectory = scratch / "file";
    GetOrCreateLibraryLogConf(Inner())->SetProperty("FileIO", 1);
    ReportCSVImport(did, 0, false);
    EXPECT_TRUE(OperationLogLines(did).empty());
    ReportCSVImport(did, 12, false);
    ReportCSVImport(did, 3, true);
    EXPECT_EQ(OperationLogLines(did), (std::vector<std::string>{"CSV読み込み|レコード数=12|",
                                                                "コマンドラインCSV読み込み|レコード数=3|"}));
}

} // namespace

namespace {

// A "Creator" cell names the creator only in the administrator's and the
// command-line job's imports; an ordinary user's rows are the user's own,
// in every creator copy.
TEST_F(DBCSVImportTest, ACreatorCellCountsOnlyForTheAdministratorAndTheJob)
{
    static bool s_commandLine = false;
    GetDBShellHooks().isCommandLine = [] { return s_commandLine; };
    const struct {
        bool admin;
        bool commandLine;
        bool fromFile;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    const std::string path = PathOf("creator.csv");
    WriteCSV(path, {{"second", "made", "1", ""}}, "utf-8");
    int32_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.admin) + std::to_string(c.commandLine));
        system.admin = c.admin;
        s_commandLine = c.commandLine;
        HDBCSVFieldDraft draft("", true);
        Columns(draft, {"Creator"});
        ASSERT_EQ(ImportCSVFile(did, path.c_str(), "", false, false, draft, nullptr), 1);
        HObject* record = ByNumber(++number);
        ASSERT_NE(record, nullptr);
        HTarget* creator = c.fromFile ? second : owner;
        EXPECT_EQ(record->GetProperty("UID")->GetDWord(), creator->GetID());
        EXPECT_STREQ(record->GetProperty("Creater")->GetString(), creator->GetProperty("Name")->GetString());
        model[record->GetID()] = {creator->GetID(), TextValue("made"), Real(1), system.requestTime,
                                  system.requestTime};
    }
    s_commandLine = false;
    ExpectIndexes();
}

// A value twice in a field that forbids duplicates, the second time in row
// 2500: the check fails after three batches, and the store, its
// transaction dropped as a failed request drops it, holds what it held.
TEST_F(DBCSVImportTest, ADuplicateInTheLastBatchLeavesNothingOfTheEarlierOnes)
{
    const uint32_t code = NewUniqueField("Code");
    Insert(second, TextValue("before"), Real(2));
    ASSERT_TRUE(Store()->CommitNow()) << Store()->GetErrorText();
    std::vector<Row> rows;
    for (int i = 1; i <= 2500; ++i)
        rows.push_back({"t", std::to_string(i), "", i == 2500 ? "c7" : "c" + std::to_string(i)});
    const std::string path = PathOf("late.csv");
    WriteCSV(path, rows, "utf-8");
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {});
    draft.Add(std::to_string(code).c_str());
    EXPECT_EQ(ImportCSVFile(did, path.c_str(), "", false, true, draft, nullptr), 2500);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckCSVImportDuplicates(did, &draft); }), 13952);
    Store()->Reopen();
    EXPECT_EQ(ByNumber(2), nullptr);
    ExpectIndexes();
}

// The write right on each record an import overwrites: the owner may edit
// only his own records, so a file that also names another user's record
// fails with 13723, after a full batch of new rows, and leaves the store as
// it was; without that row the owner's records are overwritten.
TEST_F(DBCSVImportTest, OverwritingARecordTheUserMayNotEditFailsTheImport)
{
    Grant(Inner(), HDBBaseAccess::kRead | HDBBaseAccess::kCreate)
        ->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    const uint32_t mine = Insert(owner, TextValue("mine"), Real(1));
    const uint32_t theirs = Insert(second, TextValue("theirs"), Real(2));
    ASSERT_TRUE(Store()->CommitNow()) << Store()->GetErrorText();
    std::vector<Row> rows = {{"1", "mine changed", "10", ""}};
    for (int i = 0; i < 1200; ++i)
        rows.push_back({std::to_string(100 + i), "new", "3", ""});
    rows.push_back({"2", "theirs changed", "20", ""});
    const std::string refused = PathOf("refused.csv");
    WriteCSV(refused, rows, "utf-8");
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {"RNumber"});
    EXPECT_EQ(ThrownCode<HToolsException>(
                  [&] { ImportCSVFile(did, refused.c_str(), "", false, true, draft, nullptr); }),
              13723);
    Store()->Reopen();
    EXPECT_EQ(TextOf(ByNumber(1), title), "mine");
    EXPECT_EQ(TextOf(ByNumber(2), title), "theirs");
    EXPECT_EQ(ByNumber(100), nullptr);
    ExpectIndexes();

    const std::string allowed = PathOf("allowed.csv");
    WriteCSV(allowed, {{"1", "mine changed", "10", ""}}, "utf-8");
    EXPECT_EQ(ImportCSVFile(did, allowed.c_str(), "", false, true, draft, nullptr), 1);
    EXPECT_EQ(TextOf(ByNumber(1), title), "mine changed");
    model[mine] = {owner->GetID(), TextValue("mine changed"), Real(10), model[mine].created, system.requestTime};
    EXPECT_EQ(model.count(theirs), 1u);
    ExpectIndexes();
}

// Windows-31J files as Python's cp932 codec writes them: every character
// it decodes (NEC and IBM extensions such as ①, ㈱, 髙; "～" U+FF5E and
// "－" U+FF0D at 0x8160 and 0x817C) reads back as Python reads it, under
// each name the file's character set goes by; a minus sign U+2212 or a
// wave dash U+301C, which the codec writes at those codes, reads as the
// full-width forms, as Windows reads them.
TEST_F(DBCSVImportTest, WindowsThirtyOneJFilesReadAsPythonsCodecReadsThem)
{
    const std::string path = PathOf("cp932.csv");
    const std::string rowsJson = RunPythonReference("../db/fixtures/write_cp932_table.py", path);
    // The rows Python read, one cell each, as JSON strings without escapes
    // but for quotes and backslashes.
    std::vector<std::string> expected;
    for (size_t at = rowsJson.find("[\""); at != std::string::npos; at = rowsJson.find("[\"", at)) {
        std::string cell;
        for (at += 2; at < rowsJson.size() && rowsJson[at] != '"'; ++at)
            cell += rowsJson[at] == '\\' ? rowsJson[++at] : rowsJson[at];
        expected.push_back(cell);
    }
    ASSERT_GT(expected.size(), 200u);
    for (const char* charset : {"cp932", "Windows-31J", "Shift_JIS", "MS932"}) {
        SCOPED_TRACE(charset);
        HDBCSVReader reader(path.c_str(), charset);
        std::vector<std::string> read;
        while (reader.FetchRow()) {
            read.push_back(reader.GetHeadPosition()->item.GetText());
            reader.ReleaseRow();
        }
        ASSERT_EQ(read.size(), expected.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], expected[i]) << "row " << i;
    }

    ASSERT_EQ(RunPythonReference("../db/fixtures/write_import_csv.py",
                                 "{\"path\": " + JsonText(path) +
                                     ", \"encoding\": \"cp932\", \"mapped\": true, "
                                     "\"rows\": [[\"①㈱髙\", \"\", \"1−2〜3∥￢\"]]}"),
              "ok\n");
    HDBCSVFieldDraft draft("", true);
    Columns(draft, {});
    ASSERT_EQ(ImportCSVFile(did, path.c_str(), "Windows-31J", false, false, draft, nullptr), 1);
    EXPECT_EQ(TextOf(ByNumber(1), title), "①㈱髙");
    EXPECT_EQ(TextOf(ByNumber(1), memo), "1－2～3∥￢");
}

} // namespace
