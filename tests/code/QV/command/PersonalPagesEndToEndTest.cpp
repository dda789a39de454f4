// The personal settings' default pages behind a real lighttpd: a user who
// logs in changes his password on PersonalPassword (only with the current
// one and only from its form; his other sessions and login cookies end),
// his settings and profile on PersonalSettings, and his drafts, marks and
// saved searches on PersonalDrafts. Each run is checked by the stores
// afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../program/LoginBrowser.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HIterator.h"

namespace browser_tests {
namespace {

// The pages are used through Browse, and Stored then opens the account's main and personal stores
// in the test process itself, passes the user and the personal root to a reader function and
// closes both. At, Property and Texts are the small readers those functions are made of, and they
// turn missing objects into plain text so that a failed comparison shows what was absent. Change
// builds the password request, which the first test sends as a link, as a bare POST and through
// its form.
class PersonalPages : public LoginThroughLighttpd {
protected:
    // What read answers of the account's user in the main store and of his
    // personal root.
    std::string Stored(const std::string& account, const std::function<std::string(HObject*, HObject*)>& read)
    {
        // The personal groups' own class among them.
        RegisterStoredClasses();
        const uint32_t id = static_cast<uint32_t>(std::stoul(m_ids[account]));
        HSQLiteDatabase main, personal;
        HDatabaseException error(0);
        // The text returned here equals no expected value, so a store that cannot be opened fails
        // the comparison.
        if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, &error, 10, nullptr))
            return "(no main store)";
        HObject* user = InterfaceOf<HCollection>(main.GetObject("Users"))->GetByID(id);
        const std::string path = Home() + "/tx5/data/personal/" + std::to_string(id) + ".odbx";
        // A personal store that cannot be opened is passed on as a null root, and the reader
        // function decides what to answer. The main store alone is enough for the user's profile.
        const bool open = personal.Open(path.c_str(), 1, &error, 10, nullptr);
        // The answer is built as a string of its own while the stores are open, since the objects
        // it is read from belong to them.
        const std::string answer = read(user, open ? personal.GetObject("Personal") : nullptr);
        if (open)
            personal.Close(nullptr);
        main.Close(nullptr);
        return answer;
    }
    static HObject* At(HObject* object, std::initializer_list<const char*> path)
    {
        // Once a name is not found, the object stays null through the rest of the path. An empty
        // path gives the object itself.
        for (const char* name : path)
            object = object ? object->GetObject(name) : nullptr;
        return object;
    }
    static std::string Property(HObject* object, std::initializer_list<const char*> path, const char* name)
    {
        HObject* found = At(object, path);
        return found ? found->GetProperty(name)->GetString() : "(none)";
    }
    static std::string Texts(HObject* listObject, const char* property)
    {
        std::string text;
        HCollection* list = InterfaceOf<HCollection>(listObject);
        // Each text is closed by a semicolon, so "Friends;" means exactly one entry. An empty list
        // and a missing one both give an empty string.
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            text += std::string(it->GetNext()->GetProperty(property)->GetString()) + ";";
        return text;
    }
    static std::string Change(const std::string& current, const std::string& password)
    {
        // The same password fills both fields, so a case with a differing retype has to write its
        // request out.
        return "page=PersonalPassword&Do=Change&rw=1&Current=" + current + "&Password=" + password + "&Retype=" + password;
    }
};

TEST_F(PersonalPages, ThePasswordChangesWithTheCurrentOneAndEndsTheOtherLogins)
{
    // Login cookies on, so that the other browser keeps one.
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}});
    const auto other = Browse({Login("hanako", "hana-pw", "&page=Members")});
    ASSERT_EQ(other.size(), 1u);
    ASSERT_TRUE(Shows(other[0], "member [hanako]")) << other[0].body;
    // at() throws if the cookie was not set, so the test cannot go on with an empty value.
    const std::string otherSession = other[0].cookies.at("QVSESSID");
    const std::string otherCookie = other[0].cookies.at("TX_CLOGIN");

    // The two steps carry one cookie each, so the session and the login cookie are tried apart
    // from each other. Both are used again after the change.
    Step session = Get("Members");
    session.set = {{"QVSESSID", otherSession}};
    Step cookie = Get("Members");
    cookie.set = {{"TX_CLOGIN", otherCookie}};
    for (const Step& step : {session, cookie}) {
        // Both cookies must work before the change; otherwise their refusal afterwards would prove
        // nothing.
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(Shows(answers[0], "member [hanako]")) << "before the change: " << answers[0].body;
    }

    // Every case is wrong in one point: the way it is sent, the current password, or the retype,
    // where new-pw-77 stands against new-pw-78.
    const struct {
        const char* name;
        Step step;
        const char* error;
    } refused[] = {
        {"a link", {"GET", "?" + Change("hana-pw", "new-pw-77")}, "14011"},
        {"a form without the key", {"POST", "", Change("hana-pw", "new-pw-77")}, "14011"},
        {"no current password", Posted("page=PersonalPassword&Do=Change&rw=1&Password=new-pw-77&Retype=new-pw-77",
                                       "?page=PersonalPassword"),
         "10202"},
        {"a wrong current password", Posted(Change("wrong", "new-pw-77"), "?page=PersonalPassword"), "10202"},
        {"a retype that differs",
         Posted("page=PersonalPassword&Do=Change&rw=1&Current=hana-pw&Password=new-pw-77&Retype=new-pw-78",
                "?page=PersonalPassword"),
         "10203"},
    };
    for (const auto& attempt : refused) {
        // Each attempt logs in anew with the old password, which would fail if an earlier attempt
        // had changed it.
        const auto answers = Browse({Login("hanako", "hana-pw", "&page=Members"), attempt.step});
        ASSERT_EQ(answers.size(), 2u) << attempt.name;
        const std::string& body = answers[1].body;
        // The refusal may be the answer's error or an "Error code:" text in the page, so both are
        // looked for.
        EXPECT_TRUE(answers[1].error == attempt.error ||
                    body.find(std::string("Error code: ") + attempt.error) != std::string::npos)
            << attempt.name << ": " << answers[1].error << " " << body;
        EXPECT_FALSE(Shows(answers[1], "Password changed")) << attempt.name;
        // The page alone is not trusted: the stored digest must still fit the old password.
        EXPECT_TRUE(VerifyPasswordDigest("hana-pw", StoredDigest("hanako").c_str())) << attempt.name;
    }

    // The four steps share one browser session, so the last one shows whether the session that
    // made the change is still logged in.
    const auto changed = Browse({Login("hanako", "hana-pw", "&page=Members"), Get("PersonalPassword"),
                                 Posted(Change("hana-pw", "new-pw-77"), "?page=PersonalPassword"), Get("Members")});
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_TRUE(Shows(changed[1], "<span id=\"account\">hanako</span>")) << changed[1].body;
    EXPECT_TRUE(Shows(changed[2], "<p id=\"done\">Password changed</p>")) << changed[2].body;
    EXPECT_TRUE(Shows(changed[3], "member [hanako]")) << "the changing session stays: " << changed[3].body;
    EXPECT_TRUE(VerifyPasswordDigest("new-pw-77", StoredDigest("hanako").c_str()));

    // The other browser's session and its login cookie log nobody in now.
    for (const Step& step : {session, cookie}) {
        // These are the very steps that showed the member before the change, sent again with the
        // same old cookies.
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(Shows(answers[0], "<h1>Login</h1>")) << answers[0].body;
    }
    // The old password is tried first, so the first answer cannot profit from the login that
    // works.
    const auto again = Browse({Login("hanako", "hana-pw", "&page=Members"), Login("hanako", "new-pw-77",
                                                                                 "&page=Members")});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_FALSE(Shows(again[0], "member [hanako]")) << "the old password is refused";
    EXPECT_TRUE(Shows(again[1], "member [hanako]")) << again[1].body;
}

TEST_F(PersonalPages, SettingsDraftsMarksAndSearchesAreStored)
{
    const std::string taro = m_ids["taro"];
    // These are the pages whose forms the posts below are taken from.
    const std::string settings = "?page=PersonalSettings", drafts = "?page=PersonalDrafts";
    const auto answers = Browse({
        Login("hanako", "hana-pw", "&page=Members"),
        Get("PersonalSettings"),
        Posted("page=PersonalSettings&Do=Profile&rw=1&Yomi=%E3%81%AF%E3%81%AA%E3%81%93&Tel=03-5555"
               "&URL=https%3A%2F%2Fexample.com%2Fhanako&Mail=",
               settings),
        Posted("page=PersonalSettings&Do=AddGroup&rw=1&Name=Friends&UID=" + taro, settings),
        Posted("page=PersonalSettings&Do=AddLink&Name=Site&URL=https%3A%2F%2Fexample.com%2F", settings),
        Posted("page=PersonalSettings&Do=LinkView", settings),
        Posted("page=PersonalSettings&Do=Welcome", settings),
        Posted("page=PersonalDrafts&Do=BackPage&Key=ScheduleWeek&Value=Date%3D2030.5.1", drafts),
        Posted("page=PersonalDrafts&Do=Mark&Kind=ToDo&DataID=12&SubID=3&Note=later", drafts),
        Posted("page=PersonalDrafts&Do=Mark&Kind=ToDo&DataID=13&SubID=0&Note=soon", drafts),
        Posted("page=PersonalDrafts&Do=ResetMarks&Data=ToDo%2C12%2C0", drafts),
        Posted("page=PersonalDrafts&Do=Search&App=Mail&Rows=30&CC=2&IID0=4&Text0=abc&Expr0=0&IID1=5&Text1=xyz"
               "&Expr1=0",
               drafts),
        Posted("page=PersonalDrafts&Do=ScheduleSearch&Text=meeting&sUID=" + taro, drafts),
    });
    // The login and twelve steps. The loop after it starts at 1 to leave the login's answer out.
    ASSERT_EQ(answers.size(), 13u);
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].error, "") << i << ": " << answers[i].body;
    EXPECT_TRUE(Shows(answers[1], "<span id=\"account\">hanako</span>")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "<span id=\"tel\">03-5555</span>")) << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<span id=\"group\">")) << answers[3].body;
    EXPECT_TRUE(Shows(answers[6], "<p id=\"welcome\">The welcome page is not shown.</p>")) << answers[6].body;
    // The mark is shown with its data id, sub id and note as posted. It is the one that a later
    // step resets.
    EXPECT_TRUE(Shows(answers[8], "<p id=\"mark\">Marked: 12 3 later</p>")) << answers[8].body;
    EXPECT_TRUE(Shows(answers[11], "<p id=\"search\">Rows 30, any 0</p>")) << answers[11].body;

    // The profile and the groups are kept with the user in the main store, so the personal root is
    // not used here. The name was posted as percent-encoded UTF-8 and must come back as はなこ.
    EXPECT_EQ(Stored("hanako",
                     [](HObject* user, HObject*) {
                         return std::string(user->GetProperty("Yomi")->GetString()) + "|" +
                                user->GetProperty("Tel")->GetString() + "|" + user->GetProperty("URL")->GetString() +
                                "|" + Texts(user->GetObject("MyGroups"), "Name");
                     }),
              "はなこ|03-5555|https://example.com/hanako|Friends;");
    EXPECT_EQ(Stored("hanako",
                     [](HObject*, HObject* root) {
                         // Both returns have to be std::string, because the lambda's return type
                         // is deduced from them.
                         if (!root)
                             return std::string("(no personal store)");
                         HObject* setting = At(root, {"Mail", "Search", "Setting"});
                         // A missing list is reported as -1, which tells it apart from an empty
                         // one with 0. The search was posted with two conditions, so "30/2" is its
                         // rows and their count.
                         HCollection* conditions =
                             InterfaceOf<HCollection>(setting ? setting->GetObject("Conditions") : nullptr);
                         // The fields follow the posts. The marks give "soon;" alone: the reset
                         // named data id 12 with 0 in last place, and this removed the mark that
                         // had been made with sub id 3, while 13 stayed.
                         return Texts(At(root, {"Config", "HeaderMenus"}), "URL") + "|" +
                                Property(root, {"Bookmark"}, "HideSystemLink") + "|" +
                                Property(root, {"Config"}, "WelcomePageLastAccessVer") + "|" +
                                Property(root, {"Draft", "ScheduleWeek"}, "BackPageParameter") + "|" +
                                Texts(At(root, {"Marks", "ToDo"}), "Supl") + "|" +
                                Property(root, {"Mail", "Search", "Setting"}, "Rows") + "/" +
                                std::to_string(conditions ? conditions->GetCount() : -1) + "|" +
                                Property(root, {"Calendar", "Search", "Setting"}, "Text");
                     }),
              "https://example.com/;|1|10851|Date=2030.5.1|soon;|30/2|meeting");

    // Another user's pages show his own settings, not hers.
    const auto other = Browse({Login("taro", "secret1", "&page=Members"), Get("PersonalSettings")});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_TRUE(Shows(other[1], "<span id=\"account\">taro</span>")) << other[1].body;
    // The telephone number and the welcome note were set by hanako, so either of them here would
    // mean that settings are shared between users.
    EXPECT_FALSE(Shows(other[1], "03-5555"));
    EXPECT_FALSE(Shows(other[1], "<p id=\"welcome\">"));
}

} // namespace
} // namespace browser_tests
