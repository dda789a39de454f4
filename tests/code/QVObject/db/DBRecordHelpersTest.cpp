// The record helpers: values typed into the record form, the validity of
// dates and times, hidden values, the files of File and Image fields and
// their queued moves, links for notice mails, and simple replies on record
// comments with who may give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "DBDateTestSupport.h"
#include "DBTestSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordFormInput.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/DBRecordSimpleReply.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "ThrownCode.h"
#include "cabinet/CabinetUploads.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"

namespace {

// Each test puts form parameters into the host, calls a helper on the record and reads the stored
// value back. Parameters and record live through the whole test, so tests running over a table of
// cases reset both at the start of each case.
class DBRecordHelpersTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        As(owner);
        record = NewRecordInDatabase(inner, 0);
    }

    // The parameter of the name ("#" stands for the field id).
    void Param(uint32_t fieldID, std::string name, const HValue& value)
    {
        // Only the first "#" is replaced: for field 12, "#_Alias" becomes "12_Alias" and "Text#"
        // becomes "Text12". A name without one, such as "BatchEntry", is used as it is and the id
        // does not matter.
        if (const size_t at = name.find('#'); at != std::string::npos)
            name.replace(at, 1, std::to_string(fieldID));
        host.parameters.Add(name.c_str())->GetValue() = value;
    }
    void Param(uint32_t fieldID, const std::string& name, const char* text)
    {
        Param(fieldID, name, HValue().SetString(text));
    }
    const HValue& ValueOf(uint32_t fieldID) { return *record->GetValue(fieldID); }
    // Tells a field without a value, "(none)", from one that stores an empty text, which many
    // cases below need kept apart.
    std::string TextOf(uint32_t fieldID)
    {
        return ValueOf(fieldID).GetTag() == HValue::kEmpty ? "(none)" : ValueOf(fieldID).GetString();
    }

    ArgumentsHost host;
    HDBRecord* record = nullptr;
};


} // namespace

// An optional field stores an empty text when one is sent but loses its value when the parameter
// is absent. A required one refuses both with 10204 and keeps what it had.
TEST_F(DBRecordHelpersTest, FormValuesAreStoredAsTextsAndARequiredOneMustBeThere)
{
    const uint32_t id = 31;
    const struct {
        HValue given;  // empty tag: no parameter
        bool required;
        int code;
        std::string stored;
    } cases[] = {
        {HValue().SetString("abc"), true, -1, "abc"},
        {HValue().SetInt(42), false, -1, "42"},
        {HValue().SetReal(1.5), false, -1, "1.500000"},
        {HValue().SetString(""), false, -1, ""},
        {HValue(), false, -1, "(none)"},
        {HValue().SetString(""), true, 10204, "kept"},
        {HValue(), true, 10204, "kept"},
    };
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        // The earlier value makes the outcomes distinguishable: "kept" means untouched, "(none)"
        // means removed.
        record->SetValue(id, HValue().SetString("kept"));
        // Decided by the tag, not by emptiness, so that an empty string is still sent as a
        // parameter.
        if (c.given.GetTag() != HValue::kEmpty)
            Param(id, "#", c.given);
        // ThrownCode answers -1 when nothing is thrown, here and in the other tables.
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetValueFromRequest(record, id, host.parameters, c.required); }),
                  c.code);
        EXPECT_EQ(TextOf(id), c.stored);
        // The number 42 has to end up as the text "42", so the type is checked besides the
        // characters. Empty values are skipped, as an absent one has no string tag.
        if (c.code < 0 && !ValueOf(id).IsEmpty()) {
            EXPECT_EQ(ValueOf(id).GetTag(), HValue::kString);
        }
    }
}

TEST_F(DBRecordHelpersTest, AnAliasGoesIntoTheHiddenValueAndAnEmptyOneRemovesIt)
{
    const uint32_t id = 12;
    Param(id, "#", "https://example.com/");
    Param(id, "#_Alias", "Example");
    SetValueWithAliasFromRequest(record, id, host.parameters, false);
    EXPECT_EQ(TextOf(id), "https://example.com/");
    EXPECT_STREQ(GetHiddenValue(record, id).GetString(), "Example");

    // The second request meets a record that still has the alias of the first, so the empty alias
    // has something to remove.
    host.parameters.DeleteAll();
    Param(id, "#", "https://example.org/");
    Param(id, "#_Alias", "");
    SetValueWithAliasFromRequest(record, id, host.parameters, false);
    EXPECT_TRUE(GetHiddenValue(record, id).IsEmpty());
    // Only the value goes; the object that holds hidden values stays on the record.
    EXPECT_NE(record->GetObject("Hidden1"), nullptr);
    RemoveHiddenValue(record, 99);  // nothing to remove
}

// A box is sent as field id, dash and the position of its option, counted from 1. The stored text
// follows the options, not the request: "blue" at 3 sent before "red" at 1 still gives "red,blue".
TEST_F(DBRecordHelpersTest, TickedBoxesAreJoinedInOptionOrder)
{
    HDBField* field = NewField("CheckBoxList");
    auto* options = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, HValues::kClassName));
    for (const char* option : {"red", "green", "blue"})
        options->Add(HValue().SetString(option));
    const uint32_t id = field->GetID();
    // With three options, position 4 lies beyond the list and position 0 before it, so neither
    // counts. A box sent with an empty value is not ticked, and with no ticked box left the value
    // is removed.
    const struct {
        std::vector<std::pair<const char*, const char*>> ticked;
        std::string stored;
    } cases[] = {
        {{{"#-1", "red"}, {"#-3", "blue"}}, "red,blue"},
        {{{"#-3", "blue"}, {"#-1", "red"}}, "red,blue"},
        {{{"#-2", "green"}, {"#-4", "beyond the options"}}, "green"},
        {{{"#-1", ""}, {"#-0", "red"}}, "(none)"},
        {{}, "(none)"},
    };
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        // Any earlier value will do: it proves that "(none)" comes from a removal and not from a
        // field that was never set.
        record->SetValue(id, HValue().SetString("before"));
        for (const auto& [name, value] : c.ticked)
            Param(id, name, value);
        SetCheckBoxListValueFromRequest(record, field, host.parameters);
        EXPECT_EQ(TextOf(id), c.stored);
    }
}

// The span is stored in seconds: 1 day, 2 hours, 3 minutes and 4 seconds give 86400 + 7200 + 180 +
// 4 = 93784. Signs, blanks and letters are refused with 13911, and so is a total above 2147483647.
TEST_F(DBRecordHelpersTest, TimeSpansAddTheShownUnitsAndRefuseAnythingButDigits)
{
    HDBField* field = NewField("TimeSpan");
    const uint32_t id = field->GetID();
    // 24856 days would be 2147558400 seconds, just past the limit, while each number alone looks
    // harmless. A part whose unit is not shown is ignored, so minutes sent to an hours-only field
    // store nothing. A sent zero is stored as "0", unlike parts that are all empty.
    const struct {
        const char* units;  // of "dhms" those shown
        std::vector<std::pair<const char*, const char*>> parts;
        int code;
        std::string stored;
    } cases[] = {
        {"h", {{"#_Hour", "2"}}, -1, "7200"},
        {"h", {{"#_Hour", "2h"}}, 13911, "kept"},
        {"h", {{"#_Hour", "-2"}}, 13911, "kept"},
        {"h", {{"#_Hour", " 2"}}, 13911, "kept"},
        {"h", {{"#_Minute", "30"}}, -1, "(none)"},
        {"dhms", {{"#_Day", "1"}, {"#_Hour", "2"}, {"#_Minute", "3"}, {"#_Second", "4"}}, -1, "93784"},
        {"ms", {{"#_Minute", "0"}}, -1, "0"},
        {"dhms", {{"#_Day", ""}, {"#_Second", ""}}, -1, "(none)"},
        {"s", {{"#_Second", "2147483647"}}, -1, "2147483647"},
        {"s", {{"#_Second", "2147483648"}}, 13911, "kept"},
        {"d", {{"#_Day", "24856"}}, 13911, "kept"},
        {"d", {{"#_Day", "99999999999999999999"}}, 13911, "kept"},
    };
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        const std::string units = c.units;
        field->SetProperty("UnitDay", units.find('d') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitHour", units.find('h') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitMinute", units.find('m') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitSecond", units.find('s') != std::string::npos ? 1 : 0);
        // A unit that is not shown should have no property at all, not one set to 0, so the zeros
        // written above are taken off again. This also clears units left over from the previous
        // case.
        for (const char* unset : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"}) {
            if (field->GetProperty(unset)->GetInt() == 0)
                field->RemoveProperty(unset);
        }
        record->SetValue(id, HValue().SetString("kept"));
        for (const auto& [name, value] : c.parts)
            Param(id, name, value);
        EXPECT_EQ(ThrownCode<HQVException>([&] { SetTimeSpanValueFromRequest(record, field, host.parameters); }),
                  c.code)
            << c.units << " " << (c.parts.empty() ? "" : c.parts[0].second);
        // A refusal must leave "kept" in place, even though some parts may have been read before
        // the bad one.
        EXPECT_EQ(TextOf(id), c.stored) << c.units;
    }
}

// A value is unset only when all its parts are: a real month with no year, or a set time with an
// unset date, is malformed. The combined check reports 10415 whichever half is wrong.
TEST_F(DBRecordHelpersTest, DateChecksTellValidUnsetAndMalformedValues)
{
    const HDate unsetDate = D(HDate::kNoYear, 255, 255);
    const HTime unsetTime = T(255, 255, 255, 255);
    // 2024 is a leap year and 2023 is not, which separates the two 29 February cases. Hour 24
    // passes only as exactly 24:00:00.00; one second or one hundredth more is refused. A value of
    // another type is refused too, not taken as unset.
    const struct {
        const char* what;
        int (*check)(const HValue&);
        HValue value;
        int result;  // 0 valid, 1 unset, else the code thrown
    } cases[] = {
        {"date", &CheckDateValue, Date(2024, 2, 29), 0},
        {"date", &CheckDateValue, Date(2023, 2, 29), 10401},
        {"date", &CheckDateValue, Date(2024, 13, 1), 10401},
        {"date", &CheckDateValue, Date(2024, 1, 0), 10401},
        {"date", &CheckDateValue, DateValue(unsetDate), 1},
        {"date", &CheckDateValue, Date(HDate::kNoYear, 1, 1), 10401},
        {"date", &CheckDateValue, HValue().SetString("2024/01/01"), 10401},
        {"time", &CheckTimeValue, Time(23, 59, 59, 99), 0},
        {"time", &CheckTimeValue, Time(24, 0, 0, 0), 0},
        {"time", &CheckTimeValue, Time(24, 0, 1, 0), 10404},
        {"time", &CheckTimeValue, Time(24, 0, 0, 1), 10404},
        {"time", &CheckTimeValue, Time(23, 60, 0, 0), 10404},
        {"time", &CheckTimeValue, Time(1, 2, 3, 100), 10404},
        {"time", &CheckTimeValue, TimeValue(unsetTime), 1},
        {"time", &CheckTimeValue, Time(255, 255, 255, 0), 10404},
        {"time", &CheckTimeValue, Date(2024, 1, 1), 10404},
        {"date-time", &CheckDateTimeValue, DateTimeValue(D(2024, 2, 3), T(24, 0, 0, 0)), 0},
        {"date-time", &CheckDateTimeValue, DateTimeValue(D(2024, 2, 30), T(1, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(D(2024, 2, 3), T(25, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(D(2024, 2, 3), unsetTime), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(unsetDate, unsetTime), 1},
        {"date-time", &CheckDateTimeValue, DateTimeValue(unsetDate, T(1, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, Date(2024, 2, 3), 10415},
    };
    for (const auto& c : cases) {
        // Starts at -1, which no case expects, so a check that neither answers nor throws as
        // listed cannot pass by chance.
        int answer = -1;
        const int code = ThrownCode<HServerException>([&] { answer = c.check(c.value); });
        // A negative code means that nothing was thrown, and then the returned answer counts;
        // otherwise the code itself is compared.
        EXPECT_EQ(code < 0 ? answer : code, c.result) << c.what << " " << HValue(c.value).GetString();
    }
}

// A value may come as typed text under "Text#", as a ready value under "#", or in parts such as
// "#.Hour". Unset input removes the stored value, or is refused with 10204 if the field is
// required; malformed input keeps the old value.
TEST_F(DBRecordHelpersTest, DateFormValuesComeFromTheirTextOrThePageValue)
{
    // The field id has nothing to do with the type 8 in the table, where 8 stands for a date, 9
    // for a time and 10 for both together.
    const uint32_t id = 8;
    const struct {
        int type;
        std::vector<std::pair<const char*, HValue>> given;
        bool required;
        int code;
        HValue stored;  // empty tag: removed; "kept": unchanged
    } cases[] = {
        {8, {{"Text#", HValue().SetString("2024/2/3")}}, false, -1, Date(2024, 2, 3)},
        {8, {{"Text#", HValue().SetString("2024/2/30")}}, false, 10401, HValue().SetString("kept")},
        {8, {{"Text#", HValue().SetString("")}}, false, -1, HValue()},
        {8, {{"Text#", HValue().SetString("")}}, true, 10204, HValue().SetString("kept")},
        {9, {{"Text#", HValue().SetString("23:59:59")}}, false, -1, Time(23, 59, 59, 0)},
        {9, {{"Text#", HValue().SetString("24:00")}}, false, 10404, HValue().SetString("kept")},
        {9, {{"Text#", HValue().SetString("23:60")}}, false, 10404, HValue().SetString("kept")},
        {10, {{"Text#", HValue().SetString("2024/2/3 9:30")}}, false, -1,
         DateTimeValue(D(2024, 2, 3), T(9, 30, 0, 0))},
        {8, {{"#", Date(2024, 12, 31)}}, false, -1, Date(2024, 12, 31)},
        {8, {{"#", Date(HDate::kNoYear, 255, 255)}}, false, -1, HValue()},
        {8, {{"#", Date(HDate::kNoYear, 255, 255)}}, true, 10204, HValue().SetString("kept")},
        {8, {{"#", Date(2024, 2, 30)}}, false, 10401, HValue().SetString("kept")},
        {9, {{"#.Hour", HValue().SetInt(7)}, {"#.Minute", HValue().SetInt(5)}}, false, -1, Time(7, 5, 0, 0)},
        {8, {}, false, -1, HValue()},
        {8, {}, true, 10204, HValue().SetString("kept")},
    };
    for (const auto& c : cases) {
        host.parameters.DeleteAll();
        record->SetValue(id, HValue().SetString("kept"));
        for (const auto& [name, value] : c.given)
            Param(id, name, value);
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetDateValueFromRequest(record, id, c.type, host.parameters, c.required); }),
                  c.code)
            << c.type << " " << (c.given.empty() ? "" : HValue(c.given[0].second).GetString());
        // The whole value is compared, not its text, so a date stored as a string would fail.
        EXPECT_TRUE(ValueOf(id) == c.stored) << HValue(ValueOf(id)).GetString();
    }
}

namespace {

// A JPEG photo whose Exif data says orientation 6 (big-endian TIFF).
constexpr char kRotatedJpegBytes[] = "\xFF\xD8\xFF\xE1\x00\x22"
                                     "Exif\0\0"
                                     "MM\x00\x2A\x00\x00\x00\x08"
                                     "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                                     "\x00\x00\x00\x00"
                                     "\xFF\xDA\x00\x04\x01\x01\xFF\xD9";
// The length is given because the bytes contain zeros, at which a plain C string would end; minus
// 1 drops the literal's own terminator. The literal is split into pieces because a hex escape
// swallows all hex digits after it: "\x22" followed directly by the E of "Exif" would be read as
// one escape.
const std::string kRotatedJpeg(kRotatedJpegBytes, sizeof kRotatedJpegBytes - 1);

// Has two records in one database, so that files can be copied from record to target. File work is
// not carried out but noted as text in the system's action list, which the tests compare word for
// word.
class DBRecordFilesTest : public DBRecordHelpersTest {
protected:
    void SetUp() override
    {
        DBRecordHelpersTest::SetUp();
        // Puts the file folder below the scratch folder, so that AddItem can write files exactly
        // where the record paths point.
        system.fileDirectory = scratch / "files";
        field = NewField("Image");
        target = NewRecordInDatabase(inner, 0);
    }
    // A file item of the record; its file is written when bytes are given.
    HObject* AddItem(HDBRecord* owner, const char* name, const std::string* bytes, int orientation = 0)
    {
        // Makes the list if the record has none yet. Without bytes the item gets neither a "Size"
        // nor a file, which is how the tests build an entry whose file is lost; an orientation of
        // 0 leaves that property off.
        HCollection* items = GetFileItems(owner, field->GetID(), true);
        HObject* item = store->CreateObject("Object");
        EXPECT_EQ(items->Add(item), 1);
        item->SetProperty("FileName", name);
        if (orientation)
            item->SetProperty("ExifOrientation", orientation);
        if (bytes) {
            item->SetProperty("Size", static_cast<int>(bytes->size()));
            const std::string path = FilePath(owner, item);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // Scratch files are named relative to the scratch folder, so its path and the slash
            // after it are cut off.
            scratch.Write(path.substr(scratch.Path().size() + 1), *bytes);
        }
        return item;
    }
    std::string FilePath(HDBRecord* owner, HObject* item)
    {
        HBasicString<> path;
        // Made with the record's number, not its object id. The path comes from the function under
        // test itself; its exact form is checked separately against a literal.
        EXPECT_TRUE(MakeRecordFilePath(path, did, owner->GetProperty("RNumber")->GetDWord(), field->GetID(), item->GetID()));
        return path.GetText();
    }
    // A reference to the live list, so a test sees actions queued after it was first read.
    std::vector<std::string>& Actions() { return system.actions.actions; }

    HDBField* field = nullptr;
    HDBRecord* target = nullptr;
};

} // namespace

TEST_F(DBRecordFilesTest, PathsAreMadeOfNumbersBelowTheFileFolder)
{
    HBasicString<> path;
    // The field comes before the record on disk: database 5, record 12, field 7 and file 30 give
    // "DB/5/7/12-30".
    ASSERT_TRUE(MakeRecordFilePath(path, 5, 12, 7, 30));
    EXPECT_STREQ(path.GetText(), (scratch / "files/DB/5/7/12-30").c_str());
    // A zero in any of the four places is refused. The path still holds the result of the call
    // before, so the empty text proves that a refusal clears it.
    for (const auto& ids : std::vector<std::vector<uint32_t>>{{0, 12, 7, 30}, {5, 0, 7, 30}, {5, 12, 0, 30}, {5, 12, 7, 0}}) {
        EXPECT_FALSE(MakeRecordFilePath(path, ids[0], ids[1], ids[2], ids[3]));
        EXPECT_STREQ(path.GetText(), "");
    }
}

TEST_F(DBRecordFilesTest, TheListIsMadeOnlyWhenAskedAndCountsItsFiles)
{
    EXPECT_EQ(GetFileItems(record, field->GetID(), false), nullptr);
    EXPECT_EQ(HasFileItems(record, field), 0);
    // Looks at the record directly to show that neither question above made a list on the way.
    EXPECT_EQ(record->GetObject(("FileItems_" + std::to_string(field->GetID())).c_str()), nullptr);
    HCollection* items = GetFileItems(record, field->GetID(), true);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(HasFileItems(record, field), 0) << "an empty list holds no file";
    AddItem(record, "a.png", nullptr);
    EXPECT_EQ(HasFileItems(record, field), 1);
    // Asking for a list to be made when one exists has to return that one; a new list would lose
    // the file just added.
    EXPECT_EQ(GetFileItems(record, field->GetID(), true), items);
}

TEST_F(DBRecordFilesTest, RemovingQueuesEveryFileAndEmptiesTheList)
{
    // A record that never had a list is accepted and queues nothing.
    RemoveRecordFieldFiles(record, field->GetID());
    EXPECT_TRUE(Actions().empty());
    HObject* first = AddItem(record, "a.png", nullptr);
    HObject* second = AddItem(record, "b.png", nullptr);
    // Worked out before the removal, because the items are gone from the list afterwards and their
    // paths are built from their ids.
    const std::vector<std::string> expected = {"remove " + FilePath(record, first), "remove " + FilePath(record, second)};
    RemoveRecordFieldFiles(record, field->GetID());
    EXPECT_EQ(Actions(), expected);
    // The list itself stays on the record, so it is found without asking for it to be made.
    EXPECT_EQ(GetFileItems(record, field->GetID(), false)->GetCount(), 0);
}

// Four sources cover the choices: no orientation stored, so the 6 in the file's Exif data is
// taken; a stored 3, which wins over that 6; a picture with none; and an entry without a file.
TEST_F(DBRecordFilesTest, CopiesTakeNamesSizesAndOrientationsAndQueueTheFilesThatExist)
{
    const std::string plain = "\x89PNG\r\n\x1A\n-not-rotated";
    HObject* photo = AddItem(record, "photo.jpg", &kRotatedJpeg);
    HObject* marked = AddItem(record, "marked.jpg", &kRotatedJpeg, 3);
    HObject* picture = AddItem(record, "picture.png", &plain);
    AddItem(record, "lost.png", nullptr);
    CopyRecordFieldFiles(target, record, field);

    HCollection* copies = GetFileItems(target, field->GetID(), false);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->GetCount(), 4);
    const struct {
        const char* name;
        HObject* from;  // null: the file is missing
        int orientation;
    } expected[] = {{"photo.jpg", photo, 6}, {"marked.jpg", marked, 3}, {"picture.png", picture, 0}, {"lost.png", nullptr, 0}};
    // Collected in list order during the walk, since each target path contains the id of a copy
    // that is known only now.
    std::vector<std::string> actions;
    HIterator* walk = copies->GetIterator();
    for (const auto& e : expected) {
        ASSERT_TRUE(walk->HasNext());
        HObject* copy = walk->GetNext();
        EXPECT_STREQ(copy->GetProperty("FileName")->GetString(), e.name);
        EXPECT_EQ(copy->GetProperty("ExifOrientation")->GetInt(), e.orientation) << e.name;
        // The lost file still gets an entry with its name, but no size and no queued copy.
        if (!e.from) {
            EXPECT_TRUE(copy->GetProperty("Size")->IsEmpty());
            continue;
        }
        EXPECT_EQ(copy->GetProperty("Size")->GetInt(), e.from->GetProperty("Size")->GetInt());
        actions.push_back("copy " + FilePath(record, e.from) + " -> " + FilePath(target, copy));
    }
    EXPECT_EQ(Actions(), actions);
    EXPECT_TRUE(photo->GetProperty("ExifOrientation")->IsEmpty()) << "the source is not changed";
}

TEST_F(DBRecordFilesTest, CopyingNeedsTheRightToReadTheSource)
{
    // The owner is given everything through "EditAccess" while the inner object grants nothing, so
    // the owner can still read the records and the second user cannot.
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    Grant(inner, 0);
    AddItem(record, "a.png", nullptr);
    As(second);
    EXPECT_EQ(ThrownCode<HQVException>([&] { CopyRecordFieldFiles(target, record, field); }), 13722);
    // The refusal comes before anything is made: the target has not even an empty list.
    EXPECT_EQ(GetFileItems(target, field->GetID(), false), nullptr);
    // The same settings let the owner through, so the refusal above was due to the user and not to
    // the item.
    As(owner);
    CopyRecordFieldFiles(target, record, field);
    EXPECT_EQ(GetFileItems(target, field->GetID(), false)->GetCount(), 1);
}

TEST_F(DBRecordFilesTest, AnUploadIsSavedOrForABatchEntryCopied)
{
    CabinetUpload upload(scratch, "photo.jpg", kRotatedJpeg);
    SaveUploadedFile(&upload, "/files/x", host.parameters);
    // This request parameter switches from saving the upload to copying its temporary file, which
    // leaves the file there for further entries.
    Param(0, "BatchEntry", "1");
    SaveUploadedFile(&upload, "/files/y", host.parameters);
    const std::vector<std::string> expected = {"save photo.jpg -> /files/x",
                                               "copy " + std::string(upload.GetTemporaryPath()) + " -> /files/y"};
    EXPECT_EQ(Actions(), expected);
}

TEST_F(DBRecordFilesTest, UploadedNamesAndContentsAreChecked)
{
    // The last extension decides, whatever its case: "a.gif.png" is an image and "a.png.exe" is
    // not. A bare "png" without a dot and a name ending in a dot have no extension to accept.
    const struct {
        const char* name;
        int image;   // code of CheckUploadImageFileName, -1 none
        int script;  // code of CheckScriptFileName
    } names[] = {
        {"a.JPG", -1, 14006}, {"a.pjpeg", -1, 14006}, {"a.jpe", -1, 14006}, {"a.gif.png", -1, 14006},
        {"a.png.exe", 13716, 14006}, {"png", 13716, 14006}, {"a.", 13716, 14006}, {"a.Js", 13716, -1},
        {"a.json", 13716, 14006},
    };
    for (const auto& n : names) {
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckUploadImageFileName(n.name); }), n.image) << n.name;
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckScriptFileName(n.name); }), n.script) << n.name;
    }
    // The leading bytes decide. "gif87a" passes in lower case, while a PNG signature cut to 6 of
    // its 8 bytes, a text picture and an empty file are refused.
    const struct {
        std::string bytes;
        int code;
    } contents[] = {
        {kRotatedJpeg, -1}, {"\x89PNG\r\n\x1A\n", -1}, {"gif87a", -1}, {"\x89PNG\r\n", 14002},
        {"<svg/>", 14002}, {"", 14002},
    };
    for (const auto& c : contents) {
        // Each case overwrites the same scratch file, so the path stays while the content changes.
        const std::string path = scratch.Write("upload", c.bytes);
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileContent(path.c_str()); }), c.code) << c.bytes;
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckUploadImageFileContent(path.c_str()); }), c.code) << c.bytes;
    }
    // A file that cannot be read gets the same code as one with the wrong content.
    EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileContent((scratch / "missing").c_str()); }), 14002);
}

namespace {

// Registers itself as the server for as long as it lives and deregisters in the destructor, so a
// test only needs to keep one on the stack. The script name it gives appears in the expected
// links.
class LinkServer : public HGeneralServer {
public:
    LinkServer() { SetServer(this); }
    ~LinkServer() override { SetServer(nullptr); }
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// Makes the arguments visible in the link: the host shows whether an external one was asked for,
// and the ending shows the user, left off for user 0.
std::string RecordedLink(const std::string& query, bool external, uint32_t userID)
{
    return std::string(external ? "https://outside.example/" : "https://gw.example/") + query +
           (userID ? "#user" + std::to_string(userID) : "");
}

} // namespace

TEST(DBRecordLinks, ViewAndRecordLinksInTheirLongAndShortForms)
{
    LinkServer server;
    HBasicString<> out;
    // Must run before a link maker is set, since it checks what happens without one.
    EXPECT_STREQ(MakeViewURL(5, out, false, 0).GetText(), "") << "no base, no link";
    SetDBMailLinkMaker(&RecordedLink);
    EXPECT_STREQ(MakeViewURL(5, out, false, 0).GetText(), "https://gw.example/qv.cgi?page=DBView&did=5");
    EXPECT_STREQ(MakeViewURL(5, out, true, 9).GetText(), "https://gw.example/qv.cgi?p=dbVW&did=5#user9");
    // The record number lies above 2147483647, so it would come out negative if it were printed as
    // a signed number.
    EXPECT_STREQ(MakeRecordURL(5, 4000000000u, out, false, 0).GetText(),
                 "https://gw.example/qv.cgi?page=DBRecord&did=5&rid=4000000000");
    EXPECT_STREQ(MakeRecordURL(5, 12, out, true, 0).GetText(), "https://gw.example/qv.cgi?p=dbRC&did=5&rid=12");
    EXPECT_STREQ(MakeExternalViewURL(5, out).GetText(), "https://outside.example/qv.cgi?page=DBView&did=5");
    EXPECT_STREQ(MakeExternalRecordURL(5, 12, out).GetText(), "https://outside.example/qv.cgi?page=DBRecord&did=5&rid=12");
    // The link maker is global and would otherwise stay set for the tests that follow.
    SetDBMailLinkMaker(nullptr);
}

namespace {

// The record comment list, where the database application has not
// registered its own yet: a list under the stored class name.
class StandInRecordComments : public HContainerList {
public:
    // Must match the name under which the list class is registered, because SetUp looks it up by
    // this name.
    static constexpr const char* kClassName = "HDBRecordComments";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

struct QueuedReply {
    std::string kind;  // "add" or "delete"
    std::string key;
    uint32_t commentID;
    std::vector<uint32_t> users;
    std::string text;
    uint32_t notified;
    std::string label;
    // Compares all members, so one vector comparison checks kind, receivers, text and label at
    // once. A "delete" leaves users, text and label empty.
    bool operator==(const QueuedReply&) const = default;
};

// Global because the queue hooks below capture nothing. SetUp empties it, as it outlives each
// test.
std::vector<QueuedReply> g_queued;

// Sets up one comment of the owner on the record, with replies switched on. The queue hooks note
// what would be sent, so a test can check the stored users and marks as well as who is told.
class DBSimpleReplyTest : public DBRecordHelpersTest {
protected:
    void SetUp() override
    {
        DBRecordHelpersTest::SetUp();
        // Finds out whether the class is registered by trying to make one; the unique_ptr disposes
        // of the trial object.
        if (std::unique_ptr<HPersist> registered{CreateRegisteredObject(StandInRecordComments::kClassName, store)};
            !registered) {
            // Static, so that the registration happens once and lasts until the program ends,
            // although SetUp runs for each test. It is passed over when the class is already
            // known, so no second one is registered under the name.
            static const HObjectRegister<StandInRecordComments> standIn;
        }
        g_queued.clear();
        HAlertQueueHooks& queue = GetAlertQueueHooks();
        queue.queueSimpleReplyAdd = [](const char* key, uint32_t commentID, const std::vector<uint32_t>& users,
                                       const char* subject, const char* text, const char* extra, uint32_t notified,
                                       const char* label) {
            EXPECT_STREQ(subject, "");
            EXPECT_STREQ(extra, "");
            g_queued.push_back({"add", key, commentID, users, text, notified, label});
        };
        queue.queueSimpleReplyDelete = [](const char* key, uint32_t commentID, uint32_t notified) {
            g_queued.push_back({"delete", key, commentID, {}, "", notified, ""});
        };
        config = GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object");
        config->SetProperty("IsValid", 1);
        config->SetProperty("SimpleReplyName", "Like");
        comments = InterfaceOf<HCollection>(GetChildObject(record, "Comments", IFACE_COLLECTION, StandInRecordComments::kClassName));
        comment = NewComment("Looks good");
        commentID = comment->GetID();
        // Database id, record number 1 and the comment number 3 that NewComment sets. If either
        // number changes, this key has to follow.
        key = "c-" + std::to_string(did) + "-1-3";
    }
    void TearDown() override
    {
        // Puts empty hooks back, as the ones set here are global and would go on noting replies of
        // other tests.
        GetAlertQueueHooks() = HAlertQueueHooks();
        DBRecordHelpersTest::TearDown();
    }
    HObject* NewComment(const char* text)
    {
        HObject* made = store->CreateObject("Object");
        EXPECT_EQ(comments->Add(made), 1);
        made->SetProperty("Number", 3);
        // The comment's writer is the one to be told of replies, which is why Added and the
        // expected "delete" entries name the owner.
        made->SetProperty("UID", owner->GetID());
        made->SetProperty("Comment", text);
        return made;
    }
    std::vector<uint32_t> Users()
    {
        std::vector<uint32_t> ids;
        if (auto* users = InterfaceOf<HVector>(comment->GetObject("SimpleReplyUsers"))) {
            for (int32_t i = 0; i < users->GetCount(); ++i)
                ids.push_back(users->GetAt(i)->GetDWord());
        }
        return ids;
    }
    // An empty mark is a valid reply, so it must read differently from no mark at all.
    std::string MarkOf(HObject* user)
    {
        auto* marks = InterfaceOf<HRecord>(comment->GetObject("SimpleReplyValues"));
        const HValue* mark = marks ? marks->GetValue(user->GetID()) : nullptr;
        return mark && mark->GetTag() != HValue::kEmpty ? mark->GetString() : "(none)";
    }
    // The text told is that of the comment, not the mark of the reply. The users are all who have
    // replied so far, in order.
    QueuedReply Added(std::vector<uint32_t> users, const std::string& text = "Looks good")
    {
        return {"add", key, commentID, std::move(users), text, owner->GetID(), "Like"};
    }

    HObject* config = nullptr;
    HCollection* comments = nullptr;
    HObject* comment = nullptr;
    uint32_t commentID = 0;
    std::string key;
};

} // namespace

// The owner is told when a user replies for the first time, not when that user changes the mark,
// and a withdrawal is told only when no reply is left. Tracing it: second replies, member replies,
// second withdraws unheard, member withdraws and the "delete" is queued.
TEST_F(DBSimpleReplyTest, TheFirstReplyOfEachUserIsToldAndTheLastWithdrawalToo)
{
    const uint32_t s = second->GetID();
    const uint32_t m = member->GetID();
    As(second);
    EXPECT_EQ(SimpleReply(did, 1, commentID, "good", false), 1);
    EXPECT_EQ(Users(), std::vector<uint32_t>{s});
    EXPECT_EQ(MarkOf(second), "good");
    // Marks are accepted in upper case and stored as they were given.
    EXPECT_EQ(SimpleReply(did, 1, commentID, "SMILE", false), 1);
    EXPECT_EQ(MarkOf(second), "SMILE");
    As(member);
    EXPECT_EQ(SimpleReply(did, 1, commentID, "", false), 1);
    EXPECT_EQ(MarkOf(member), "");
    // The second entry lists both users, not just the one who was added.
    std::vector<QueuedReply> expected = {Added({s}), Added({s, m})};
    EXPECT_EQ(g_queued, expected) << "a changed mark is not told again";

    As(second);
    EXPECT_EQ(SimpleReply(did, 1, commentID, "", true), 1);
    EXPECT_EQ(Users(), std::vector<uint32_t>{m});
    EXPECT_EQ(MarkOf(second), "(none)");
    EXPECT_EQ(g_queued, expected) << "a reply is left";
    // Withdrawing again answers 0 and changes neither list nor queue, so a repeated request does
    // no harm.
    EXPECT_EQ(SimpleReply(did, 1, commentID, "", true), 0) << "nothing left to withdraw";
    As(member);
    EXPECT_EQ(SimpleReply(did, 1, commentID, "", true), 1);
    expected.push_back({"delete", key, commentID, {}, "", owner->GetID(), ""});
    EXPECT_EQ(g_queued, expected);
    EXPECT_TRUE(Users().empty());
}

TEST_F(DBSimpleReplyTest, ACommentWithoutTextIsToldByItsFirstAttachment)
{
    comment->SetProperty("Comment", "");
    auto* files = InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
    // Two files, so that the test can tell the first from the last; only "plan.pdf" may appear as
    // the text.
    for (const char* name : {"plan.pdf", "photo.jpg"}) {
        HObject* file = store->CreateObject("Object");
        ASSERT_EQ(files->Add(file), 1);
        file->SetProperty("FileName", name);
    }
    As(second);
    EXPECT_EQ(SimpleReply(did, 1, commentID, "ok", false), 1);
    EXPECT_EQ(g_queued, std::vector<QueuedReply>{Added({second->GetID()}, "plan.pdf")});
}

TEST_F(DBSimpleReplyTest, AMissingRecordOrCommentAnswersZero)
{
    As(second);
    // Asked while the database has just record 1. The record made below could otherwise take the
    // number and turn this into another case.
    EXPECT_EQ(SimpleReply(did, 2, commentID, "ok", false), 0);
    EXPECT_EQ(SimpleReply(did, 1, commentID + 100, "ok", false), 0);
    // Has no "Comments" object at all, unlike the record above, whose list merely lacks the id
    // asked for.
    HDBRecord* bare = NewRecordInDatabase(inner, 0);
    EXPECT_EQ(SimpleReply(did, bare->GetProperty("RNumber")->GetDWord(), commentID, "ok", false), 0)
        << "a record without comments";
    EXPECT_TRUE(g_queued.empty());
}

// Each refusal is checked three ways: its code, an unchanged store and an empty queue. Then the
// setting is undone and the same reply must succeed, which shows that the setting was the cause.
TEST_F(DBSimpleReplyTest, RefusalsChangeNothing)
{
    enum Setting { kNone, kCommentsOff, kWriteDenied, kRepliesOff, kRecordUnreadable };
    const struct {
        const char* why;
        Setting setting;
        bool guest;
        // The null mark meets 10103 for the replies switched off, not the 10201 of an unknown
        // mark, so null is not treated as a bad mark.
        const char* mark;
        int code;
    } cases[] = {
        {"a guest", kNone, true, "ok", 10102},
        {"comments off", kCommentsOff, false, "ok", 13739},
        {"writing comments denied", kWriteDenied, false, "ok", 13736},
        {"replies off", kRepliesOff, false, "ok", 10103},
        {"an unknown mark", kNone, false, "love", 10201},
        {"a null mark is the empty one", kRepliesOff, false, nullptr, 10103},
        {"the record unreadable", kRecordUnreadable, false, "ok", 13722},
    };
    // Each setting is made for one case and undone after it.
    const auto apply = [&](Setting setting, bool on) {
        switch (setting) {
        case kNone:
            break;
        case kCommentsOff:
            on ? config->RemoveProperty("IsValid") : config->SetProperty("IsValid", 1);
            break;
        case kWriteDenied:
            // Both branches are cast to void because the two calls return different types, which a
            // conditional expression could not join.
            on ? static_cast<void>(Grant(config, 1)) : static_cast<void>(config->RemoveObject("Access"));
            break;
        case kRepliesOff:
            on ? config->SetProperty("DisableSimpleReply", 1) : config->RemoveProperty("DisableSimpleReply");
            break;
        case kRecordUnreadable:
            if (on) {
                // Leaves reading to the owner alone. Undoing it has to remove both access objects,
                // since either one left behind would affect the next cases.
                Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
                Grant(inner, 0);
            } else {
                database->RemoveObject("EditAccess");
                inner->RemoveObject("Access");
            }
            break;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        apply(c.setting, true);
        As(c.guest ? nullptr : second);
        // Commits the changed setting first, so that the change count compared below can move only
        // through the reply itself.
        ASSERT_TRUE(store->Commit(1)) << store->GetErrorText();
        const uint64_t before = store->GetChangeCount();
        EXPECT_EQ(ThrownCode<HServerException>([&] { SimpleReply(did, 1, commentID, c.mark, false); }), c.code);
        EXPECT_EQ(store->GetChangeCount(), before);
        EXPECT_TRUE(Users().empty());
        EXPECT_TRUE(g_queued.empty());
        apply(c.setting, false);
        // Needed after the guest case, which left no user signed in.
        As(second);
        EXPECT_EQ(SimpleReply(did, 1, commentID, "ok", false), 1) << "allowed again once undone";
        // Withdraws the reply again, because the next case expects to start with no users; the
        // queue is emptied for the same reason.
        EXPECT_EQ(SimpleReply(did, 1, commentID, "ok", true), 1);
        g_queued.clear();
    }
}

// Source and target are the same list, so the copies are added to the list being read. Two files
// must become four; a copy that also took up its own new entries would go on past that.
TEST_F(DBRecordFilesTest, ARecordsFilesCopiedOntoItselfAreCopiedOnce)
{
    AddItem(record, "a.png", nullptr);
    AddItem(record, "b.png", nullptr);
    CopyRecordFieldFiles(record, record, field);
    EXPECT_EQ(GetFileItems(record, field->GetID(), false)->GetCount(), 4);
}

TEST_F(DBRecordFilesTest, AFileIsFoundForAReaderOfItsRecordOnly)
{
    const std::string bytes = "\x89PNG\r\n\x1A\n-bytes";
    HObject* item = AddItem(record, "a.png", &bytes);
    const uint32_t number = record->GetProperty("RNumber")->GetDWord();
    const uint32_t fieldID = field->GetID();
    HBasicString<> path;
    ASSERT_TRUE(FindReadableRecordFile(path, did, number, fieldID, item->GetID()));
    EXPECT_EQ(std::string(path.GetText()), FilePath(record, item));
    // Ids that name no file of a record: another database, record, field or
    // file, and the other record's own number with this record's file id.
    const HObject* other = AddItem(target, "b.png", &bytes);
    // Each row changes one id of the call that has just succeeded, so a miss can only be due to
    // that id.
    const struct {
        const char* name;
        uint32_t did, number, field, item;
    } misses[] = {
        {"no such database", did + 100, number, fieldID, item->GetID()},
        {"no such record", did, number + 100, fieldID, item->GetID()},
        {"another field", did, number, fieldID + 1, item->GetID()},
        {"no such file", did, number, fieldID, item->GetID() + 1000},
        {"another record's file", did, target->GetProperty("RNumber")->GetDWord(), fieldID, item->GetID()},
        {"no record number", did, 0, fieldID, item->GetID()},
    };
    // The row with another record's number proves something only if that record's file has a
    // different id.
    ASSERT_NE(other->GetID(), item->GetID());
    for (const auto& miss : misses) {
        EXPECT_FALSE(FindReadableRecordFile(path, miss.did, miss.number, miss.field, miss.item)) << miss.name;
        // The path was filled by the successful call above, so the empty text shows that a miss
        // clears it.
        EXPECT_STREQ(path.GetText(), "") << miss.name;
    }
    // A user whom the database's setting denies reading finds nothing.
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    // The inner object now grants nothing, while the owner keeps access through "EditAccess". The
    // refused user gets the same plain false as for a file that does not exist.
    Grant(inner, 0);
    As(second);
    EXPECT_FALSE(FindReadableRecordFile(path, did, number, fieldID, item->GetID()));
    As(owner);
    // The owner still finds the file under the same settings, so the miss before it came from the
    // user's rights.
    EXPECT_TRUE(FindReadableRecordFile(path, did, number, fieldID, item->GetID()));
}
