// The reports' bindings as the program installs them: who may read an
// object of the report store, and an event that goes away marks its report
// while the schedule's other change hooks stay bound.
#include "QV/program/ReportHooks.h"

#include <gtest/gtest.h>

#include "../../QVObject/report/ReportTestSupport.h"
#include "../system/DataSystemFixture.h"
#include "QV/system/StoredReadRules.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/schedule/CalendarEventModify.h"

namespace {

void NoteDate(const HDate&) {}

class ReportHooks : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        InstallReportHooks();
    }
    void TearDown() override
    {
        SetEventChangeHooks(HEventChangeHooks());
        SetStoredObjectReadRule("Report", nullptr);
    }
};

TEST_F(ReportHooks, ReportObjectsAreReadAsTheReportsAllow)
{
    HReport* hidden = NewReport(writer, true);
    HReport* open = NewReport(writer);
    const uint32_t itemID = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}});
    SetFixedItem("Partner", false, true);
    HObject* item = InterfaceOf<HCollection>(GetFormItems())->GetByID(itemID);
    HObject* userData = GetUserData(writer->GetID());
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool hiddenReport, openReport, form, userEntry;
    };
    const Case cases[] = {
        {"guest", nullptr, false, false, false, false, false},
        {"second user", second, false, false, true, true, false},
        {"writer", writer, false, true, true, true, false},
        {"administrator", admin, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        As(c.user, c.isAdmin);
        EXPECT_EQ(MayReadStoredObject("Report", hidden, 0), c.hiddenReport) << c.who;
        EXPECT_EQ(MayReadStoredObject("Report", open, 0), c.openReport) << c.who;
        for (HObject* part : {static_cast<HObject*>(GetForm()), GetFormItems(), item, GetForm()->GetObject("Partner")})
            EXPECT_EQ(MayReadStoredObject("Report", part, 0), c.form) << c.who;
        EXPECT_EQ(MayReadStoredObject("Report", userData, 0), c.userEntry) << c.who;
    }
}

TEST_F(ReportHooks, AnEventThatGoesAwayMarksItsReport)
{
    HEventChangeHooks schedule;
    schedule.noteFirstDate = &NoteDate;
    SetEventChangeHooks(schedule);
    InstallReportHooks();  // after the schedule's hooks, as the program does
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    EXPECT_EQ(hooks.noteFirstDate, &NoteDate);
    ASSERT_NE(hooks.reportLosesEvent, nullptr);
    HReport* linked = NewReport(writer);
    HReport* other = NewReport(writer);
    hooks.reportLosesEvent(linked->GetID());
    hooks.reportLosesEvent(0);
    hooks.reportLosesEvent(999999);
    EXPECT_FALSE(linked->GetProperty("NoEvent")->IsEmpty());
    EXPECT_TRUE(other->GetProperty("NoEvent")->IsEmpty());
}

// A reading may open the report store for writing only before anything
// of the request has opened it.
class ReportStoreMode : public DataSystemFixture {};

TEST_F(ReportStoreMode, TheStoreIsSetForWritingOnlyBeforeItIsOpen)
{
    MakeMainStore({});
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/report.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Report", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const auto mode = [](TestRootSystem& system) {
        return system.GetStore("Report")->GetOpenMode() == HDatabase::kReadOnly ? "read-only" : "writable";
    };
    for (bool first : {true, false}) {
        EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                      if (first)
                          Note(OpenReportStoreForWriting() ? "set" : "not set");
                      EXPECT_NE(system.GetObject("Report"), nullptr);
                      Note(mode(system));
                      Note(OpenReportStoreForWriting() ? "set" : "not set");
                  }),
                  0);
    }
    // A GET opens the store read-only unless a reading asked first.
    EXPECT_EQ(Notes(), "set\nwritable\nnot set\nread-only\nnot set\n");
}

}  // namespace
