// Cell classes on a real store: the value class of the field, the class of
// the first condition format of the view's field entry that the record
// meets, nothing for a missing part, and nothing for a user who may not
// read the record, the field or the view.
#include <gtest/gtest.h>

#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/buttons/DBCellClasses.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/views/HDBView.h"

namespace {

// Sets up one field, one view, two records and three condition formats. Record 1 holds "a" and
// meets no format; record 2 holds "b" and meets the second and the third.
class DBCellClassesTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        title = NewField("String");
        fid = title->GetID();
        HDBViews* views = GetOrCreateViews(inner);
        view = views->NewView();
        vid = view->GetID();
        for (const char* value : {"a", "b"}) {
            HDBRecord* record = NewRecordInDatabase(inner, ++numbers);
            record->SetValue(fid, HValue().SetString(value));
        }
        // The formats hang below the view's entry for the field, so the class depends on the view
        // as well as on the field.
        auto* conditions = GetOrCreateListChild<HDBConditionFormats>(view->GetFieldFormat(title), "Conditions");
        // "x" comes first so that a format that fails has to be passed over. The two equal "b"
        // formats differ in their IDs alone, which shows which one was taken.
        for (const char* value : {"x", "b", "b"}) {
            HDBConditionFormat* format = conditions->NewConditionFormat();
            format->SetFID(fid);
            format->SetExpr("EQ");
            format->SetValue(HValue().SetString(value));
            formatIDs.push_back(format->GetID());
        }
    }
    // The output starts as "unchanged", so a call that leaves it alone can be told from one that
    // writes an empty class.
    std::string ClassOf(int32_t number, uint32_t field, uint32_t inView)
    {
        HBasicString<> out("unchanged");
        GetCellClassName(did, number, field, inView, out);
        return out.GetText();
    }

    HDBField* title = nullptr;
    HDBView* view = nullptr;
    uint32_t fid = 0, vid = 0;
    int32_t numbers = 0;
    std::vector<uint32_t> formatIDs;
};

TEST_F(DBCellClassesTest, TheFirstMatchingConditionFormatGivesTheClass)
{
    // With field ID 12 and format ID 34 the expected classes would be "record-value-12" and
    // "record-value-12-34".
    const std::string value = "record-value-" + std::to_string(fid);
    struct Case {
        const char* what;
        int32_t number;
        uint32_t field, view;
        std::string expected;
    } cases[] = {
        {"no format matches", 1, fid, vid, value},
        {"the first of two matching formats", 2, fid, vid, value + "-" + std::to_string(formatIDs[1])},
        {"no such record", 9, fid, vid, "unchanged"},
        {"no such field", 1, 999999, vid, "unchanged"},
        {"no such view", 1, fid, 999999, "unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassOf(c.number, c.field, c.view), c.expected) << c.what;
}

TEST_F(DBCellClassesTest, OnlyWhoMayReadRecordFieldAndViewGetsAnAnswer)
{
    As(second);
    // Second gets a class before anything is closed, so the refusals below come from the closed
    // part.
    EXPECT_NE(ClassOf(2, fid, vid), "unchanged");
    struct Case {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"records", [&] { Entry(Grant(inner, 0), owner, HDBBaseAccess::kAll); }},
        {"field", [&] { Entry(Grant(title, 0), owner, HDBBaseAccess::kAll); }},
        {"view", [&] { Entry(Grant(view, 0), owner, HDBBaseAccess::kAll); }},
    };
    for (const Case& c : cases) {
        // The three settings are removed before each case, so that exactly one part is closed at a
        // time.
        for (HObject* object : {static_cast<HObject*>(inner), static_cast<HObject*>(title), static_cast<HObject*>(view)})
            if (object->GetObject("Access"))
                object->RemoveObject("Access");
        c.close();
        As(second);
        EXPECT_EQ(ClassOf(2, fid, vid), "unchanged") << c.what;
        As(owner);
        // The owner kept an entry and still gets the class, which shows that the setup itself is
        // intact.
        EXPECT_NE(ClassOf(2, fid, vid), "unchanged") << c.what;
    }
}

} // namespace
