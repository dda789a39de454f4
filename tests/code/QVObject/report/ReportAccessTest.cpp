// Who may change what in the reports: each operation as a guest, a second
// user, the writer or a listed manager, and the administrator, the report
// store unchanged after every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVObject/report/ReportComments.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportWriting.h"
#include "ReportTestSupport.h"

namespace {

// Adds access to the managers' list of the report root. "Authorize" switches the list on: without
// it the reports are in open mode, where everybody counts as a manager.
class ReportAccessTest : public ReportTest {
protected:
    // Writes the list straight into the store and not through SetManager, whose own checks are
    // under test. Earlier entries are removed, so the list holds exactly the users given.
    void ListManagers(std::initializer_list<HTarget*> managers)
    {
        GetReportRoot()->SetProperty("Authorize", 1);
        auto* list = InterfaceOf<HVector>(GetChildObject(GetReportRoot(), "Managers", IFACE_VECTOR, "Items"));
        list->RemoveAll();
        for (HTarget* user : managers)
            list->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }
    // A root without a list gives an empty result, the same as a list without entries.
    std::vector<uint32_t> Managers()
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HVector>(GetReportRoot()->GetObject("Managers"));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            ids.push_back(list->GetAt(i)->GetDWord());
        return ids;
    }
};

TEST_F(ReportAccessTest, SetManagerIsTheAdministratorsOrAListedManagers)
{
    const std::string second = std::to_string(this->second->GetID());
    // The two names differ only in case and carry the same user. The stored list must still hold
    // him once.
    const ReportArgs arguments{{"Managers", second.c_str()}, {"managers", second.c_str()}};
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool authorized;  // "Authorize" set with the writer listed
        bool formPost;
        int code;
    };
    // Open mode lets everybody manage, but not decide who manages: without a list, only the
    // administrator passes. The rows without a form post use people who have the right, so that
    // 14011 can come only from the missing form.
    const std::vector<Case> cases = {
        {"guest", nullptr, false, false, true, 10102},
        {"second user, open mode", this->second, false, false, true, 16701},
        {"writer, open mode", writer, false, false, true, 16701},
        {"second user, not listed", this->second, false, true, true, 16701},
        {"listed manager", writer, false, true, true, -1},
        {"listed manager, no form post", writer, false, true, false, 14011},
        {"administrator, open mode", admin, true, false, true, -1},
        {"administrator, no form post", admin, true, false, false, 14011},
    };
    for (const Case& c : cases) {
        // Set anew for each row, because an allowed call replaces the list and switches
        // "Authorize" on for the rows after it.
        if (c.authorized)
            ListManagers({writer});
        else
            GetReportRoot()->RemoveProperty("Authorize");
        As(c.user, c.isAdmin);
        system.formPost = c.formPost;
        EXPECT_EQ(Code([&] { SetManager(true, arguments); }), c.code) << c.who;
        if (c.code == -1) {
            EXPECT_FALSE(GetReportRoot()->GetProperty("Authorize")->IsEmpty()) << c.who;
            // The new list replaces the old one: the writer, who was listed and made the call, is
            // no longer in it.
            EXPECT_EQ(Managers(), std::vector<uint32_t>{this->second->GetID()}) << c.who;
        }
    }
}

TEST_F(ReportAccessTest, SetManagerOffOpensManagingToEverybody)
{
    // Lists only the administrator, so that the second user's standing at the end can come from
    // nothing but the opening.
    ListManagers({admin});
    AsAdmin();
    // The id passed along must have no effect when the list is switched off: it ends up empty.
    SetManager(false, ReportArgs{{"Managers", "7"}});
    EXPECT_TRUE(GetReportRoot()->GetProperty("Authorize")->IsEmpty());
    EXPECT_TRUE(Managers().empty());
    As(second);
    EXPECT_TRUE(IsCurrentUserManager());
}

// --- Changing one report: a private report of the writer with a member
// and a notified user, made anew for every row.

enum class Role { kGuest, kOther, kMember, kNotified, kWriter, kManager, kAdmin };

// One operation with its expected results. The codes are matched to the roles by position alone,
// so a new role needs a value at the same place in every row. The second argument of the call is
// the id of the notified user.
struct ReportRow {
    const char* operation;
    std::function<void(uint32_t report, uint32_t someone)> call;
    bool isPrivate;
    // The codes for guest, other user, member, notified, writer, manager,
    // administrator; -1 when allowed.
    std::vector<int> codes;
};

TEST_F(ReportAccessTest, ChangingAReportIsForThoseTheRightsNameAndARefusalChangesNothing)
{
    HTarget* member = NewUser("Member");
    HTarget* notified = NewUser("Notified");
    HTarget* other = NewUser("Other");
    HTarget* manager = NewUser("Manager");
    ListManagers({manager});
    // Two patterns stand out. A listed manager gains nothing over another's private report. The
    // administrator may modify, delete or publish it, but is refused where taking part is needed,
    // as in commenting, subscribing or marking it read. "MakePrivate" starts from a public report,
    // the other rows from a private one.
    const std::vector<ReportRow> rows = {
        {"Modify", [](uint32_t id, uint32_t) { Modify(id); }, true, {10102, 10103, 10103, 10103, -1, 10103, -1}},
        {"Delete", [](uint32_t id, uint32_t) { Delete(id); }, true, {10102, 10103, 10103, 10103, -1, 10103, -1}},
        {"MakePublic", [](uint32_t id, uint32_t) { MakePublic(id); }, true, {10102, 10103, 10103, 10103, -1, 10103, -1}},
        {"MakePrivate", [](uint32_t id, uint32_t) { MakePrivate(id); }, false,
         {10102, 16703, -1, -1, -1, 16703, 16703}},
        {"AddNotify",
         [](uint32_t id, uint32_t someone) { ::AddNotify(id, ReportArgs{{"Notify", std::to_string(someone).c_str()}}); },
         true, {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"RemoveNotify",
         [](uint32_t id, uint32_t someone) { RemoveNotify(id, ReportArgs{{"Notify", std::to_string(someone).c_str()}}); },
         true, {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"SetNotify", [](uint32_t id, uint32_t) { SetNotify(id, ReportArgs{}); }, true,
         {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"Subscribe", [](uint32_t id, uint32_t) { Subscribe(id); }, true, {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"Unsubscribe", [](uint32_t id, uint32_t) { Unsubscribe(id); }, true, {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"Read", [](uint32_t id, uint32_t) { MarkRead(id); }, true, {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"AddComment", [](uint32_t id, uint32_t) { AddComment(id, "text", "", 0, {}, {}); }, true,
         {10102, 16702, -1, -1, -1, 16702, 16702}},
        {"SimpleReply", [](uint32_t id, uint32_t) { SimpleReply(id, 0, "good", false); }, true,
         {10102, 16702, -1, -1, -1, 16702, 16702}},
    };
    const std::vector<std::pair<Role, HTarget*>> roles = {
        {Role::kGuest, nullptr},    {Role::kOther, other},     {Role::kMember, member}, {Role::kNotified, notified},
        {Role::kWriter, writer},    {Role::kManager, manager}, {Role::kAdmin, admin},
    };
    for (const ReportRow& row : rows) {
        for (size_t i = 0; i < roles.size(); ++i) {
            const auto& [role, user] = roles[i];
            // The report is made anew by its writer for each pair of operation and role, since an
            // allowed call may change or delete it.
            As(writer);
            HReport* made = NewReport(writer, row.isPrivate);
            AddMember(made, member);
            // The fixture's helper, which prepares the report. The operation of the same name
            // under test is the global one, called as ::AddNotify in the table.
            ReportTest::AddNotify(made, notified);
            const uint32_t id = made->GetID();
            As(user, role == Role::kAdmin);
            // Comes after the change of user, so that the draft is made as the one whose rights
            // are tested. A guest has nobody to make it for.
            if (user)
                InitDraftFromReport(id, true);
            const int code = Code([&] { row.call(id, notified->GetID()); });
            EXPECT_EQ(code, row.codes[i]) << row.operation << " as " << (user ? user->GetProperty("Name")->GetString() : "guest");
        }
    }
}

TEST_F(ReportAccessTest, DeletingACommentIsForItsAuthorOrTheAdministrator)
{
    HTarget* author = NewUser("Author");
    HTarget* other = NewUser("Other");
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        int code;
        // Another user's comment goes only from the session's own form.
        bool formPost = true;
    };
    // The author may delete the comment even without the form, the administrator only with it.
    // Having written the report gives no right over the comments of others. Rows with four values
    // take the form post as given.
    const Case cases[] = {
        {"guest", nullptr, false, 10102},
        {"another user", other, false, 10103},
        {"the report's writer", writer, false, 10103},
        {"the comment's author", author, false, -1},
        {"the comment's author without the form", author, false, -1, false},
        {"the administrator", admin, true, -1},
        {"the administrator without the form", admin, true, 14011, false},
    };
    for (const Case& c : cases) {
        As(writer);
        HReport* made = NewReport(writer, true);
        AddMember(made, author);
        AddMember(made, other);
        As(author);
        const uint32_t comment = AddComment(made->GetID(), "mine", "", 0, {}, {});
        As(c.user, c.isAdmin);
        // Switched just for the deletion and put back afterwards, so that the next round prepares
        // its report and comment under normal conditions.
        system.formPost = c.formPost;
        EXPECT_EQ(Code([&] { DeleteComment(made->GetID(), comment); }), c.code) << c.who;
        system.formPost = true;
        auto* comments = InterfaceOf<HCollection>(made->GetObject("Comments"));
        // The comment must be gone after an allowed call and still there after a refused one.
        EXPECT_EQ(comments->ContainsID(comment) != 0, c.code != -1) << c.who;
    }
}

TEST_F(ReportAccessTest, DeletingEveryOldReportIsTheAdministratorsWithAFormPost)
{
    // Without a report in the store, the count of 0 at the end would prove nothing.
    NewReport(writer);
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool formPost;
        int code;
    };
    // The one allowed row stands last, so the report is still there while the others are refused.
    // The writer's code is 10104 here, not the 10103 he gets for another's comment.
    const Case cases[] = {
        {"guest", nullptr, false, true, 10102},
        {"writer", writer, false, true, 10104},
        {"administrator, no form post", admin, true, false, 14011},
        {"administrator", admin, true, true, -1},
    };
    for (const Case& c : cases) {
        As(c.user, c.isAdmin);
        system.formPost = c.formPost;
        EXPECT_EQ(Code([] { DeleteAll(2000000000); }), c.code) << c.who;
    }
    EXPECT_EQ(InterfaceOf<HCollection>(GetReports())->GetCount(), 0);
}

}  // namespace
