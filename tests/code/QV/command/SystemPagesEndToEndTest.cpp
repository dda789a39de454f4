// The default administration pages of the administrators, the start menu
// and the portal through a real lighttpd with stored users: the first
// administrator sets the start menu, the shared links, the system top
// page's portlets, who administers the system and the shared login cookie,
// whose secret then signs a cookie (made by the Python reference on hmac)
// that logs a user in. Each run is checked by the stores and files as the
// requests left them; an ordinary user and a forged form change nothing.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"
#include "program/OpenAuthReference.h"

namespace browser_tests {
namespace {

std::string Text(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}

class SystemPages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        m_adminLine = std::string(adminDigest.GetText()) + ":0\r\n";
        std::ofstream(AdminFilePath()) << m_adminLine << m_ids["hanako"] << "\r\n";
        // The company object, below which the system top page lies.
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        ASSERT_EQ(store.SetObject("Quaden", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    void TearDown() override { std::filesystem::remove(AdminFilePath()); }
    static std::string AdminFilePath() { return Home() + "/tx5/data/admin"; }

    // What read gives of the main store as the requests left it.
    std::string Stored(const std::function<std::string(HSQLiteDatabase&)>& read)
    {
        HSQLiteDatabase store;
        if (!store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, nullptr, 10, nullptr))
            return "(no store)";
        const std::string text = read(store);
        store.Close(nullptr);
        return text;
    }
    // "Name|URL|Module;" of each start menu entry.
    std::string Menus()
    {
        return Stored([](HSQLiteDatabase& store) {
            auto* entries = InterfaceOf<HCollection>(store.GetObject("Config")->GetObject("StartMenus"));
            std::string text;
            for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += Text(entry, "Name") + "|" + Text(entry, "URL") + "|" + Text(entry, "Module") + ";";
            }
            return text;
        });
    }
    // "Name=URL;" of each shared link.
    std::string Links()
    {
        return Stored([](HSQLiteDatabase& store) {
            HObject* bookmark = store.GetObject("Bookmark");
            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
            std::string text;
            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* link = it->GetNext();
                text += Text(link, "Name") + "=" + Text(link, "URL") + ";";
            }
            return text;
        });
    }
    // "Top:Schedule, Left:..." of the system top page, each portlet's id in
    // ids by kind.
    std::string Layout()
    {
        return Stored([this](HSQLiteDatabase& store) {
            HObject* top = store.GetObject("Quaden") ? store.GetObject("Quaden")->GetObject("TopPage") : nullptr;
            HObject* layout = top ? top->GetObject("Layout") : nullptr;
            if (!layout)
                return std::string("(none)");
            std::string text;
            for (const char* column : {"Top", "Left", "Middle", "Right"}) {
                text += std::string(text.empty() ? "" : " ") + column + ":";
                HCollection* list = InterfaceOf<HCollection>(layout->GetObject(column));
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                    HObject* portlet = it->GetNext();
                    text += Text(portlet, "Type") + ",";
                    m_portlets[Text(portlet, "Type")] = std::to_string(portlet->GetID());
                }
            }
            return text;
        });
    }
    std::string Setting(const char* name)
    {
        return Stored([name](HSQLiteDatabase& store) {
            HObject* settings = store.GetObject("Config")->GetObject("CommonAuth");
            return settings ? Text(settings, name) : std::string("(none)");
        });
    }
    std::vector<BrowserAnswer> AdminSteps(const std::string& page, std::vector<Step> steps)
    {
        steps.insert(steps.begin(), {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", page)});
        return Browse(steps);
    }
    static void ExpectDone(const std::vector<BrowserAnswer>& answers)
    {
        for (size_t i = 2; i < answers.size(); ++i)
            EXPECT_EQ(answers[i].error, "") << "step " << i << ": " << answers[i].body.substr(0, 400);
    }
    std::string m_adminLine;
    std::map<std::string, std::string> m_portlets;
};

TEST_F(SystemPages, TheStartMenuAndTheSharedLinks)
{
    const std::string form = "?page=SystemStartMenu";
    const auto made = AdminSteps("SystemStartMenu",
                                 {
                                     Posted("rw=1&page=SystemStartMenu&Do=AddStartMenu&MenuType=URL&Name=Portal"
                                            "&URL=https%3A%2F%2Fportal.example%2F&ImageType=",
                                            form),
                                     Posted("rw=1&page=SystemStartMenu&Do=AddStartMenu&MenuType=system"
                                            "&ModuleName=%E3%83%A1%E3%83%BC%E3%83%AB&Module=Mail",
                                            form),
                                     Posted("rw=1&page=SystemStartMenu&Do=AddLink&Name=Docs"
                                            "&URL=https%3A%2F%2Fdocs.example%2F&Memo=",
                                            form),
                                     Posted("rw=1&page=SystemStartMenu&Do=AddLink&Name=Bad&URL=javascript%3Ax()",
                                            form),
                                     Get("SystemStartMenu"),
                                 });
    ASSERT_EQ(made.size(), 7u);
    EXPECT_EQ(made[2].error, "") << made[2].body;
    EXPECT_EQ(made[3].error, "") << made[3].body;
    EXPECT_EQ(made[4].error, "") << made[4].body;
    EXPECT_EQ(made[5].error, "14005") << "a script address is no link";
    EXPECT_TRUE(Shows(made[6], "Docs (https://docs.example/)")) << made[6].body;
    EXPECT_TRUE(Shows(made[6], "] Portal  https://portal.example/</li>")) << made[6].body;
    EXPECT_TRUE(Shows(made[6], "] メール Mail </li>")) << made[6].body;
    EXPECT_EQ(Menus(), "Portal|https://portal.example/|;メール||Mail;");
    EXPECT_EQ(Links(), "Docs=https://docs.example/;");

    // An ordinary user and a form without the session's ticket change
    // nothing.
    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("rw=1&page=SystemStartMenu&Do=InitStartMenu", form)});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].error, "10104");
    const auto forged = AdminSteps("SystemStartMenu", {{"POST", "", "rw=1&page=SystemStartMenu&Do=InitStartMenu"}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    EXPECT_EQ(Menus(), "Portal|https://portal.example/|;メール||Mail;");

    const auto cleared = AdminSteps("SystemStartMenu", {Posted("rw=1&page=SystemStartMenu&Do=InitStartMenu", form)});
    ExpectDone(cleared);
    EXPECT_EQ(Menus(), "");
}

TEST_F(SystemPages, TheSystemTopPagesPortletsAndBookmarks)
{
    const std::string form = "?page=PortalLayout";
    const auto initial = AdminSteps("PortalLayout",
                                    {
                                        Posted("rw=1&page=PortalLayout&Do=InitializePortletLayout", form),
                                        Posted("rw=1&page=PortalLayout&Do=AddPortlet&Column=Right&Kind=ToDo", form),
                                        Posted("rw=1&page=PortalLayout&Do=AddPortlet&Column=Right&Kind=Nothing", form),
                                        Posted("rw=1&page=PortalLayout&Do=AddLink&Name=A&URL=%2Fa&Memo=first", form),
                                        Posted("rw=1&page=PortalLayout&Do=AddLink&Name=B&URL=%2Fb&Memo=", form),
                                        Get("PortalLayout"),
                                    });
    ASSERT_EQ(initial.size(), 8u);
    ExpectDone(initial);
    EXPECT_TRUE(Shows(initial[4], "result [0]")) << initial[4].body;
    EXPECT_EQ(Layout(), "Top:Schedule, Left:Calendar,ToDo,TimeCard,Link, Middle:WhatsNew,Biz, Right:ToDo,");
    EXPECT_TRUE(Shows(initial[3], "result [")) << initial[3].body;
    EXPECT_TRUE(Shows(initial[7], "A (/a) first")) << initial[7].body;
    EXPECT_EQ(Links(), "A=/a;B=/b;");
    const size_t listed = initial[7].body.find("in two columns [");
    ASSERT_NE(listed, std::string::npos) << initial[7].body;
    const std::string columns = initial[7].body.substr(listed, initial[7].body.find(']', listed) - listed);
    EXPECT_NE(columns.find(Stored([](HSQLiteDatabase& store) {
                  auto* links = InterfaceOf<HCollection>(store.GetObject("Bookmark")->GetObject("Links"));
                  HIterator* it = links->GetIterator();
                  const std::string first = std::to_string(it->GetNext()->GetID());
                  return first + "\n" + std::to_string(it->GetNext()->GetID());
              })),
              std::string::npos)
        << columns;

    // The columns as a drag-and-drop page posts them: each column's ids.
    const std::string calendar = m_portlets["Calendar"], biz = m_portlets["Biz"], link = m_portlets["Link"];
    const auto moved = AdminSteps(
        "PortalLayout",
        {
            Posted("rw=1&page=PortalLayout&Do=MovePortlet&Column=Middle&PID=" + biz + "&To=Left", form),
            Posted("rw=1&page=PortalLayout&Do=ResetPortletLayout&Right=" + calendar + "&Right=" + link, form),
        });
    ExpectDone(moved);
    EXPECT_EQ(Layout(), "Top:Schedule, Left:ToDo,TimeCard,Biz, Middle:WhatsNew, Right:ToDo,Calendar,Link,");

    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("rw=1&page=PortalLayout&Do=ClearTopPageLayout", form), Get("PortalLayout")});
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[1].error, "10104");
    EXPECT_EQ(refused[2].status, 200) << "the user reads the page";
    EXPECT_EQ(Layout(), "Top:Schedule, Left:ToDo,TimeCard,Biz, Middle:WhatsNew, Right:ToDo,Calendar,Link,");
    const auto cleared = AdminSteps("PortalLayout", {Posted("rw=1&page=PortalLayout&Do=ClearTopPageLayout", form)});
    ExpectDone(cleared);
    EXPECT_EQ(Layout(), "(none)");
}

TEST_F(SystemPages, AdministratorsAndTheSharedLoginCookie)
{
    const std::string form = "?page=SystemAdmins";
    const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
    // A list without the sender is refused; the file keeps its list.
    const auto lockout = AdminSteps("SystemAdmins", {Posted("rw=1&page=SystemAdmins&Do=SetAdminUser&UID=" + taro, form)});
    ASSERT_EQ(lockout.size(), 3u);
    EXPECT_EQ(lockout[2].error, "14103");
    EXPECT_EQ(FileBytes(AdminFilePath()), m_adminLine + hanako + "\r\n");

    const auto set = AdminSteps(
        "SystemAdmins",
        {
            Posted("rw=1&page=SystemAdmins&Do=SetAdminUser&UID=" + taro + "&UID=" + hanako, form),
            Posted("rw=1&page=SystemAdmins&Do=SetPasswordConstraint&DenyModify=0&MinLength=6&ExpirationDays=90"
                   "&AlertDays=7",
                   form),
            Posted("rw=1&page=SystemAdmins&Do=SetCommonAuth&Enable=1&Mode=1&Password=our+site+key"
                   "&Retype=our+site+key&CookieName=&Expire=30&Domain=example.jp",
                   form),
            Get("SystemAdmins"),
        });
    ASSERT_EQ(set.size(), 6u);
    ExpectDone(set);
    EXPECT_EQ(FileBytes(AdminFilePath()), m_adminLine + taro + "\r\n" + hanako + "\r\n");
    EXPECT_EQ(Stored([](HSQLiteDatabase& store) {
                  HObject* rules = store.GetObject("Config")->GetObject("PasswordConstraint");
                  return Text(rules, "MinLength") + " " + Text(rules, "ExpirationDays") + " " + Text(rules, "AlertDays");
              }),
              "6 90 7");
    EXPECT_TRUE(Shows(set[5], "cookie [TX_OPENAUTH] domain [example.jp] newer form [1]")) << set[5].body;
    const std::string sealed = Setting("_Password");
    EXPECT_EQ(sealed.rfind("enc1:", 0), 0u) << sealed;
    EXPECT_EQ(sealed.find("our site key"), std::string::npos);
    EXPECT_TRUE(VerifyPasswordDigest("our site key", Setting("_md5").c_str()));
    EXPECT_EQ(Setting("Domain"), "domain=example.jp");
    EXPECT_EQ(Setting("CookieName"), "TX_OPENAUTH");

    // Another product of the site signs taro in with the secret it was
    // given; a value signed with another secret logs nobody in.
    const int64_t now = time(nullptr);
    Step shared = Get("Members");
    shared.set = {{"TX_OPENAUTH", OpenAuthValue("taro", "login", now + 300, "our site key", ".example.jp")}};
    Step wrong = Get("Members");
    wrong.set = {{"TX_OPENAUTH", OpenAuthValue("taro", "login", now + 300, "shared secret", ".example.jp")}};
    const auto signedIn = Browse({shared});
    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_TRUE(Shows(signedIn[0], "member [taro]")) << signedIn[0].body.substr(0, 400);
    const auto refusedCookie = Browse({wrong});
    ASSERT_EQ(refusedCookie.size(), 1u);
    EXPECT_FALSE(Shows(refusedCookie[0], "member [taro]")) << refusedCookie[0].body.substr(0, 400);

    // An ordinary user and a forged form change no administrator and no
    // secret.
    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("rw=1&page=SystemAdmins&Do=SetCommonAuth&Enable=0&Mode=0&Password=x"
                                        "&Retype=x&Expire=1&Domain=",
                                        form)});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].error, "10104");
    const auto forged = AdminSteps("SystemAdmins", {{"POST", "", "rw=1&page=SystemAdmins&Do=SetAdminUser&All=1"}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    EXPECT_EQ(FileBytes(AdminFilePath()), m_adminLine + taro + "\r\n" + hanako + "\r\n");
    EXPECT_EQ(Setting("_Password"), sealed);

    // A new secret ends every login value signed with the old one.
    const auto changed = AdminSteps("SystemAdmins",
                                    {Posted("rw=1&page=SystemAdmins&Do=SetCommonAuth&Enable=1&Mode=1&Password=next+key"
                                            "&Retype=next+key&CookieName=&Expire=30&Domain=example.jp",
                                            form)});
    ExpectDone(changed);
    const auto old = Browse({shared});
    ASSERT_EQ(old.size(), 1u);
    EXPECT_FALSE(Shows(old[0], "member [taro]")) << old[0].body.substr(0, 400);
    Step next = Get("Members");
    next.set = {{"TX_OPENAUTH", OpenAuthValue("taro", "login", now + 300, "next key", ".example.jp")}};
    const auto renewed = Browse({next});
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_TRUE(Shows(renewed[0], "member [taro]")) << renewed[0].body.substr(0, 400);
}

TEST_F(SystemPages, ANewAdministratorPasswordEndsTheOtherAdministratorSessions)
{
    WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page\n");
    // One administrator session is kept aside while another changes the
    // password on the administrators' page.
    const auto first = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "AdminPage")});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(Shows(first[1], "admin page")) << first[1].body.substr(0, 400);
    const std::string other = first[1].cookies.at("QVSESSID");
    Step aside = Get("AdminPage");
    aside.set = {{"QVSESSID", other}};
    const auto kept = Browse({aside});
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(Shows(kept[0], "admin page")) << "the session alone carries the login";
    const auto changed = AdminSteps("SystemAdmins",
                                    {Posted("rw=1&page=SystemAdmins&Do=ChangeAdminPassword&Current=admin-pw"
                                            "&Password=admin-new2&Retype=admin-new2",
                                            "?page=SystemAdmins"),
                                     Get("AdminPage")});
    ASSERT_EQ(changed.size(), 4u);
    ExpectDone(changed);
    EXPECT_TRUE(Shows(changed[3], "admin page")) << "the changing session stays";
    EXPECT_NE(FileBytes(AdminFilePath()), m_adminLine + m_ids["hanako"] + "\r\n");

    const auto ended = Browse({aside});
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(Shows(ended[0], "admin page")) << "the other session is no administrator's any more";
    Step again = Get("AdminPage");
    again.set = {{"QVSESSID", other}};
    const auto relogin = Browse({again, AdminLogin("admin-new2", "AdminPage")});
    ASSERT_EQ(relogin.size(), 2u);
    EXPECT_TRUE(Shows(relogin[1], "admin page")) << relogin[1].body.substr(0, 400);
}

} // namespace
} // namespace browser_tests
