// The attributes of the view format dialog that apply to a column, for every
// field type and record-information item, against the table of the dialog
// written out row by row, and the errors for a missing field or type.
#include <gtest/gtest.h>

#include <array>

#include "../DBTestSupport.h"
#include "../DesignRightTestSupport.h"
#include "QVObject/db/views/HDBViewFormatFieldChecker.h"

namespace {

// chop, wrap, size, colour, bold, italic, underline, date-time format,
// thumbnail, rich text.
using Answers = std::array<int32_t, 10>;

// Flattens the checker's public results into one array so that a whole table row compares at once.
// The order here must match the rows below: the File row reads as wrap, size, bold, italic and
// thumbnail.
Answers Of(const HDBViewFormatFieldChecker& c)
{
    return {c.chop, c.wrap, c.size, c.color, c.bold, c.italic, c.underline, c.dateTimeFormat, c.thumbnail,
            c.richText};
}

class HDBViewFormatFieldCheckerTest : public DBOneDatabaseTest {};

// Each row creates a real field of the type and lets the checker look it up by id in the database.
TEST_F(HDBViewFormatFieldCheckerTest, FieldTypes)
{
    const struct {
        const char* type;
        Answers expected;
    } cases[] = {
        {"String", {1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},       {"Text", {1, 1, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"Number", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},       {"URL", {0, 1, 1, 0, 1, 1, 0, 0, 0, 0}},
        {"Boolean", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},      {"Radio", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"Select", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},       {"User", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"Date", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},         {"Time", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"DateTime", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},     {"File", {0, 1, 1, 0, 1, 1, 0, 0, 1, 0}},
        {"Image", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},        {"Calc", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"Numbering", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},    {"TimeSpan", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"TimeCalc", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},     {"Relation", {1, 1, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"AppAddress", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},   {"AppFile", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"CountButton", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},  {"CurTimeCalc", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"CheckBoxList", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField(c.type);
        // An unknown type name gives -1, so a misspelt row stops here under its own name instead
        // of failing inside Check.
        ASSERT_GE(field->GetType(), 0) << c.type;
        // A fresh checker for each row keeps one type's answers from showing up in the next.
        HDBViewFormatFieldChecker checker;
        checker.Check(did, HValue().SetInt(static_cast<int32_t>(field->GetID())));
        EXPECT_EQ(Of(checker), c.expected) << c.type;
    }
}

// Items are passed as text where fields are passed as a number, and the value's kind is what
// separates the two cases.
TEST_F(HDBViewFormatFieldCheckerTest, RecordInformationItems)
{
    // Only CTime and MTime turn the date-time format on. A DateTime field has the same row except
    // for a 0 in that place.
    const Answers dateTime = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
    const Answers number = {0, 0, 1, 1, 1, 1, 1, 0, 0, 0};
    // This is also the answer for names without a rule of their own: "Unknown" gets it, and so
    // does "LRCTime" despite its name. An unknown item name is no error, unlike an unknown field
    // id.
    const Answers text = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    const struct {
        const char* name;
        Answers expected;
    } cases[] = {
        {"CTime", dateTime}, {"MTime", dateTime}, {"RNumber", number}, {"Creater", text},
        {"Creator", text},   {"Modifier", text},  {"LRCTime", text},   {"Unknown", text},
    };
    for (const auto& c : cases) {
        HDBViewFormatFieldChecker checker;
        checker.Check(did, HValue().SetString(c.name));
        EXPECT_EQ(Of(checker), c.expected) << c.name;
    }
}

TEST_F(HDBViewFormatFieldCheckerTest, Errors)
{
    HDBField* unknown = NewField("String");
    // Overwriting the stored type name leaves a field that exists but whose type is not in the
    // table. That keeps the two errors apart: 501 for no such field, 13702 for a field without a
    // usable type.
    unknown->SetProperty("Type", "NoSuchType");
    ASSERT_EQ(unknown->GetType(), -1);
    HDBViewFormatFieldChecker checker;
    EXPECT_EQ(ThrownCode([&] { checker.Check(did, HValue().SetInt(9999)); }), 501);
    EXPECT_EQ(ThrownCode([&] { checker.Check(did, HValue().SetInt(static_cast<int32_t>(unknown->GetID()))); }),
              13702);
}

} // namespace
