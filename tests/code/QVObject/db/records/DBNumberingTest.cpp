// Numbering field texts: padding, prefix and suffix with date tokens (also
// against Python's datetime under every zone the suite runs in), the
// counter's limit, manual numbers, a refusal that leaves the store as it
// was, and sixteen processes taking numbers at once through one store file.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "db/DBDateTestSupport.h"
#include "db/DBTestSupport.h"
#include "PythonReference.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/values/LocalTime.h"
#include "ThrownCode.h"
#include "objects/model/HProperties.h"

namespace {

class DBNumberingTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        field = NewField("Numbering");
        As(owner);
    }

    HDBRecord* NewRecordMadeAt(int32_t stamp)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        record->SetProperty("CTime", HValue().SetTimeStamp(stamp));
        return record;
    }
    std::string TextOf(HDBRecord* record) { return record->GetValue(field->GetID())->GetString(); }
    int32_t NextNumber() { return field->GetProperty("NextNumber")->GetInt(); }

    HDBField* field = nullptr;
};

} // namespace

TEST_F(DBNumberingTest, TheCounterGivesPaddedTextsBetweenPrefixAndSuffix)
{
    const struct {
        const char* prefix;
        const char* suffix;
        const char* zeroSuppress;  // null: none
        int32_t next;
        std::string text;
    } cases[] = {
        {"%YYYY%-", "", "5", 42, "2024-00042"},
        {"A-", "", "5", 42, "A-00042"},
        {"", "/%YY%%MM%%DD%", nullptr, 7, "7/240203"},
        {"%M%.%D%#", "", "", 3, "2.3#3"},
        {"", "", "2", 12345, "12345"},
        {"", "", "0", 9, "9"},
        {"N", "", "-4", 9, "N9"},
        {"", "", "100000000", 1, std::string(63, '0') + "1"},
        {"%yyyy%", "%Y%", nullptr, 1, "%yyyy%1%Y%"},
    };
    const int32_t made = LocalStamp(2024, 2, 3, 12, 0);
    for (const auto& c : cases) {
        field->SetProperty("Prefix", c.prefix);
        field->SetProperty("Suffix", c.suffix);
        if (c.zeroSuppress)
            field->SetProperty("ZeroSuppress", c.zeroSuppress);
        else
            field->RemoveProperty("ZeroSuppress");
        field->SetProperty("NextNumber", c.next);
        HDBRecord* record = NewRecordMadeAt(made);
        AssignNumberingValue(record, field, true);
        EXPECT_EQ(TextOf(record), c.text) << c.prefix << " " << c.next;
        EXPECT_EQ(GetHiddenValue(record, field->GetID()).GetInt(), c.next);
        EXPECT_EQ(NextNumber(), c.next + 1);
    }
}

TEST_F(DBNumberingTest, TheLastNumberIsGivenOnceAndARefusalChangesNothing)
{
    field->SetProperty("Prefix", "No.");
    field->SetProperty("NextNumber", kHighestNumberingValue);
    HDBRecord* last = NewRecordMadeAt(0);
    AssignNumberingValue(last, field, true);
    EXPECT_EQ(TextOf(last), "No.999999999");
    EXPECT_EQ(NextNumber(), 1000000000);

    HDBRecord* record = NewRecordMadeAt(0);
    record->SetValue(field->GetID(), HValue().SetString("kept"));
    SetHiddenValue(record, field->GetID(), HValue().SetInt(5));
    ASSERT_TRUE(store->Commit(1)) << store->GetErrorText();
    const uint64_t before = store->GetChangeCount();
    EXPECT_EQ(ThrownCode<HQVException>([&] { AssignNumberingValue(record, field, true); }), 13728);
    EXPECT_EQ(store->GetChangeCount(), before);
    EXPECT_EQ(TextOf(record), "kept");
    EXPECT_EQ(GetHiddenValue(record, field->GetID()).GetInt(), 5);
    EXPECT_EQ(NextNumber(), 1000000000);

    SetHiddenValue(record, field->GetID(), HValue().SetInt(1000000000));
    EXPECT_EQ(ThrownCode<HQVException>([&] { AssignNumberingValue(record, field, false); }), 13728)
        << "a number typed by hand has the same limit";
}

TEST_F(DBNumberingTest, AManualNumberNamesTheTextAndLeavesTheCounter)
{
    field->SetProperty("ZeroSuppress", "3");
    field->SetProperty("NextNumber", 10);
    HDBRecord* record = NewRecordMadeAt(LocalStamp(2024, 2, 3, 12, 0));
    record->SetValue(field->GetID(), HValue().SetString("before"));

    AssignNumberingValue(record, field, false);
    EXPECT_EQ(TextOf(record), "before") << "no manual number, no counter: unchanged";
    EXPECT_TRUE(GetHiddenValue(record, field->GetID()).IsEmpty());
    EXPECT_EQ(record->GetObject("Hidden1"), nullptr) << "reading makes no hidden values";

    SetHiddenValue(record, field->GetID(), HValue().SetInt(0));
    AssignNumberingValue(record, field, false);
    EXPECT_EQ(TextOf(record), "before") << "0 is no number";

    SetHiddenValue(record, field->GetID(), HValue().SetString("77"));
    AssignNumberingValue(record, field, false);
    EXPECT_EQ(TextOf(record), "077");
    EXPECT_EQ(GetHiddenValue(record, field->GetID()).GetInt(), 77);
    EXPECT_EQ(NextNumber(), 10);
}

TEST_F(DBNumberingTest, ARecordWithoutACreationStampTakesTheFirstDayOf1970)
{
    field->SetProperty("Prefix", "%YYYY%%MM%%DD%-");
    field->SetProperty("NextNumber", 1);
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    record->SetProperty("CTime", "2024/02/03");
    AssignNumberingValue(record, field, true);
    LocalFields epoch{};
    ASSERT_TRUE(TimeStampToLocal(0, epoch));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d%02d%02d-1", epoch.year, epoch.month, epoch.day);
    EXPECT_EQ(TextOf(record), expected);
}

TEST_F(DBNumberingTest, TheEditModeChoosesBetweenATypedNumberAndATypedText)
{
    const std::string id = std::to_string(field->GetID());
    const struct {
        const char* editMode;  // null: absent
        const char* typed;
        const char* value;
        const char* hidden;
    } cases[] = {
        {"1", "15", "", "15"},
        {"0", "A-7", "A-7", ""},
        {nullptr, "A-8", "A-8", ""},
        {"", "A-9", "A-9", ""},
    };
    for (const auto& c : cases) {
        HProperties parameters;
        parameters.Add(id.c_str())->GetValue().SetString(c.typed);
        if (c.editMode)
            parameters.Add(("EditMode" + id).c_str())->GetValue().SetString(c.editMode);
        HDBRecord* record = NewRecordMadeAt(0);
        SetEditModeValueFromRequest(record, field, parameters);
        EXPECT_EQ(TextOf(record), c.value) << c.typed;
        EXPECT_STREQ(GetHiddenValue(record, field->GetID()).GetString(), c.hidden) << c.typed;
    }
}

// The reference is Python's datetime with zoneinfo for $TZ.
TEST(DBNumberingDateTokens, AgreeWithPythonDatetime)
{
    const std::string cases = RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/date_tokens_reference.py", "20261220 2000");
    ASSERT_FALSE(cases.empty());
    std::istringstream lines(cases);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int32_t stamp = static_cast<int32_t>(std::stoll(line.substr(0, tab)));
        EXPECT_EQ(ExpandDateTokens("A%YYYY%/%YY%-%MM%.%M%_%DD%:%D%%YYYY%Z", stamp), line.substr(tab + 1)) << stamp;
        ++checked;
    }
    EXPECT_EQ(checked, 2008);
}

// Sixteen requests add a record each at the same moment, each in its own
// process with the store file open for writing as the data system opens it.
TEST_F(DBNumberingTest, SixteenProcessesAddingRecordsAtOnceTakeSixteenNumbers)
{
    constexpr int kProcesses = 16;
    field->SetProperty("Prefix", "R-");
    field->SetProperty("ZeroSuppress", "4");
    field->SetProperty("NextNumber", 1);
    const uint32_t fieldID = field->GetID();
    const std::string path = store->GetFileName().GetText();
    ASSERT_TRUE(store->Commit(1) && store->Close(nullptr)) << store->GetErrorText();
    ASSERT_TRUE(main.Commit(1) && main.Close(nullptr)) << main.GetErrorText();
    const bool allAdded = RunChildProcessesTogether(kProcesses, [&](int) {
        if (!main.Open((scratch / "main.odbx").c_str(), 1, nullptr, 60, nullptr) ||
            !store->Open(path.c_str(), 2, nullptr, 60, nullptr))
            return false;
        As(nullptr);
        HObject* stored = store->GetObject("Database");
        HObject* numbering = InterfaceOf<HCollection>(stored->GetObject("Fields"))->GetByID(fieldID);
        try {
            AssignNumberingValue(NewRecordInDatabase(stored, 0), numbering, true);
        } catch (...) {
            return false;
        }
        return store->Commit(1) && store->Close(nullptr);
    });
    EXPECT_TRUE(allAdded);
    ASSERT_TRUE(main.Open((scratch / "main.odbx").c_str(), 1, nullptr, 5, nullptr));
    ASSERT_TRUE(store->Open(path.c_str(), 1, nullptr, 5, nullptr));
    HObject* stored = store->GetObject("Database");
    std::set<std::string> texts;
    std::set<int32_t> numbers;
    for (int32_t number = 1; number <= kProcesses; ++number) {
        HDBRecord* record = FindRecordByNumber(stored, number);
        ASSERT_NE(record, nullptr) << number;
        texts.insert(record->GetValue(fieldID)->GetString());
        numbers.insert(GetHiddenValue(record, fieldID).GetInt());
    }
    std::set<std::string> expected;
    for (int i = 1; i <= kProcesses; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "R-%04d", i);
        expected.insert(text);
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kProcesses));
    HObject* numbering = InterfaceOf<HCollection>(stored->GetObject("Fields"))->GetByID(fieldID);
    EXPECT_EQ(numbering->GetProperty("NextNumber")->GetInt(), kProcesses + 1);
}
