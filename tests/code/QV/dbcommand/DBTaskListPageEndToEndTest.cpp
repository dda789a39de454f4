// The task activity list of a database behind a real lighttpd: taro runs
// his orders as tasks (worker, status, subject and deadline fields, through
// the "Task" command called by a page of the test's own), hands one order on
// with a comment (which wrote the comment before the hand-on and crashed
// the request once), and the list, reached from the record list, shows each
// activity the store holds. Who may not read the records sees none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBRecordPagesInstallation.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"

namespace dbrecord_pages {
namespace {

class DBTaskListPage : public DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        DBRecordPagesInstallation::SetUp();
        if (HasFatalFailure())
            return;
        WritePage("DBTestTask", "'select $Do\n'case Enable\n'$x = $Command.Task.SetEnable\n'case Handle\n"
                                "'$x = $Command.Task.Handle\n'endselect\n<p id=\"done\">done</p>\n");
        const std::string task = "page=DBTestTask&rw=dio&" + D();
        const auto answers =
            AsTaro({AddStep("Kyoto", "10", "S"), AddStep("Nara", "20", "S"),
                    Posted(task + "&Do=Enable&Worker=" + F("Owner") + "&Status=" + F("Size") + "&Subject=" + F("Title") +
                               "&Deadline=" + F("Due") + "&StatusWorking=S%0D%0AM&StatusDone=L&UID=" + m_ids["taro"],
                           "?page=Form"),
                    // Handed on while taro holds the record on its form.
                    DBGet("DBRecordForm&" + D() + "&RID=1&rw=in&SSID=task-1"),
                    Posted(task + "&Do=Handle&RID=1&SSID=task-1&NewComment=started&" + F("Size") + "=M", "?page=Form")});
        ASSERT_EQ(answers.size(), 5u);
        for (const BrowserAnswer& answer : answers)
            ASSERT_EQ(answer.error, "") << answer.body.substr(0, 400);
        ASSERT_TRUE(Shows(answers[4], "<p id=\"done\">")) << answers[4].body << FileBytes(Home() + "/tx5/log/lighttpd-error.log");
    }

    // The stored activities as the list shows their rows: record, type,
    // creator, previous and current status.
    std::vector<std::string> StoredActivities()
    {
        const std::string text = ReadStore(StorePath(did), [](HObject* inner) {
            HObject* root = inner->GetObject("TaskRoot");
            auto* activities = InterfaceOf<HCollection>(root ? root->GetObject("Activities") : nullptr);
            std::string lines;
            for (HIterator* it = activities ? activities->GetIterator() : nullptr; it && it->HasNext();) {
                auto* activity = dynamic_cast<HTarget*>(it->GetNext());
                if (!activity)
                    continue;
                const auto text = [&](const char* name) {
                    const char* value = activity->GetProperty(name)->GetString();
                    return std::string(value ? value : "");
                };
                HObject* record = activity->GetRelation("ActivityRecord");
                lines += (record ? std::string(record->GetProperty("RNumber")->GetString()) : "?") + "|" + text("Type") +
                         "|" + text("Creator") + "|" + text("PrevStatus") + "|" + text("CurrStatus") + "\n";
            }
            return lines;
        });
        std::vector<std::string> rows;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            rows.push_back(text.substr(at, end - at));
        return rows;
    }
    // The list's rows in the same form.
    static std::vector<std::string> ListedActivities(const BrowserAnswer& answer)
    {
        std::vector<std::string> rows;
        const std::string open = "<tr class=\"activity\">";
        for (size_t at = answer.body.find(open); at != std::string::npos; at = answer.body.find(open, at + 1)) {
            const std::string row = answer.body.substr(at, answer.body.find("</tr>", at) - at);
            std::vector<std::string> cells;
            for (size_t cell = row.find("<td>"); cell != std::string::npos; cell = row.find("<td>", cell + 1))
                cells.push_back(row.substr(cell + 4, row.find("</td>", cell) - cell - 4));
            if (cells.size() != 5)
                continue;
            // The from and to cells hold a user before the status.
            const auto status = [](const std::string& cell) { return cell.substr(cell.rfind(' ') + 1); };
            rows.push_back(cells[0] + "|" + cells[1] + "|" + cells[2] + "|" + status(cells[3]) + "|" + status(cells[4]));
        }
        return rows;
    }
};

TEST_F(DBTaskListPage, TheListShowsTheActivitiesTheStoreHolds)
{
    // The hand-on of order 1 to the status M, which carries the comment
    // (taro's user has no display name to show as its creator).
    const std::vector<std::string> stored = StoredActivities();
    ASSERT_EQ(stored.size(), 1u) << testing::PrintToString(stored);
    EXPECT_EQ(stored[0].rfind("1|Task|", 0), 0u) << stored[0];
    EXPECT_EQ(stored[0].substr(stored[0].size() - 2), "|M") << stored[0];

    const auto answers = AsTaro({DBGet("DBRecordList&" + D()), DBGet("DBTaskList&" + D())});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "href=\"db.cgi?page=DBTaskList&amp;" + D() + "\"")) << answers[0].body;
    EXPECT_EQ(ListedActivities(answers[1]), stored) << answers[1].body;
}

TEST_F(DBTaskListPage, WhoMayNotReadTheRecordsSeesNoActivity)
{
    KeepRecordsToTaro();
    const auto other = Browse({Login("hanako", "hana-pw"), DBGet("DBTaskList&" + D())});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_TRUE(Shows(other[1], "Error code: 13722")) << other[1].body;
    EXPECT_TRUE(ListedActivities(other[1]).empty()) << other[1].body;
    const auto guest = Browse({DBGet("DBTaskList&" + D())});
    ASSERT_EQ(guest.size(), 1u);
    EXPECT_TRUE(ListedActivities(guest[0]).empty()) << guest[0].body;
    EXPECT_FALSE(Shows(guest[0], "started")) << guest[0].body;
    EXPECT_EQ(ListedActivities(AsTaro({DBGet("DBTaskList&" + D())}).at(0)), StoredActivities());
}

} // namespace
} // namespace dbrecord_pages
