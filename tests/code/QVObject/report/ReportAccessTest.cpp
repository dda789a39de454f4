// Who may change what in the reports: each operation as a guest, a second
// user, the writer or a listed manager, and the administrator, the report
// store unchanged after every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportTestSupport.h"

namespace {

class ReportAccessTest : public ReportTest {
protected:
    void ListManagers(std::initializer_list<HTarget*> managers)
    {
        GetReportRoot()->SetProperty("Authorize", 1);
        auto* list = InterfaceOf<HVector>(GetChildObject(GetReportRoot(), "Managers", IFACE_VECTOR, "Items"));
        list->RemoveAll();
        for (HTarget* user : managers)
            list->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }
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
    const ReportArgs arguments{{"Managers", second.c_str()}, {"managers", second.c_str()}};
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool authorized;  // "Authorize" set with the writer listed
        bool formPost;
        int code;
    };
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
        if (c.authorized)
            ListManagers({writer});
        else
            GetReportRoot()->RemoveProperty("Authorize");
        As(c.user, c.isAdmin);
        system.formPost = c.formPost;
        EXPECT_EQ(Code([&] { SetManager(true, arguments); }), c.code) << c.who;
        if (c.code == -1) {
            EXPECT_FALSE(GetReportRoot()->GetProperty("Authorize")->IsEmpty()) << c.who;
            EXPECT_EQ(Managers(), std::vector<uint32_t>{this->second->GetID()}) << c.who;
        }
    }
}

TEST_F(ReportAccessTest, SetManagerOffOpensManagingToEverybody)
{
    ListManagers({admin});
    AsAdmin();
    SetManager(false, ReportArgs{{"Managers", "7"}});
    EXPECT_TRUE(GetReportRoot()->GetProperty("Authorize")->IsEmpty());
    EXPECT_TRUE(Managers().empty());
    As(second);
    EXPECT_TRUE(IsCurrentUserManager());
}

}  // namespace
