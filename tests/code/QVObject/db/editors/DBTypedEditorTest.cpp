// Typed value editors: each field type's form input, checked against the
// stored value; a refused input leaves every record, hidden value, file
// list, field setting and index as it was; defaults, rights, calculated and
// numbering fields, count buttons and the files of File fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ArgumentsHost.h"
#include "db/DBFieldTestSupport.h"
#include "db/DBIndexEntries.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBTypedEditorForm.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"

namespace {

HValue Text(const char* text) { return HValue().SetString(text); }
HValue Int(int32_t number) { return HValue().SetInt(number); }

using Params = std::vector<std::pair<std::string, HValue>>;
using FieldSetup = std::function<void(HDBField*)>;

// Runs a Python reference over lines of input; one answer line per line.
std::vector<std::string> PythonAnswers(const std::string& script, const std::vector<std::string>& lines)
{
    const std::string input = std::filesystem::temp_directory_path() / ("typed-editor-" + std::to_string(getpid()));
    {
        std::ofstream out(input);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    const std::string command = "python3 -c '" + script + "' < " + input;
    std::vector<std::string> answers;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            answers.push_back(line);
        }
        pclose(pipe);
    }
    std::filesystem::remove(input);
    return answers;
}

class DBTypedEditorTest : public DBFieldsTest {
protected:
    void SetUp() override
    {
        DBFieldsTest::SetUp();
        As(owner);
        GetRecordChangeSet().Reset(nullptr);
        system.fileDirectory = scratch / "files";
    }
    void TearDown() override
    {
        SetDBApplicationLinks({});
        DBFieldsTest::TearDown();
    }

    HDBField* Field(const char* type, const FieldSetup& setup = nullptr)
    {
        HDBField* field = NewField(type, type);
        if (setup)
            setup(field);
        return field;
    }
    // The field keeps a value index.
    void Indexed(HDBField* field)
    {
        auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
        ReadPayload(index, IndexRecord(0, 0, 1, 2));
        EXPECT_EQ(field->SetObject("Index", index), 1);
        field->SetProperty("ValidIndex", 1);
    }
    HDBRecord* NewRecord()
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        records.push_back(record);
        return record;
    }
    // The parameter ("#" stands for the field id).
    void Param(HDBField* field, std::string name, const HValue& value)
    {
        if (const size_t at = name.find('#'); at != std::string::npos)
            name.replace(at, 1, std::to_string(field->GetID()));
        host.parameters.Add(name.c_str())->GetValue() = value;
    }
    void Form(HDBField* field, const Params& params)
    {
        host.parameters.DeleteAll();
        for (const auto& [name, value] : params)
            Param(field, name, value);
    }
    static void Options(HDBField* field, std::initializer_list<const char*> texts)
    {
        auto* options = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, HValues::kClassName));
        for (const char* text : texts)
            options->Add(Text(text));
    }

    // Everything a value editor may touch: every record's values, hidden
    // values, file lists and count-button users, every field's settings
    // and index entries.
    std::string State()
    {
        std::string state;
        for (HIterator* walk = fields->GetIterator(); walk->HasNext();) {
            auto* field = dynamic_cast<HDBField*>(walk->GetNext());
            const uint32_t id = field->GetID();
            state += "field " + std::to_string(id) + " next " + Shown(*field->GetProperty("NextNumber")) + "\n";
            if (auto* index = dynamic_cast<HDBIndexMap*>(field->GetObject("Index")))
                for (const auto& [key, record] : EntriesOf(index))
                    state += "  index " + key + " " + std::to_string(record) + "\n";
            for (HDBRecord* record : records) {
                state += "  record " + std::to_string(record->GetID()) + " " + Shown(*record->GetValue(id)) +
                         " hidden " + Shown(GetHiddenValue(record, id));
                if (HCollection* items = GetFileItems(record, id, false))
                    for (HIterator* item = items->GetIterator(); item->HasNext();) {
                        HObject* file = item->GetNext();
                        state += " file " + std::to_string(file->GetID()) + ":" + Shown(*file->GetProperty("FileName"));
                    }
                if (auto* users = InterfaceOf<HVector>(record->GetObject(("CountButtonUsers_" + std::to_string(id)).c_str())))
                    state += " users " + std::to_string(users->GetCount());
                state += "\n";
            }
        }
        return state;
    }

    // A draft file of the logged-in user holding the bytes.
    uint32_t Draft(const char* name, const std::string& bytes, int orientation = 0)
    {
        HObject* draft = HPersonalLogic::GetDraftFileSlot();
        draft->SetProperty("FileName", name);
        draft->SetProperty("Size", static_cast<int>(bytes.size()));
        draft->SetProperty("TimeStamp", HValue().SetTimeStamp(system.requestTime));
        if (orientation)
            draft->SetProperty("ExifOrientation", orientation);
        const std::filesystem::path path =
            std::filesystem::path(scratch / "files") / "Personal" / std::to_string(system.loginUser->GetID()) / std::to_string(draft->GetID());
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << bytes;
        return draft->GetID();
    }
    std::string FilePath(HObject* record, HDBField* field, uint32_t item)
    {
        HBasicString<> path;
        EXPECT_TRUE(MakeRecordFilePath(path, database->GetID(), record->GetProperty("RNumber")->GetDWord(),
                                       field->GetID(), item));
        return path.GetText();
    }
    static std::vector<std::string> FileNames(HObject* record, HDBField* field)
    {
        std::vector<std::string> names;
        if (HCollection* items = GetFileItems(record, field->GetID(), false))
            for (HIterator* walk = items->GetIterator(); walk->HasNext();)
                names.push_back(walk->GetNext()->GetProperty("FileName")->GetString());
        return names;
    }

    ArgumentsHost host;
    std::vector<HDBRecord*> records;
};

void Required(HDBField* field) { field->SetProperty("Necessary", 1); }

// The form's input for one field type, as a table: good values with what
// is stored, every refusal with its code, and the empty and boundary
// cases. Each runs as an edit of a record that held "prior"; a refusal
// must leave the whole database as it was.
TEST_F(DBTypedEditorTest, FormInputIsCheckedAndStoredPerFieldType)
{
    const HValue prior = Text("prior");
    const auto ext = [](HDBField* f) { f->SetProperty("Ext", "png;jpg"); };
    const auto bounds = [](HDBField* f) {
        f->SetProperty("Decimal", 2);
        f->SetProperty("Min", HValue().SetReal(-10));
        f->SetProperty("Max", HValue().SetReal(100));
    };
    const auto seconds = [](HDBField* f) { f->SetProperty("Second", 1); };
    const auto dayMinute = [](HDBField* f) {
        f->SetProperty("UnitDay", 1);
        f->SetProperty("UnitMinute", 1);
    };
    const auto colours = [](HDBField* f) { Options(f, {"red", "green", "blue"}); };
    const auto both = [](FieldSetup a, FieldSetup b) { return [a, b](HDBField* f) { a(f); b(f); }; };
    const struct {
        const char* what;
        const char* type;
        FieldSetup setup;
        Params params;
        int code;  // -1: stored
        std::string stored;
    } cases[] = {
        {"a text", "String", nullptr, {{"#", Text("abc")}}, -1, "3:abc"},
        {"an empty text", "String", nullptr, {}, -1, "3:"},
        {"an empty required text", "String", Required, {}, 10204, ""},
        {"a long text is kept whole", "Text", nullptr, {{"#", Text(std::string(70000, 'x').c_str())}}, -1,
         "3:" + std::string(70000, 'x')},
        {"a select value", "Select", nullptr, {{"#", Text("B")}}, -1, "3:B"},
        {"ticked boxes in option order", "CheckBoxList", colours,
         {{"#-3", Text("blue")}, {"#-1", Text("red")}, {"#-4", Text("pink")}}, -1, "3:red,blue"},
        {"no ticked box", "CheckBoxList", colours, {}, -1, "3:"},
        {"no ticked box, required", "CheckBoxList", both(colours, Required), {}, 10204, ""},
        {"an allowed image name", "Image", ext, {{"#", Text("photo.JPG")}}, -1, "3:photo.JPG"},
        {"an image name not allowed", "Image", ext, {{"#", Text("photo.exe")}}, 13716, ""},
        {"a web link", "URL", nullptr, {{"#", Text("https://example.com/a")}}, -1, "3:https://example.com/a"},
        {"a relative link", "URL", nullptr, {{"#", Text("docs/a.html")}}, -1, "3:docs/a.html"},
        {"a script link", "URL", nullptr, {{"#", Text("javascript:alert(1)")}}, 13707, ""},
        {"a script link behind blanks", "URL", nullptr, {{"#", Text(" \tJavaScript:alert(1)")}}, 13707, ""},
        {"a data link", "URL", nullptr, {{"#", Text("data:text/html,x")}}, 13707, ""},
        {"a number with its decimals", "Number", bounds, {{"#", Text("12.25")}}, -1, "2:12.250000"},
        {"a negative number", "Number", bounds, {{"#", Text("-0.5")}}, -1, "2:-0.500000"},
        {"the lower bound", "Number", bounds, {{"#", Text("-10")}}, -1, "2:-10.000000"},
        {"the upper bound", "Number", bounds, {{"#", Text("100")}}, -1, "2:100.000000"},
        {"below the lower bound", "Number", bounds, {{"#", Text("-10.01")}}, 13715, ""},
        {"above the upper bound", "Number", bounds, {{"#", Text("100.01")}}, 13715, ""},
        {"too many decimals", "Number", bounds, {{"#", Text("1.234")}}, 13715, ""},
        {"not a number", "Number", bounds, {{"#", Text("12a")}}, 13715, ""},
        {"an exponent", "Number", bounds, {{"#", Text("1e2")}}, 13715, ""},
        {"no number", "Number", bounds, {}, -1, "0:"},
        {"no number, required", "Number", both(bounds, Required), {}, 10204, ""},
        {"a ticked box", "Boolean", nullptr, {{"#", Text("1")}}, -1, "1:1"},
        {"a box not ticked", "Boolean", nullptr, {{"#", Text("0")}}, -1, "0:"},
        {"a negative flag", "Boolean", nullptr, {{"#", Text("-1")}}, -1, "1:1"},
        {"a flag that is no number", "Boolean", nullptr, {{"#", Text("on")}}, -1, "0:"},
        {"a box not sent", "Boolean", nullptr, {}, -1, "0:"},
        {"a leap day", "Date", nullptr, {{"Text#", Text("2024/2/29")}}, -1, "5:da.2024.2.29"},
        {"no leap day", "Date", nullptr, {{"Text#", Text("2023/2/29")}}, 10401, ""},
        {"a date before 1970", "Date", nullptr, {{"Text#", Text("1969/12/31")}}, -1, "5:da.1969.12.31"},
        {"a date after 2037", "Date", nullptr, {{"Text#", Text("2038/1/20")}}, -1, "5:da.2038.1.20"},
        {"month 13", "Date", nullptr, {{"Text#", Text("2024/13/1")}}, 10401, ""},
        {"a date text with words", "Date", nullptr, {{"Text#", Text("tomorrow")}}, 10401, ""},
        {"an empty date text", "Date", nullptr, {{"Text#", Text("")}}, -1, "0:"},
        {"an empty date text, required", "Date", Required, {{"Text#", Text("")}}, 10204, ""},
        {"only the year part", "Date", nullptr, {{"#.Year", Int(2024)}}, 10401, ""},
        {"no date part", "Date", nullptr, {}, -1, "0:"},
        {"no date part, required", "Date", Required, {}, 10204, ""},
        {"date parts", "Date", nullptr, {{"#.Year", Int(2024)}, {"#.Month", Int(2)}, {"#.Day", Int(3)}}, -1,
         "5:da.2024.2.3"},
        {"date parts of no day", "Date", nullptr, {{"#.Year", Int(2024)}, {"#.Month", Int(2)}, {"#.Day", Int(30)}},
         10401, ""},
        {"a date and time", "DateTime", nullptr, {{"Text#", Text("2024/2/3 9:30")}}, -1, "7:dt.2024.2.3.9.30.0"},
        {"a date and time after 2037", "DateTime", nullptr, {{"Text#", Text("2038/1/19 3:14:08")}}, -1,
         "7:dt.2038.1.19.3.14.8"},
        {"a date without its time", "DateTime", nullptr, {{"Text#", Text("2024/2/3")}}, 10415, ""},
        {"hour 24 typed", "DateTime", nullptr, {{"Text#", Text("2024/2/3 24:00")}}, 10415, ""},
        {"date-time parts without the minute", "DateTime", nullptr,
         {{"#.Year", Int(2024)}, {"#.Month", Int(2)}, {"#.Day", Int(3)}, {"#.Hour", Int(9)}}, 10415, ""},
        {"date-time parts without the second it shows", "DateTime", seconds,
         {{"#.Year", Int(2024)}, {"#.Month", Int(2)}, {"#.Day", Int(3)}, {"#.Hour", Int(9)}, {"#.Minute", Int(5)}},
         10415, ""},
        {"no date-time part", "DateTime", nullptr, {}, -1, "0:"},
        {"a time", "Time", nullptr, {{"Text#", Text("23:59:59")}}, -1, "6:tm.23.59.59"},
        {"hour 25", "Time", nullptr, {{"Text#", Text("25:00")}}, 10404, ""},
        {"minute 60", "Time", nullptr, {{"Text#", Text("9:60")}}, 10404, ""},
        {"time parts", "Time", nullptr, {{"#.Hour", Int(7)}, {"#.Minute", Int(5)}}, -1, "6:tm.7.5.0"},
        {"time parts without the minute", "Time", nullptr, {{"#.Hour", Int(7)}}, 10404, ""},
        {"time parts without the second shown", "Time", seconds, {{"#.Hour", Int(7)}, {"#.Minute", Int(5)}}, 10404,
         ""},
        {"no time part, required", "Time", Required, {}, 10204, ""},
        {"a day and thirty minutes", "TimeSpan", dayMinute,
         {{"#_Day", Text("1")}, {"#_Hour", Text("5")}, {"#_Minute", Text("30")}}, -1, "1:88200"},
        {"a span part with a letter", "TimeSpan", dayMinute, {{"#_Day", Text("1d")}}, 13911, ""},
        {"a negative span part", "TimeSpan", dayMinute, {{"#_Minute", Text("-3")}}, 13911, ""},
        {"a span beyond 32 bits", "TimeSpan", dayMinute, {{"#_Day", Text("24856")}}, 13911, ""},
        {"an empty span part, required", "TimeSpan", both(dayMinute, Required), {{"#_Day", Text("1")}}, 10204,
         ""},
        {"no span part", "TimeSpan", dayMinute, {{"#_Hour", Text("5")}}, -1, "0:"},
        {"a card", "AppAddress", nullptr, {{"#", Text("5")}}, -1, "1:5"},
        {"a card that is gone", "AppAddress", nullptr, {{"#", Text("6")}}, -1, "0:"},
        {"a card that is gone, required", "AppAddress", Required, {{"#", Text("6")}}, 10204, ""},
        {"a card id with a letter", "AppAddress", nullptr, {{"#", Text("5x")}}, 13729, ""},
        {"a shared file", "AppFile", nullptr, {{"#", Int(7)}}, -1, "1:7"},
        {"a card id where a file goes", "AppFile", nullptr, {{"#", Int(5)}}, -1, "0:"},
        {"a relation", "Relation", nullptr, {{"#", Text("1")}}, -1, "0:"},
    };
    SetDBApplicationLinks({[](uint32_t id) { return id == 5; }, [](uint32_t id) { return id == 7; }});
    HDBRecord* other = NewRecord();
    for (const auto& c : cases) {
        HDBField* field = Field(c.type, c.setup);
        Indexed(field);
        HDBRecord* record = NewRecord();
        for (HDBRecord* held : {record, other}) {
            held->SetValue(field->GetID(), prior);
            field->AddIndexEntry(held);
        }
        Form(field, c.params);
        std::unique_ptr<HDBRecordValueEditor> editor = MakeFormValueEditor(field, host.parameters);
        GetRecordChangeSet().Reset(record);
        const std::string before = State();
        const int code = ThrownCode<HToolsException>([&] { editor->EditValue(record, true); });
        EXPECT_EQ(code, c.code) << c.what;
        if (c.code >= 0) {
            EXPECT_EQ(State(), before) << c.what;
            EXPECT_TRUE(GetRecordChangeSet().GetOldValues().empty()) << c.what;
            continue;
        }
        const HValue& stored = *record->GetValue(field->GetID());
        EXPECT_EQ(Shown(stored), c.stored) << c.what;
        const IndexEntries entries = EntriesOf(dynamic_cast<HDBIndexMap*>(field->GetObject("Index")));
        EXPECT_EQ(entries.count({Shown(prior), record->GetID()}), 0u) << c.what << ": the old entry left";
        EXPECT_EQ(entries.size(), 2u) << c.what;
    }
}

// Numbers as Python's decimal reads them: every text the parser accepts has
// the decimal's value, and the bounds are judged on the exact decimal.
TEST_F(DBTypedEditorTest, NumbersAgreeWithPythonDecimal)
{
    const std::vector<std::string> texts = {"0",     "7",     "-7",    "12.5",  "12.25", "-0.01", ".5",
                                            "99.99", "100",   "100.0", "-10",   "-10.00", "-10.001", "0.07",
                                            "1.1",   "2.675", "33.33", "-9.99", "100.001", "55.55"};
    HDBField* field = Field("Number", [](HDBField* f) {
        f->SetProperty("Decimal", 3);
        f->SetProperty("Min", HValue().SetReal(-10));
        f->SetProperty("Max", HValue().SetReal(100));
    });
    const std::vector<std::string> answers = PythonAnswers(
        "import sys, decimal\n"
        "for line in sys.stdin:\n"
        "    d = decimal.Decimal(line.strip())\n"
        "    inside = decimal.Decimal(-10) <= d <= decimal.Decimal(100)\n"
        "    print(repr(float(d)) if inside else \"out\")\n",
        texts);
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        HDBRecord* record = NewRecord();
        Form(field, {{"#", Text(texts[i].c_str())}});
        HDBVantoRecordNumberValueEditor editor(field, host.parameters);
        const int code = ThrownCode<HQVException>([&] { editor.AddValue(record, true); });
        if (answers[i] == "out") {
            EXPECT_EQ(code, 13715) << texts[i];
            continue;
        }
        ASSERT_EQ(code, -1) << texts[i];
        EXPECT_EQ(record->GetValue(field->GetID())->GetDouble(), std::stod(answers[i])) << texts[i];
    }
}

// Dates typed as year/month/day are valid exactly when Python's datetime
// makes the date, across leap years and far from 1970.
TEST_F(DBTypedEditorTest, DatesAgreeWithPythonDatetime)
{
    std::vector<std::string> texts;
    for (int year : {1, 1600, 1900, 1969, 1970, 2000, 2024, 2037, 2038, 2100, 9999})
        for (int month : {0, 1, 2, 4, 12, 13})
            for (int day : {0, 1, 28, 29, 30, 31, 32})
                texts.push_back(std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day));
    const std::vector<std::string> answers = PythonAnswers(
        "import sys, datetime\n"
        "for line in sys.stdin:\n"
        "    y, m, d = map(int, line.split(\"/\"))\n"
        "    try:\n"
        "        t = datetime.date(y, m, d)\n"
        "        print(\"da.%d.%d.%d\" % (t.year, t.month, t.day))\n"
        "    except ValueError:\n"
        "        print(\"bad\")\n",
        texts);
    ASSERT_EQ(answers.size(), texts.size());
    HDBField* date = Field("Date");
    HDBField* dateTime = Field("DateTime");
    for (size_t i = 0; i < texts.size(); ++i) {
        HDBRecord* record = NewRecord();
        Form(date, {{"Text#", Text(texts[i].c_str())}});
        Param(dateTime, "Text#", Text((texts[i] + " 12:34").c_str()));
        HDBVantoRecordDateValueEditor dateEditor(date, host.parameters);
        HDBVantoRecordDateTimeValueEditor dateTimeEditor(dateTime, host.parameters);
        const int dateCode = ThrownCode<HServerException>([&] { dateEditor.AddValue(record, true); });
        const int dateTimeCode = ThrownCode<HServerException>([&] { dateTimeEditor.AddValue(record, true); });
        if (answers[i] == "bad") {
            EXPECT_EQ(dateCode, 10401) << texts[i];
            EXPECT_EQ(dateTimeCode, 10415) << texts[i];
            EXPECT_TRUE(record->GetValue(date->GetID())->IsEmpty()) << texts[i];
            continue;
        }
        EXPECT_EQ(dateCode, -1) << texts[i];
        EXPECT_EQ(Shown(*record->GetValue(date->GetID())), "5:" + answers[i]) << texts[i];
        EXPECT_EQ(Shown(*record->GetValue(dateTime->GetID())), "7:dt" + answers[i].substr(2) + ".12.34.0")
            << texts[i];
    }
}

// With "Current", a new date, time or date-time field takes the request's
// moment in local time, as Python's datetime reads the time stamp.
TEST_F(DBTypedEditorTest, CurrentDefaultsAreTheRequestsLocalMoment)
{
    const std::vector<std::string> stamps = {"0", "951750000", "1700000000", "2147483647"};
    const std::vector<std::string> answers = PythonAnswers(
        "import sys, datetime\n"
        "for line in sys.stdin:\n"
        "    t = datetime.datetime.fromtimestamp(int(line))\n"
        "    print(\"%d.%d.%d %d.%d.%d\" % (t.year, t.month, t.day, t.hour, t.minute, t.second))\n",
        stamps);
    ASSERT_EQ(answers.size(), stamps.size());
    const auto current = [](HDBField* f) { f->SetProperty("Current", 1); };
    HDBField* date = Field("Date", current);
    HDBField* time = Field("Time", current);
    HDBField* dateTime = Field("DateTime", current);
    HDBField* notCurrent = Field("Date");
    for (size_t i = 0; i < stamps.size(); ++i) {
        system.requestTime = static_cast<int32_t>(std::stoll(stamps[i]));
        HDBRecord* record = NewRecord();
        host.parameters.DeleteAll();
        for (HDBField* field : {date, time, dateTime, notCurrent})
            MakeFormValueEditor(field, host.parameters)->AddValue(record, false);
        const std::string day = answers[i].substr(0, answers[i].find(' '));
        const std::string clock = answers[i].substr(answers[i].find(' ') + 1);
        EXPECT_EQ(Shown(*record->GetValue(date->GetID())), "5:da." + day) << stamps[i];
        EXPECT_EQ(Shown(*record->GetValue(time->GetID())), "6:tm." + clock) << stamps[i];
        EXPECT_EQ(Shown(*record->GetValue(dateTime->GetID())), "7:dt." + day + "." + clock) << stamps[i];
        EXPECT_TRUE(record->GetValue(notCurrent->GetID())->IsEmpty());
    }
}

// Without input (or for a field the user may not write) each type stores
// its default, or nothing.
TEST_F(DBTypedEditorTest, DefaultsPerFieldType)
{
    const struct {
        const char* what;
        const char* type;
        FieldSetup setup;
        std::string stored;
    } cases[] = {
        {"a default text", "String", [](HDBField* f) { f->SetProperty("Default", "none yet"); }, "3:none yet"},
        {"no default text", "Text", nullptr, "3:"},
        {"a real default", "Number", [](HDBField* f) { f->SetProperty("Default", HValue().SetReal(2.5)); },
         "2:2.500000"},
        {"a text default of a number", "Number", [](HDBField* f) { f->SetProperty("Default", "abc"); }, "0:"},
        {"a ticked default", "Boolean", [](HDBField* f) { f->SetProperty("Default", 1); }, "1:1"},
        {"an unticked default", "Boolean", [](HDBField* f) { f->SetProperty("Default", 0); }, "0:"},
        {"a time-span default", "TimeSpan", [](HDBField* f) { f->SetProperty("Default", 5400); }, "1:5400"},
        {"a text time-span default", "TimeSpan", [](HDBField* f) { f->SetProperty("Default", "1:30"); }, "0:"},
        {"a date without Current", "Date", nullptr, "0:"},
        {"an application link", "AppAddress", [](HDBField* f) { f->SetProperty("Default", 5); }, "0:"},
        {"a count button", "CountButton", nullptr, "0:"},
        {"a relation", "Relation", nullptr, "0:"},
    };
    for (const auto& c : cases) {
        HDBField* field = Field(c.type, c.setup);
        HDBRecord* record = NewRecord();
        Form(field, {{"#", Text("typed")}});
        MakeFormValueEditor(field, host.parameters)->AddValue(record, false);
        EXPECT_EQ(Shown(*record->GetValue(field->GetID())), c.stored) << c.what;
    }
}

// A User field's default: the logged-in user when he or his group is
// listed, or a stored user's id, and only while the field's settings are
// newer than the last reconnection of the database root.
TEST_F(DBTypedEditorTest, UserDefaultsNameTheUserOnlyWhenCurrent)
{
    const auto listed = [](HDBField* field, const std::vector<HObject*>& who) {
        auto* ids = InterfaceOf<HVector>(GetChildObject(field, "UIDs", IFACE_VECTOR, HValues::kClassName));
        for (HObject* one : who)
            ids->Add(Int(static_cast<int32_t>(one->GetID())));
    };
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(1600000000));
    const struct {
        const char* what;
        HValue given;
        std::vector<HObject*> uids;
        HObject* actor;
        int32_t mtime;  // 0: none
        std::string stored;
    } cases[] = {
        {"a listed login", Text("login"), {owner}, owner, 0, "3:owner"},
        {"a login listed by group", Text("LOGIN"), {sales}, member, 0, "3:member"},
        {"a login not listed", Text("login"), {owner}, second, 0, "0:"},
        {"a guest", Text("login"), {owner}, nullptr, 0, "0:"},
        {"a user by id", Int(static_cast<int32_t>(second->GetID())), {}, owner, 0, "3:second"},
        {"a user by id text", Text(std::to_string(second->GetID()).c_str()), {}, owner, 0, "3:second"},
        {"an id that is no user", Int(99999), {}, owner, 0, "0:"},
        {"a group id", Int(static_cast<int32_t>(sales->GetID())), {}, owner, 0, "0:"},
        {"settings newer than the connection", Text("login"), {owner}, owner, 1600000001, "3:owner"},
        {"settings older than the connection", Text("login"), {owner}, owner, 1599999999, "0:"},
        {"an old user id", Int(static_cast<int32_t>(second->GetID())), {}, owner, 1599999999, "0:"},
    };
    for (const auto& c : cases) {
        HDBField* field = Field("User", [&](HDBField* f) { f->SetProperty("Default", c.given); });
        listed(field, c.uids);
        if (c.mtime)
            field->SetProperty("MTime", HValue().SetTimeStamp(c.mtime));
        HDBRecord* record = NewRecord();
        As(c.actor);
        HDBVantoRecordUserValueEditor(field, host.parameters).DefaultValue(record);
        As(owner);
        EXPECT_EQ(Shown(*record->GetValue(field->GetID())), c.stored) << c.what;
    }
}

// A Text field in rich-edit mode keeps the sanitised HTML as its hidden
// value and the plain text as its value; other modes and types keep no
// rich text, and an earlier one goes.
TEST_F(DBTypedEditorTest, RichTextIsSanitisedAndKeptBesideItsPlainText)
{
    const char* html = "<p>one<b>two</b></p><br><script>steal()</script><a href=\"javascript:x()\">three</a> &amp; four";
    const struct {
        const char* what;
        const char* type;
        bool editMode;
        bool rich;
    } cases[] = {
        {"a Text field in rich-edit mode", "Text", true, true},
        {"a Text field in plain mode", "Text", false, false},
        {"a String field in rich-edit mode", "String", true, false},
    };
    for (const auto& c : cases) {
        HDBField* field = Field(c.type);
        HDBRecord* record = NewRecord();
        SetHiddenValue(record, field->GetID(), Text("<i>old</i>"));
        Form(field, {{"#", Text(html)}});
        if (c.editMode)
            Param(field, "EditMode#", Text("1"));
        MakeFormValueEditor(field, host.parameters)->EditValue(record, true);
        const std::string value = record->GetValue(field->GetID())->GetString();
        const HValue& hidden = GetHiddenValue(record, field->GetID());
        if (!c.rich) {
            EXPECT_TRUE(hidden.IsEmpty()) << c.what;
            continue;
        }
        const std::string rich = hidden.GetString();
        EXPECT_NE(rich.find("<b>two</b>"), std::string::npos) << rich;
        EXPECT_EQ(rich.find("script"), std::string::npos) << rich;
        EXPECT_EQ(rich.find("steal"), std::string::npos) << rich;
        EXPECT_EQ(rich.find("javascript"), std::string::npos) << rich;
        EXPECT_EQ(value.find('<'), std::string::npos) << value;
        EXPECT_NE(value.find("onetwo"), std::string::npos) << value;
        EXPECT_NE(value.find("three & four"), std::string::npos) << value;
    }
    // HTML the sanitiser cannot read leaves both texts empty.
    HDBField* field = Field("Text");
    HDBRecord* record = NewRecord();
    Form(field, {{"#", Text("")}, {"EditMode#", Text("1")}});
    MakeFormValueEditor(field, host.parameters)->EditValue(record, true);
    EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "3:");
    EXPECT_TRUE(GetHiddenValue(record, field->GetID()).IsEmpty());
}

// A URL field with "Alias" keeps the alias as its hidden value; a change of
// the alias alone counts, unless only its ASCII case differs.
TEST_F(DBTypedEditorTest, URLAliasesAreKeptCopiedAndCompared)
{
    HDBField* field = Field("URL", [](HDBField* f) {
        f->SetProperty("Alias", 1);
        f->SetProperty("Default", "https://example.com/");
        f->SetProperty("DefaultAlias", "Example");
    });
    Indexed(field);
    HDBRecord* record = NewRecord();
    MakeFormValueEditor(field, host.parameters)->AddValue(record, false);
    EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "3:https://example.com/");
    EXPECT_EQ(Shown(GetHiddenValue(record, field->GetID())), "3:Example");
    const struct {
        const char* alias;
        bool changed;
        std::string hidden;
    } edits[] = {
        {"EXAMPLE", false, "3:EXAMPLE"},
        {"Home", true, "3:Home"},
        {"Home", false, "3:Home"},
        {"", true, "0:"},
    };
    for (const auto& e : edits) {
        Form(field, {{"#", Text("https://example.com/")}, {"#_Alias", Text(e.alias)}});
        EXPECT_EQ(MakeFormValueEditor(field, host.parameters)->EditValue(record, true), e.changed) << e.alias;
        EXPECT_EQ(Shown(GetHiddenValue(record, field->GetID())), e.hidden) << e.alias;
    }
    SetHiddenValue(record, field->GetID(), Text("Kept"));
    HDBRecord* copy = NewRecord();
    MakeFormValueEditor(field, host.parameters)->CopyValue(copy, record, false);
    EXPECT_EQ(Shown(GetHiddenValue(copy, field->GetID())), "3:Kept");
    // A refused link keeps the alias it had.
    Form(field, {{"#", Text("javascript:alert(1)")}, {"#_Alias", Text("Evil")}});
    EXPECT_EQ(ThrownCode<HQVException>([&] { MakeFormValueEditor(field, host.parameters)->EditValue(copy, true); }), 13707);
    EXPECT_EQ(Shown(GetHiddenValue(copy, field->GetID())), "3:Kept");
}

// Rights are checked by the editors themselves: a field the user may not
// write takes no form input, and a record the user may not write, create
// or delete is refused with nothing changed.
TEST_F(DBTypedEditorTest, RightsAreCheckedWhateverTheFormHolds)
{
    HDBField* locked = Field("String", [](HDBField* f) { f->SetProperty("Default", "fixed"); });
    Grant(locked, HDBBaseAccess::kRead);
    HDBField* open = Field("Number");
    HDBField* numbering = Field("Numbering", [](HDBField* f) { f->SetProperty("NextNumber", 5); });
    HDBField* count = Field("CountButton");
    HDBRecord* record = NewRecord();
    record->SetValue(locked->GetID(), Text("stored"));
    Form(locked, {{"#", Text("typed")}});
    EXPECT_FALSE(MakeFormValueEditor(locked, host.parameters)->EditValue(record, true));
    EXPECT_EQ(Shown(*record->GetValue(locked->GetID())), "3:stored");
    HDBRecord* added = NewRecord();
    MakeFormValueEditor(locked, host.parameters)->AddValue(added, true);
    EXPECT_EQ(Shown(*added->GetValue(locked->GetID())), "3:fixed");

    Grant(inner, HDBBaseAccess::kRead);
    As(member);
    const std::string before = State();
    for (HDBField* field : {open, numbering, count}) {
        Form(field, {{"#", Text("on")}});
        auto editor = MakeFormValueEditor(field, host.parameters);
        EXPECT_EQ(ThrownCode<HQVException>([&] { editor->EditValue(record, true); }), 13723) << field->GetType();
        EXPECT_EQ(ThrownCode<HQVException>([&] { editor->AddValue(added, true); }), 13724) << field->GetType();
        EXPECT_EQ(ThrownCode<HQVException>([&] { editor->RemoveValue(record); }), 13725) << field->GetType();
    }
    EXPECT_EQ(State(), before);
}

// Calculated fields are calculated on every add, copy and edit, also when
// the user may not write them; without a calculator nothing changes.
TEST_F(DBTypedEditorTest, CalculatedFieldsFollowTheirOperands)
{
    const auto oneDecimal = [](HDBField* f) { f->SetProperty("Decimal", 1); };
    HDBField* first = Field("Number", oneDecimal);
    HDBField* second = Field("Number", oneDecimal);
    HDBField* calc = Field("Calc", [](HDBField* f) { f->SetProperty("Decimal", 1); });
    Grant(calc, HDBBaseAccess::kRead);
    Indexed(calc);
    HDBCalculator* calculator = GetOrCreateCalculator(calc);
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", Int(static_cast<int32_t>(first->GetID())));
    calculator->SetProperty("Operand2", Int(static_cast<int32_t>(second->GetID())));
    calculator->SetProperty("Operator", "Plus");
    HDBRecord* record = NewRecord();
    record->SetValue(first->GetID(), HValue().SetReal(1));
    record->SetValue(second->GetID(), HValue().SetReal(0.2));
    HDBRecordNumberCalcValueEditor editor(calc);
    editor.AddValue(record, true);
    EXPECT_DOUBLE_EQ(record->GetValue(calc->GetID())->GetDouble(), 1.2);
    // Edited without input and on a field the user may not write: still
    // calculated, moved in the index and recorded as changed.
    record->SetValue(second->GetID(), HValue().SetReal(0.4));
    GetRecordChangeSet().Reset(record);
    EXPECT_TRUE(editor.EditValue(record, false));
    EXPECT_DOUBLE_EQ(record->GetValue(calc->GetID())->GetDouble(), 1.4);
    EXPECT_EQ(GetRecordChangeSet().GetOldValues().size(), 1u);
    const IndexEntries entries = EntriesOf(dynamic_cast<HDBIndexMap*>(calc->GetObject("Index")));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, Shown(*record->GetValue(calc->GetID())));
    // Unchanged operands: no change, and nothing recorded.
    GetRecordChangeSet().Reset(record);
    EXPECT_FALSE(editor.EditValue(record, true));
    EXPECT_TRUE(GetRecordChangeSet().GetOldValues().empty());
    HDBRecord* copy = NewRecord();
    copy->SetValue(first->GetID(), HValue().SetReal(10));
    editor.CopyValue(copy, record, false);
    EXPECT_DOUBLE_EQ(copy->GetValue(calc->GetID())->GetDouble(), 10);

    HDBField* bare = Field("Calc");
    HDBField* timeBare = Field("TimeCalc");
    const std::string before = State();
    EXPECT_EQ(ThrownCode<HQVException>([&] { HDBRecordNumberCalcValueEditor(bare).AddValue(record, true); }), 13863);
    EXPECT_EQ(ThrownCode<HQVException>([&] { HDBRecordTimeCalcValueEditor(timeBare).EditValue(record, true); }),
              13863);
    EXPECT_EQ(State(), before);
}

// A numbering field numbers new and copied records and never changes on
// edit; a number refused as a duplicate is given back.
TEST_F(DBTypedEditorTest, NumberingFieldsNumberNewRecordsOnly)
{
    HDBField* field = Field("Numbering", [](HDBField* f) {
        f->SetProperty("Prefix", "A-");
        f->SetProperty("ZeroSuppress", 5);
        f->SetProperty("NextNumber", 42);
        f->SetProperty("NotDuplicate", 1);
    });
    Indexed(field);
    HDBRecordNumberingValueEditor editor(field);
    HDBRecord* first = NewRecord();
    editor.AddValue(first, true);
    EXPECT_EQ(Shown(*first->GetValue(field->GetID())), "3:A-00042");
    EXPECT_EQ(Shown(GetHiddenValue(first, field->GetID())), "1:42");
    EXPECT_EQ(field->GetProperty("NextNumber")->GetInt(), 43);
    EXPECT_FALSE(editor.EditValue(first, true));
    EXPECT_EQ(Shown(*first->GetValue(field->GetID())), "3:A-00042");
    EXPECT_EQ(field->GetProperty("NextNumber")->GetInt(), 43);
    HDBRecord* copy = NewRecord();
    editor.CopyValue(copy, first, false);
    EXPECT_EQ(Shown(*copy->GetValue(field->GetID())), "3:A-00043");

    // Another record already holds the next text (typed by hand earlier).
    HDBRecord* typed = NewRecord();
    typed->SetValue(field->GetID(), Text("A-00044"));
    field->AddIndexEntry(typed);
    HDBRecord* refused = NewRecord();
    const std::string before = State();
    EXPECT_EQ(ThrownCode<HQVException>([&] { editor.AddValue(refused, true); }), 13952);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(field->GetProperty("NextNumber")->GetInt(), 44);

    field->SetProperty("NextNumber", 1000000000);
    const std::string last = State();
    EXPECT_EQ(ThrownCode<HQVException>([&] { editor.AddValue(refused, true); }), 13728);
    EXPECT_EQ(State(), last);
}

// A value refused as taken by another record puts back what the editor
// wrote besides it: the alias, the rich text, the users of a count button.
TEST_F(DBTypedEditorTest, WhatIsKeptBesideARefusedValueIsPutBack)
{
    const struct {
        const char* type;
        Params taken;
        Params edit;
    } cases[] = {
        {"URL", {{"#", Text("https://a/")}}, {{"#", Text("https://a/")}, {"#_Alias", Text("new")}}},
        {"Text", {{"#", Text("a")}}, {{"#", Text("<b>a</b>")}, {"EditMode#", Text("1")}}},
        {"CountButton", {{"#", Text("on")}}, {{"#", Text("on")}}},
    };
    for (const auto& c : cases) {
        HDBField* field = Field(c.type, [](HDBField* f) {
            f->SetProperty("NotDuplicate", 1);
            f->SetProperty("Alias", 1);
        });
        Indexed(field);
        HDBRecord* holder = NewRecord();
        Form(field, c.taken);
        As(member);
        MakeFormValueEditor(field, host.parameters)->AddValue(holder, true);
        As(owner);
        HDBRecord* record = NewRecord();
        MakeFormValueEditor(field, host.parameters)->AddValue(record, false);
        SetHiddenValue(record, field->GetID(), Text("before"));
        Form(field, c.edit);
        const std::string before = State();
        EXPECT_EQ(ThrownCode<HQVException>([&] { MakeFormValueEditor(field, host.parameters)->EditValue(record, true); }), 13952)
            << c.type;
        EXPECT_EQ(State(), before) << c.type;
    }
}

// A count button counts each logged-in user once; a copy starts at none.
TEST_F(DBTypedEditorTest, CountButtonsCountEachUserOnce)
{
    HDBField* field = Field("CountButton");
    Indexed(field);
    HDBRecord* record = NewRecord();
    MakeFormValueEditor(field, host.parameters)->AddValue(record, true);
    const struct {
        HObject* actor;
        const char* input;
        int count;
    } presses[] = {
        {owner, "on", 1}, {owner, "ON", 1}, {member, "on", 2}, {second, "maybe", 2},
        {nullptr, "on", 2}, {owner, "Off", 1}, {owner, "off", 1}, {member, "off", 0},
    };
    for (const auto& p : presses) {
        As(p.actor);
        Form(field, {{"#", Text(p.input)}});
        MakeFormValueEditor(field, host.parameters)->EditValue(record, true);
        EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "1:" + std::to_string(p.count)) << p.input;
        EXPECT_EQ(GetCountButtonUsers(record, field->GetID())->GetCount(), p.count) << p.input;
    }
    As(owner);
    Form(field, {{"#", Text("on")}});
    MakeFormValueEditor(field, host.parameters)->EditValue(record, true);
    HDBRecord* copy = NewRecord();
    MakeFormValueEditor(field, host.parameters)->CopyValue(copy, record, true);
    EXPECT_TRUE(copy->GetValue(field->GetID())->IsEmpty());
    MakeFormValueEditor(field, host.parameters)->CopyValue(copy, record, false);
    EXPECT_TRUE(copy->GetValue(field->GetID())->IsEmpty());
}

// An application link is copied only while it still names something.
TEST_F(DBTypedEditorTest, ApplicationLinksAreCopiedWhileTheyNameSomething)
{
    SetDBApplicationLinks({[](uint32_t id) { return id == 5; }, nullptr});
    HDBField* field = Field("AppAddress");
    for (const auto& [held, copied] : std::vector<std::pair<int32_t, std::string>>{{5, "1:5"}, {6, "0:"}}) {
        HDBRecord* source = NewRecord();
        source->SetValue(field->GetID(), Int(held));
        HDBRecord* copy = NewRecord();
        MakeFormValueEditor(field, host.parameters)->CopyValue(copy, source, false);
        EXPECT_EQ(Shown(*copy->GetValue(field->GetID())), copied) << held;
    }
    SetDBApplicationLinks({});
    HDBField* files = Field("AppFile");
    HDBRecord* record = NewRecord();
    Form(files, {{"#", Int(5)}});
    MakeFormValueEditor(files, host.parameters)->AddValue(record, true);
    EXPECT_TRUE(record->GetValue(files->GetID())->IsEmpty()) << "unbound, no id names a file";
}

class DBFileEditorTest : public DBTypedEditorTest {
protected:
    void SetUp() override
    {
        DBTypedEditorTest::SetUp();
        field = Field("File", [](HDBField* f) { f->SetProperty("Ext", "png;jpg"); });
        Indexed(field);
        record = NewRecord();
    }
    std::string DraftPath(uint32_t id)
    {
        return system.fileDirectory + "/Personal/" + std::to_string(system.loginUser->GetID()) + "/" +
               std::to_string(id);
    }
    void Drafts(const std::vector<uint32_t>& ids, Params more = {})
    {
        for (uint32_t id : ids)
            more.emplace_back("File#", Int(static_cast<int32_t>(id)));
        Form(field, more);
    }
    uint32_t ItemID(size_t position)
    {
        HCollection* items = GetFileItems(record, field->GetID(), false);
        HIterator* walk = items->GetIterator();
        for (size_t i = 0; i < position; ++i)
            walk->GetNext();
        return walk->GetNext()->GetID();
    }
    std::vector<std::string>& Actions() { return system.actions.actions; }

    HDBField* field = nullptr;
    HDBRecord* record = nullptr;
};

// Attached drafts become the record's files: names, sizes and orientation
// are kept, the files move (or are copied for a batch entry) once the
// stores are committed, and a moved draft is emptied.
TEST_F(DBFileEditorTest, DraftsAreAttachedAndTheirFilesQueued)
{
    const uint32_t a = Draft("a.png", "PNG!");
    const uint32_t b = Draft("b.JPG", "JPEG", 6);
    Drafts({a, b});
    HDBVantoRecordFileValueEditor editor(field, host.parameters);
    editor.AddValue(record, true);
    EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "3:a.png\r\nb.JPG");
    ASSERT_EQ(FileNames(record, field), (std::vector<std::string>{"a.png", "b.JPG"}));
    HObject* second = GetFileItems(record, field->GetID(), false)->GetByID(ItemID(1));
    EXPECT_EQ(second->GetProperty("Size")->GetInt(), 4);
    EXPECT_EQ(second->GetProperty("ExifOrientation")->GetInt(), 6);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"move " + DraftPath(a) + " -> " + FilePath(record, field, ItemID(0)),
                                                   "move " + DraftPath(b) + " -> " + FilePath(record, field, ItemID(1))}));
    auto* drafts = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
    EXPECT_TRUE(drafts->GetByID(a)->GetProperty("FileName")->IsEmpty());
    EXPECT_TRUE(editor.IsChanged(record));

    // A batch entry copies, and the draft serves the next record too.
    const uint32_t c = Draft("c.png", "PNG2");
    Actions().clear();
    Drafts({c}, {{"BatchEntry", Text("1")}});
    HDBRecord* next = NewRecord();
    HDBVantoRecordFileValueEditor(field, host.parameters).AddValue(next, true);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"copy " + DraftPath(c) + " -> " +
                                                   FilePath(next, field, GetFileItems(next, field->GetID(), false)->GetHead()->GetID())}));
    EXPECT_EQ(PropertyText(drafts->GetByID(c), "FileName"), "c.png");
}

// Every draft is checked before anything is attached: a refused one leaves
// the record, its files, the drafts and the queue as they were.
TEST_F(DBFileEditorTest, ARefusedDraftChangesNothing)
{
    const uint32_t good = Draft("good.png", "PNG!");
    const uint32_t bad = Draft("bad.exe", "MZ");
    const uint32_t gone = Draft("gone.png", "PNG!");
    std::filesystem::remove(DraftPath(gone));
    As(second);
    const uint32_t others = Draft("others.png", "PNG!");
    As(owner);
    const uint32_t emptied = Draft("x.png", "PNG!");
    HPersonalLogic::GetDraftFiles();
    InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(emptied)->RemoveProperty("FileName");
    const struct {
        const char* what;
        std::vector<uint32_t> drafts;
        bool required;
        int code;
    } cases[] = {
        {"a name the field does not allow, after a good one", {good, bad}, false, 13716},
        {"a draft of another user", {good, others}, false, 501},
        {"no such draft", {good, 999999}, false, 501},
        {"a draft slot that was emptied", {emptied}, false, 501},
        {"a draft whose file is gone", {good, gone}, false, 10302},
        {"no draft, required", {}, true, 10204},
    };
    for (const auto& c : cases) {
        field->SetProperty("Necessary", c.required ? 1 : 0);
        Drafts(c.drafts);
        Actions().clear();
        const std::string before = State();
        const int code = ThrownCode<HToolsException>(
            [&] { HDBVantoRecordFileValueEditor(field, host.parameters).AddValue(record, true); });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(State(), before) << c.what;
        EXPECT_TRUE(Actions().empty()) << c.what;
        EXPECT_EQ(PropertyText(InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(good), "FileName"),
                  "good.png")
            << c.what;
    }
}

// An edit removes the files marked for deletion and renames the value
// after the rest; a required field keeps its last file.
TEST_F(DBFileEditorTest, EditsDeleteMarkedFilesAndKeepARequiredOne)
{
    Drafts({Draft("a.png", "1"), Draft("b.png", "2"), Draft("c.png", "3")});
    HDBVantoRecordFileValueEditor(field, host.parameters).AddValue(record, true);
    const uint32_t a = ItemID(0);
    const uint32_t b = ItemID(1);
    const uint32_t c = ItemID(2);
    const std::string pathOfB = FilePath(record, field, b);
    Actions().clear();
    Drafts({}, {{"#_Delete_" + std::to_string(b), Text("1")}});
    EXPECT_TRUE(HDBVantoRecordFileValueEditor(field, host.parameters).EditValue(record, true));
    EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "3:a.png\r\nc.png");
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + pathOfB}));

    // Nothing marked and nothing attached leaves the value alone.
    Drafts({}, {{"#_Delete_" + std::to_string(b), Text("1")}});
    EXPECT_FALSE(HDBVantoRecordFileValueEditor(field, host.parameters).EditValue(record, true));

    field->SetProperty("Necessary", 1);
    Drafts({}, {{"#_Delete_" + std::to_string(a), Text("1")}, {"#_Delete_" + std::to_string(c), Text("on")}});
    Actions().clear();
    const std::string before = State();
    EXPECT_EQ(ThrownCode<HServerException>(
                  [&] { HDBVantoRecordFileValueEditor(field, host.parameters).EditValue(record, true); }),
              10204);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(Actions().empty());

    // Replacing the last file with a new draft is allowed.
    Drafts({Draft("d.jpg", "4")}, {{"#_Delete_" + std::to_string(a), Text("1")}, {"#_Delete_" + std::to_string(c), Text("1")}});
    EXPECT_TRUE(HDBVantoRecordFileValueEditor(field, host.parameters).EditValue(record, true));
    EXPECT_EQ(Shown(*record->GetValue(field->GetID())), "3:d.jpg");
}

// Removing a record's value queues its files' removal; a copy copies the
// source's files.
TEST_F(DBFileEditorTest, RemovalAndCopyFollowTheFiles)
{
    Drafts({Draft("a.png", "1")});
    HDBVantoRecordFileValueEditor(field, host.parameters).AddValue(record, true);
    const std::string path = FilePath(record, field, ItemID(0));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "1";
    Actions().clear();
    HDBRecord* copy = NewRecord();
    Form(field, {});
    HDBVantoRecordFileValueEditor(field, host.parameters).CopyValue(copy, record, false);
    EXPECT_EQ(Shown(*copy->GetValue(field->GetID())), "3:a.png");
    EXPECT_EQ(FileNames(copy, field), (std::vector<std::string>{"a.png"}));
    ASSERT_EQ(Actions().size(), 1u);
    EXPECT_EQ(Actions()[0].rfind("copy " + path + " -> ", 0), 0u) << Actions()[0];
    Actions().clear();
    HDBVantoRecordFileValueEditor(field, host.parameters).RemoveValue(record);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"remove " + path}));
    EXPECT_TRUE(FileNames(record, field).empty());
    EXPECT_TRUE(EntriesOf(dynamic_cast<HDBIndexMap*>(field->GetObject("Index"))).count({Shown(*record->GetValue(field->GetID())), record->GetID()}) == 0);
}

} // namespace
