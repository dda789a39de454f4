// The schedule's default pages behind a real lighttpd: a logged-in user
// makes, moves, marks, comments, leaves and deletes events through the
// forms of ScheduleEntry and ScheduleEvent, and members read their days,
// weeks and months on ScheduleWeek, where a private event shows only to its
// people. Each run is checked by the schedule store afterwards, read by
// Python's sqlite3 module.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "../program/LoginBrowser.h"

namespace browser_tests {
namespace {

// Drives the schedule pages by form posts and page requests, then compares what the pages show
// with what the stores hold. Setup adds a third user to the main store and creates a fresh
// calendar store, so no event exists before the test begins. The test is one story in stages:
// events are made, read by three users, changed, left, joined again and deleted, and each stage
// needs the state left by the one before. EventId links the stages, since the id read from a
// creation answer goes into the later requests. Each list given to Browse starts with a login, so
// answers[0] belongs to the login and the page answers follow in list order.
class SchedulePages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // saburo: a user who is no member of the events.
        HSQLiteDatabase main;
        HDatabaseException error(0);
        // A failed ASSERT in SetUp makes googletest skip the test body but still run TearDown, so
        // the requests below never meet a half-made store.
        ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr));
        HPersist* user = main.CreateObject("User");
        user->SetProperty("Account", "saburo");
        user->SetProperty("_md5", Md5Hex("saburo-pw").c_str());
        InterfaceOf<HCollection>(main.GetObject("Users"))->Add(user);
        // Ids are kept as decimal text because they are pasted as they are into the sUID and
        // Members parameters.
        m_ids["saburo"] = std::to_string(user->GetID());
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
        // The schedule's store, private events allowed.
        std::filesystem::remove(CalendarPath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("Private", 1);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // Removing a file that does not exist is no error for std::filesystem::remove, so this also
    // works when SetUp stopped before creating the store.
    void TearDown() override { std::filesystem::remove(CalendarPath()); }

    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }

    // How many stored objects hold each text (Python's reading of the file).
    static std::vector<int> Stored(const std::vector<std::string>& texts)
    {
        // The script's input is line based: the store's path first, then one text per line, so a
        // text must not contain a line break. The counts come back in the same order. For
        // {"Weekly", "Secret"}, an output of "ok 0 1" becomes {0, 1}.
        std::string input = CalendarPath() + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::string check;
        output >> check;
        // EXPECT and not ASSERT, because a fatal assertion may only stand in a function that
        // returns void.
        EXPECT_EQ(check, "ok");
        std::vector<int> counts;
        // Reading stops at the end of the output or at the first word that is no number. A script
        // that breaks off therefore gives a shorter vector, which differs from the expected one by
        // its size.
        for (int count; output >> count;)
            counts.push_back(count);
        return counts;
    }

    // How many objects of the message stores (where comment threads live)
    // hold the text.
    static int InMessageStores(const std::string& text)
    {
        int count = 0;
        // Walks all directories below data and sums over the .odbx files. The calendar and the
        // main store are left out, so a text held by the event itself does not count as a comment.
        // The path comparison is textual and works because both sides are built from the same
        // Home() prefix.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/data")) {
            const std::string path = entry.path().string();
            if (entry.path().extension() != ".odbx" || path == CalendarPath() ||
                entry.path().filename() == "quaden.odbx")
                continue;
            std::istringstream output(RunPythonReference("store_texts.py", path + "\n" + text + "\n"));
            std::string check;
            // Starts at 0 because an extraction from a stream that has already failed leaves the
            // int untouched; with empty output this store then adds nothing.
            int found = 0;
            output >> check >> found;
            count += found;
        }
        return count;
    }

    // Takes the digits inside the first element whose id is "event", whatever attributes follow
    // the id: id="event" class="x">12< gives "12". An empty result means that the page names no
    // event, which the test reads as a creation that failed.
    static std::string EventId(const BrowserAnswer& answer)
    {
        std::smatch match;
        const std::regex link("id=\"event\"[^>]*>([0-9]+)<");
        return std::regex_search(answer.body, match, link) ? match[1].str() : "";
    }

    // Builds the form fields of a one-hour event on 14 May 2030, from 10:00 to 11:00. Both
    // arguments are pasted in without any encoding, so they must already be valid form text, and
    // more has to start with "&".
    std::string Entry(const std::string& title, const std::string& more)
    {
        return "page=ScheduleEntry&Do=Entry&Event=" + title +
               "&SetDate.Year=2030&SetDate.Month=5&SetDate.Day=14&SetTime.Hour=10&SetTime.Minute=0"
               "&EndTime.Hour=11&EndTime.Minute=0" +
               more;
    }
    // 12 May 2030 is a Sunday, and the events of the test lie between 13 and 17 May, so they stay
    // in the same seven days even after the move. The text starts with the bare page name, as Get
    // expects it.
    static std::string Week(const std::string& members)
    {
        return "ScheduleWeek&Date.Year=2030&Date.Month=5&Date.Day=12" + members;
    }
};

TEST_F(SchedulePages, EventsAreMadeChangedAndReadByTheirMembers)
{
    const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
    // Answers 1 to 4 are the four creations, 5 is the week and 6 the month. Trip covers two dates
    // and sends no times; Morning repeats weekly from 13 May, a Monday.
    auto answers = Browse({Login("taro", "secret1"),
                           Posted(Entry("Weekly", "&sUID=" + taro + "&sUID=" + hanako), "?page=ScheduleEntry"),
                           Posted(Entry("Secret", "&sUID=" + taro + "&sUID=" + hanako + "&Private=1"),
                                  "?page=ScheduleEntry"),
                           Posted("page=ScheduleEntry&Do=Entry&Event=Trip&BN=1&SetDate.Year=2030&SetDate.Month=5"
                                  "&SetDate.Day=15&EndDate.Year=2030&EndDate.Month=5&EndDate.Day=16&sUID=" +
                                      taro,
                                  "?page=ScheduleEntry"),
                           Posted("page=ScheduleEntry&Do=Entry&Event=Morning&RP=1&Type=week&Day=1&Date.Year=2030"
                                  "&Date.Month=5&Date.Day=13&SetTime.Hour=9&SetTime.Minute=0&EndTime.Hour=9"
                                  "&EndTime.Minute=30&sUID=" +
                                      taro,
                                  "?page=ScheduleEntry"),
                           Get(Week("&Members=" + taro)), Get("ScheduleWeek&View=Month&Date.Year=2030&Date.Month=5"
                                                             "&Date.Day=1&Members=" + taro)});
    // Fatal, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(answers.size(), 7u);
    const std::string weekly = EventId(answers[1]), secret = EventId(answers[2]);
    ASSERT_FALSE(weekly.empty()) << answers[1].body;
    ASSERT_FALSE(secret.empty()) << answers[2].body;
    EXPECT_FALSE(EventId(answers[3]).empty()) << answers[3].body;
    EXPECT_FALSE(EventId(answers[4]).empty()) << answers[4].body;
    // Morning repeats but is still stored as one object, so its count is 1 like the others.
    EXPECT_EQ(Stored({"Weekly", "Secret", "Trip", "Morning"}), (std::vector<int>{1, 1, 1, 1}));
    for (const char* title : {"Weekly", "Secret", "Trip", "Morning"}) {
        EXPECT_TRUE(Shows(answers[5], title)) << title << answers[5].body;
        EXPECT_TRUE(Shows(answers[6], title)) << title;
    }
    // Hanako, a member, sees both on taro's week; saburo only the open one.
    answers = Browse({Login("hanako", "hana-pw"), Get(Week("&Members=" + taro + "&Members=" + hanako))});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "Weekly"));
    EXPECT_TRUE(Shows(answers[1], "Secret"));
    // Besides the week page, saburo asks for the private event directly by its id, so the title
    // must stay hidden even from a user who knows the id.
    answers = Browse({Login("saburo", "saburo-pw"), Get(Week("&Members=" + taro)),
                      Get("ScheduleEvent&sEID=" + secret + "&Date.Year=2030&Date.Month=5&Date.Day=14")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[1], "Weekly"));
    EXPECT_FALSE(Shows(answers[1], "Secret"));
    EXPECT_FALSE(Shows(answers[2], "Secret"));
    // Taro comments, marks and moves the event; hanako leaves it, joins
    // again, and taro deletes it.
    const std::string date = "&sEID=" + weekly + "&Date.Year=2030&Date.Month=5&Date.Day=14";
    // The event's id and date go into the posted fields and also into the page address given as
    // Posted's second argument.
    const std::string on = "?page=ScheduleEvent" + date;
    answers = Browse({Login("taro", "secret1"), Posted("page=ScheduleEvent&Do=Follow&Follow=Agenda-please" + date, on),
                      Posted("page=ScheduleEvent&Do=Mark&Mark=Done" + date, on),
                      Posted("page=ScheduleEvent&Do=ModifyDate&SetDate.Year=2030&SetDate.Month=5&SetDate.Day=17"
                             "&EndDate.Year=2030&EndDate.Month=5&EndDate.Day=17&SetTime.Hour=15&SetTime.Minute=0"
                             "&EndTime.Hour=16&EndTime.Minute=0" + date,
                             on),
                      Get(Week("&Members=" + taro))});
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(InMessageStores("Agenda-please"), 1);
    EXPECT_TRUE(Shows(answers[2], "<p id=\"mark\">Done</p>")) << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<p id=\"title\">Weekly</p>")) << answers[3].body;
    EXPECT_NE(answers[4].body.find("data-date=\"da.2030.5.17\""), std::string::npos);
    // The event now lies on 17 May, so the requests from here on name that day and no longer the
    // 14th.
    const std::string moved = "&sEID=" + weekly + "&Date.Year=2030&Date.Month=5&Date.Day=17";
    const std::string movedOn = "?page=ScheduleEvent" + moved;
    // Member=Single takes only hanako out of the event. Participate in the next step can bring her
    // back because the event itself still exists, while Member=All at the end deletes it for
    // everybody.
    answers = Browse({Login("hanako", "hana-pw"), Posted("page=ScheduleEvent&Do=Delete&Member=Single" + moved, movedOn),
                      Get(Week("&Members=" + hanako))});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(Shows(answers[2], "Weekly")) << answers[2].body;
    answers = Browse({Login("hanako", "hana-pw"), Posted("page=ScheduleEvent&Do=Participate" + moved, movedOn),
                      Get(Week("&Members=" + hanako))});
    EXPECT_TRUE(Shows(answers[2], "Weekly")) << answers[2].body;
    answers = Browse({Login("taro", "secret1"), Posted("page=ScheduleEvent&Do=Delete&Member=All" + moved, movedOn)});
    EXPECT_TRUE(Shows(answers[1], "Deleted")) << answers[1].body;
    // Secret keeping its count of 1 shows that the deletion touched only the event named by sEID.
    EXPECT_EQ(Stored({"Weekly", "Secret"}), (std::vector<int>{0, 1}));
    // The comment thread went with the event.
    EXPECT_EQ(InMessageStores("Agenda-please"), 0);
}

} // namespace
} // namespace browser_tests
