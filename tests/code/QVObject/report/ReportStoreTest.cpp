// The report records and their store: the computed "Company" and
// "Readable", the lookups, per-user data, managers and the report limit.
#include <gtest/gtest.h>

#include <vector>

#include "ReportTestSupport.h"

namespace {

class ReportStoreTest : public ReportTest {};

// `names` are the companies in list order; an empty string stands for an entry without a name.
struct CompanyCase {
    std::vector<const char*> names;
    const char* expected;
};

TEST_F(ReportStoreTest, CompanyIsTheFirstNamedCompanyWithAPlusWhenMoreFollow)
{
    // Unnamed entries are skipped before the first name is chosen: {"", "Beta", "Gamma"} gives
    // "Beta+", with the plus for Gamma, and two unnamed entries give an empty text.
    const std::vector<CompanyCase> cases = {
        {{}, ""},
        {{"Acme"}, "Acme"},
        {{"Acme", "Beta"}, "Acme+"},
        {{"Acme", "Beta", "Gamma"}, "Acme+"},
        {{"", "Beta", "Gamma"}, "Beta+"},
        {{"", ""}, ""},
    };
    for (const CompanyCase& c : cases) {
        HReport* made = NewReport(writer);
        HObject* companies = GetChildObject(made, "Companies", IFACE_COLLECTION, "List");
        for (const char* name : c.names) {
            HPersist* company = CreateObjectByClassName("Object", made);
            company->SetProperty("Name", name);
            ASSERT_EQ(InterfaceOf<HCollection>(companies)->AddTail(company), 1);
        }
        EXPECT_STREQ(made->GetProperty("company")->GetString(), c.expected) << c.names.size() << " companies";
    }
}

TEST_F(ReportStoreTest, PrivateReportIsReadableByWriterNotifiedAndMembersOnly)
{
    HTarget* notified = NewUser("Notified");
    HTarget* member = NewUser("Member");
    HReport* hidden = NewReport(writer, true);
    AddNotify(hidden, notified);
    AddMember(hidden, member);
    // The public counterpart, readable by every logged-in user of the table and closed only to the
    // guest.
    HReport* open = NewReport(writer);
    struct Case {
        HTarget* user;
        bool isAdmin;
        bool privateReadable;
        bool publicReadable;
    };
    // The administrator's right does not open a private report: he is neither its writer, nor
    // notified, nor a member, so he reads only the public one.
    const std::vector<Case> cases = {
        {writer, false, true, true}, {notified, false, true, true}, {member, false, true, true},
        {second, false, false, true}, {admin, true, false, true},   {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        As(c.user, c.isAdmin);
        const char* who = c.user ? c.user->GetProperty("Name")->GetString() : "guest";
        // The computed property, IsReadable and ContainsUser must agree on the private report; the
        // public one, checked further down, is where they part.
        EXPECT_EQ(!hidden->GetProperty("READABLE")->IsEmpty(), c.privateReadable) << who;
        EXPECT_EQ(IsReadable(hidden->GetID()), c.privateReadable) << who;
        EXPECT_EQ(ContainsUser(hidden->GetID()), c.privateReadable) << who;
        EXPECT_EQ(IsReadable(open->GetID()), c.publicReadable) << who;
    }
    // Accessible is the list rule, not the privacy: a public report holds
    // only its writer.
    As(second);
    EXPECT_FALSE(ContainsUser(open->GetID()));
    EXPECT_FALSE(IsReadable(0));
    EXPECT_FALSE(IsReadable(999999));
    EXPECT_FALSE(ContainsUser(999999));
}

TEST_F(ReportStoreTest, ReadableRuleHoldsAfterTheStoreIsReopened)
{
    HTarget* member = NewUser("Member");
    HReport* hidden = NewReport(writer, true);
    AddMember(hidden, member);
    // The id is taken now because closing the store ends the life of the report object.
    const uint32_t id = hidden->GetID();
    ASSERT_TRUE(report.Commit(0));
    // The member was created after the fixture's own commit, so the main store is committed as
    // well.
    ASSERT_TRUE(main.Commit(0));
    ASSERT_TRUE(report.Close(nullptr));
    HDatabaseException error(0);
    ASSERT_TRUE(report.Open((scratch / "report.odbx").c_str(), 3, &error, 0, nullptr));
    As(member);
    EXPECT_TRUE(IsReadable(id));
    As(second);
    EXPECT_FALSE(IsReadable(id));
}

TEST_F(ReportStoreTest, MissingRootIsNotFound)
{
    system.storeHidden = true;
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetReports(); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([] { FindReport(1); }), 501);
}

TEST_F(ReportStoreTest, UserDataIsMadeOnceForUsersOnly)
{
    // FindUserData only looks and makes no entry; GetUserData makes it on the first call and
    // returns the same one from then on.
    EXPECT_EQ(FindUserData(second->GetID()), nullptr);
    HObject* entry = GetUserData(second->GetID());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_STREQ(entry->GetProperty("Name")->GetString(), "Second");
    EXPECT_EQ(GetUserData(second->GetID()), entry);
    EXPECT_EQ(FindUserData(second->GetID()), entry);
    for (uint32_t id : {0u, 999999u})
        EXPECT_EQ(ThrownCode<HToolsException>([id] { GetUserData(id); }), 501) << id;
    // The refused GetUserData call above must not have left an entry behind for the unknown id.
    EXPECT_EQ(FindUserData(999999), nullptr);
}

TEST_F(ReportStoreTest, UserIsFoundByNameIgnoringAsciiCase)
{
    // The twin's name differs from "Second" only in case, and he is added later. Both spellings
    // must give the user who comes first in the list.
    HTarget* twin = NewUser("second");
    EXPECT_EQ(FindUserByName("SECOND"), second);
    EXPECT_EQ(FindUserByName("second"), second);
    EXPECT_NE(FindUserByName("second"), twin);
    // The whole name has to match; a beginning of it or an empty name finds nobody.
    EXPECT_EQ(FindUserByName("Secon"), nullptr);
    EXPECT_EQ(FindUserByName(""), nullptr);
}

TEST_F(ReportStoreTest, PersonalReportNeedsALoginAndAPersonalObject)
{
    HTarget* personal = GetPersonalReport();
    ASSERT_NE(personal, nullptr);
    EXPECT_EQ(GetPersonalReport(), personal);
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetPersonalReport(); }), 10102);
    // A bare object put straight into the user list has no personal object behind it, so it can
    // log in and still gets no personal report.
    auto* loose = dynamic_cast<HTarget*>(main.CreateObject("Object"));
    ASSERT_EQ(users->AddTail(loose), 1);
    As(loose);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetPersonalReport(); }), 501);
}

TEST_F(ReportStoreTest, EverybodyManagesWhileAuthorizeIsEmpty)
{
    auto* managers = InterfaceOf<HVector>(GetChildObject(GetReportRoot(), "Managers", IFACE_VECTOR, "Items"));
    // Only the administrator is listed, yet the second user manages until "Authorize" is set; from
    // then on the list counts.
    managers->Add(HValue().SetInt(static_cast<int32_t>(admin->GetID())));
    As(second);
    EXPECT_TRUE(IsCurrentUserManager());
    GetReportRoot()->SetProperty("Authorize", 1);
    EXPECT_FALSE(IsCurrentUserManager());
    As(admin);
    EXPECT_TRUE(IsCurrentUserManager());
    As(nullptr);
    EXPECT_FALSE(IsCurrentUserManager());
}

TEST_F(ReportStoreTest, ReportLimitRefusesTheReportBeyondIt)
{
    // NewReport does not check the limit itself. With a limit of 3 the check passes at two
    // reports, where one more fits, and refuses at three.
    system.reportLimit = 3;
    NewReport(writer);
    NewReport(writer);
    EXPECT_EQ(Code([] { CheckReportLimit(); }), -1);
    NewReport(writer);
    EXPECT_EQ(Code([] { CheckReportLimit(); }), 16723);
    EXPECT_EQ(InterfaceOf<HCollection>(GetReports())->GetCount(), 3);
}

}  // namespace
