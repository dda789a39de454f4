// Searching the date list by report date: with "SetDate" conditions the
// search seeks to the dates they allow and stops past them. Over reports
// written, redated, undated and deleted through the writing code at random
// (some private, the stores committed now and then), every search by
// random date conditions, their ends on report dates, next to them and
// outside all of them, must give the same pages, neighbours and last page
// as a search that tests every report (a "SearchNum" it never reaches),
// and the hits of a plain scan of the written reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportQueries.h"
#include "QVObject/report/ReportWriting.h"
#include "ReportListModel.h"
#include "ReportTestSupport.h"
#include "ValueMakers.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"

namespace {

// Report dates of March and the first days of April 2024, as yyyymmdd.
constexpr int kDays = 40;
// Days 0 to 30 are March 1 to 31 and days 31 to 39 are April 1 to 9, so neighbouring days stay
// neighbours across the month's end: 30 gives 20240331 and 31 gives 20240401.
int32_t DayNumber(int day)
{
    return day < 31 ? 20240301 + day : 20240401 + (day - 31);
}

// Month and day are written without leading zeros: 20240301 becomes "2024/3/1".
std::string DateText(int32_t yyyymmdd)
{
    return std::to_string(yyyymmdd / 10000) + "/" + std::to_string(yyyymmdd / 100 % 100) + "/" +
           std::to_string(yyyymmdd % 100);
}

// No date gives 0, the same number ModelReport uses for an undated report.
int32_t DateNumber(const HValue& value)
{
    const HDate* date = value.GetDate();
    return value.IsEmpty() || !date ? 0 : date->year * 10000 + date->month * 100 + date->day;
}

// None of these texts is contained in another, so a condition on one of them hits just the reports
// with that subject.
constexpr const char* kSubjects[] = {"Visit", "Call", "Review"};

struct ModelReport {
    int32_t date = 0;  // 0: no report date
    bool isPrivate = false;
    std::string subject;
};

// For dates, op 3 means equal, 5 on or after and 6 on or before; a subject condition uses op 1.
// Holds evaluates it for the model.
struct ModelCondition {
    bool onDate = true;  // else: the subject contains text
    int32_t op = 0;
    int32_t date = 0;
    std::string text;
};

// One page of a walk: its reports, their dates, and what it names.
struct Page {
    std::vector<uint32_t> ids;
    std::vector<int32_t> dates;
    int32_t prev = 0;
    uint32_t pid = 0;
    int32_t next = 0;
    uint32_t nid = 0;
    bool operator==(const Page&) const = default;
};

struct Walk {
    std::vector<Page> pages;
    int32_t last = 0;
    uint32_t lid = 0;
    // "Pos": the reports the pages tested.
    int32_t tested = 0;
    // "tested" is left out on purpose: the two walks being compared must show the same pages,
    // while the number of reports they test may differ.
    bool operator==(const Walk& other) const
    {
        return pages == other.pages && last == other.last && lid == other.lid;
    }
};

// Each change goes through the writing code and is repeated in "models". CheckSearches then
// compares three answers: the search bounded by dates, the search testing everything, and a scan
// of the models.
class ReportDateRangeSearchTest : public ReportTest {
protected:
    HRecord* Draft() { return dynamic_cast<HRecord*>(GetDraft()); }

    // Date 0 removes the property, which is how a report becomes undated or stays so.
    void SetDraftDate(int32_t date)
    {
        if (date == 0)
            Draft()->RemoveProperty("SetDate");
        else
            Draft()->SetProperty("SetDate", ModelDateValue(date));
    }

    int32_t RandomDate(std::mt19937& random) { return random() % 8 == 0 ? 0 : DayNumber(random() % kDays); }

    // Needs at least one model, as the remainder by zero is undefined. The test therefore redates
    // and removes only once five reports exist.
    uint32_t AnyReport(std::mt19937& random)
    {
        auto it = models.begin();
        std::advance(it, random() % models.size());
        return it->first;
    }

    void Write(std::mt19937& random)
    {
        // The braces fix the order of the random calls: date, then privacy, then subject.
        ModelReport model{RandomDate(random), random() % 4 == 0, kSubjects[random() % std::size(kSubjects)]};
        InitNewDraft(0);
        Draft()->SetProperty("Subject", model.subject.c_str());
        SetDraftDate(model.date);
        const uint32_t id = Entry(model.isPrivate);
        ASSERT_NE(id, 0u);
        models[id] = model;
    }

    void Redate(std::mt19937& random)
    {
        const uint32_t id = AnyReport(random);
        // May be 0, so redating also takes reports out of the date list and brings undated ones
        // back into it.
        const int32_t date = RandomDate(random);
        InitDraftFromReport(id, true);
        SetDraftDate(date);
        ASSERT_EQ(Modify(id), 1);
        models[id].date = date;
    }

    void Remove(std::mt19937& random)
    {
        const uint32_t id = AnyReport(random);
        Delete(id);
        models.erase(id);
    }

    // A condition's date: a report's date (an end met exactly), a day
    // next to one, or before or after every report.
    int32_t ConditionDate(std::mt19937& random)
    {
        // Kinds 0 and 1 lie before and after every possible report date, kind 2 is any day, 3 is a
        // report's own date, and 4 and 5 are the day before and after one.
        const unsigned kind = random() % 6;
        if (kind == 0)
            return 20240215;
        if (kind == 1)
            return 20240510;
        if (kind == 2 || models.empty())
            return DayNumber(random() % kDays);
        const int32_t dated = models.at(AnyReport(random)).date;
        if (dated == 0)
            return DayNumber(random() % kDays);
        int day = 0;
        // Ends because every dated model got its date from DayNumber with a day below kDays.
        while (DayNumber(day) != dated)
            ++day;
        if (kind == 3)
            return dated;
        // Stepping in day numbers instead of yyyymmdd crosses the month correctly: the day before
        // 20240401 is day 30, 20240331. At either end the clamp keeps the date itself.
        return DayNumber(std::clamp(day + (kind == 4 ? -1 : 1), 0, kDays - 1));
    }

    std::vector<ModelCondition> RandomConditions(std::mt19937& random, HObject* query, bool any)
    {
        std::vector<ModelCondition> conditions;
        // The argument texts, kept in place while the list points at them.
        std::deque<std::string> texts;
        ReportArgValues values;
        const auto add = [&](std::string name, std::string value) {
            texts.push_back(std::move(name));
            // push_back on a deque leaves the earlier strings where they are. A vector could move
            // them, and the pointers already stored in the list would dangle.
            const char* kept = texts.back().c_str();
            texts.push_back(std::move(value));
            values.push_back({kept, texts.back().c_str()});
        };
        const int count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            ModelCondition condition;
            condition.onDate = random() % 5 != 0;
            if (condition.onDate) {
                static constexpr int32_t kOps[] = {3, 5, 6};
                condition.op = kOps[random() % 3];
                condition.date = ConditionDate(random);
                condition.text = DateText(condition.date);
            } else {
                condition.op = 1;
                condition.text = kSubjects[random() % std::size(kSubjects)];
            }
            // Condition i is spread over three numbered arguments, for example IID0 "SetDate",
            // Expr0 "5" and Text0 "2024/3/1" for reports from March 1 on.
            add("IID" + std::to_string(i), condition.onDate ? "SetDate" : "Subject");
            add("Expr" + std::to_string(i), std::to_string(condition.op));
            add("Text" + std::to_string(i), condition.text);
            conditions.push_back(condition);
        }
        SetConditions(query, any ? 1 : 0, count, ReportArgs(values));
        return conditions;
    }

    // An undated model has date 0 and would meet every "on or before" condition, so the caller
    // must leave undated reports out first.
    static bool Holds(const ModelReport& model, const ModelCondition& condition)
    {
        if (!condition.onDate)
            return model.subject.find(condition.text) != std::string::npos;
        if (condition.op == 3)
            return model.date == condition.date;
        return condition.op == 5 ? model.date >= condition.date : model.date <= condition.date;
    }

    // Every page of the search from the first on, and its last page.
    Walk WalkSearch(HObject* query, int32_t rows, int32_t limit)
    {
        HBTreeCollection<HDateItem>* view = GetReportCalendar()->GetRowSet();
        // The walk before left "Head" and "HID" on its final page. Nothing else here resets them,
        // and this walk has to start at the first page.
        view->RemoveAll();
        view->RemoveObject("SearchExpr");
        view->SetProperty("Rows", IntegerValue(rows));
        view->SetProperty("SearchNum", IntegerValue(limit));
        view->SetObject("SearchExpr", query);
        Walk walk;
        walk.last = DateNumber(*view->GetProperty("Last"));
        walk.lid = view->GetProperty("LID")->GetDWord();
        for (int pages = 0; pages < 200; ++pages) {
            Page page;
            for (HIterator* it = view->GetIterator(); it->HasNext();) {
                HObject* found = it->GetNext();
                page.ids.push_back(InterfaceOf<HPersist>(found)->GetID());
                page.dates.push_back(DateNumber(*found->GetProperty("SetDate")));
            }
            page.prev = DateNumber(*view->GetProperty("Prev"));
            page.pid = view->GetProperty("PID")->GetDWord();
            // Both values are copied before the start is moved. They name one entry together, so
            // neither may be read after "Head" has changed.
            const HValue next = *view->GetProperty("Next");
            const HValue nid = *view->GetProperty("NID");
            page.next = DateNumber(next);
            page.nid = nid.GetDWord();
            walk.pages.push_back(page);
            // Each page overwrites this, so the walk keeps the "Pos" of its last page.
            walk.tested = view->GetProperty("Pos")->GetInt();
            if (nid.IsEmpty())
                break;
            view->SetProperty("Head", next);
            view->SetProperty("HID", nid);
        }
        view->RemoveObject("SearchExpr");
        view->RemoveAll();
        return walk;
    }

    void CheckSearches(std::mt19937& random, int step)
    {
        HObject* query = GetChildObject(GetReportRoot(), "Query", IFACE_TARGET, "Object");
        for (int search = 0; search < 4; ++search) {
            // Every report is written by the writer, and nobody else is made a member or notified,
            // so the second user must find no private one.
            HTarget* viewer = random() % 3 == 0 ? second : writer;
            As(viewer);
            const bool any = random() % 3 == 0;
            const std::vector<ModelCondition> conditions = RandomConditions(random, query, any);
            const int32_t rows = 1 + static_cast<int32_t>(random() % 5);
            std::string where = "step " + std::to_string(step) + (any ? " OR" : " AND");
            for (const ModelCondition& condition : conditions)
                where += " " + std::string(condition.onDate ? "SetDate" : "Subject") + "/" +
                         std::to_string(condition.op) + "/" + condition.text;
            // The same query and page size run twice, and only "SearchNum" differs. Any difference
            // in pages, neighbours or last page is therefore due to the date bounds.
            const Walk ranged = WalkSearch(query, rows, 0);
            const Walk everything = WalkSearch(query, rows, INT32_MAX);
            EXPECT_EQ(ranged, everything) << where;
            rangedTested += ranged.tested;
            everythingTested += everything.tested;

            std::vector<uint32_t> expected;
            for (const auto& [id, model] : models) {
                if (model.date == 0 || (model.isPrivate && viewer != writer))
                    continue;
                // Starts with the answer that stands if no condition decides. With OR the first
                // condition that holds makes it a hit; with AND the first that fails makes it a
                // miss. Both are the case where Holds equals "any".
                bool hit = !any;
                for (const ModelCondition& condition : conditions) {
                    if (Holds(model, condition) == any) {
                        hit = any;
                        break;
                    }
                }
                if (hit)
                    expected.push_back(id);
            }
            std::vector<uint32_t> found;
            std::vector<int32_t> dates;
            for (const Page& page : ranged.pages) {
                found.insert(found.end(), page.ids.begin(), page.ids.end());
                dates.insert(dates.end(), page.dates.begin(), page.dates.end());
            }
            // Read from the back the dates must not fall, which means newest first with equal
            // dates allowed.
            EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << where;
            // The scan lists its hits by id, so the found ids are sorted to match. A report shown
            // twice stays twice and still fails the comparison.
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << where;
        }
        // The next changes must be made by the writer again, since the scan takes every private
        // report as the writer's.
        As(writer);
    }

    std::map<uint32_t, ModelReport> models;
    int64_t rangedTested = 0;
    int64_t everythingTested = 0;
    FakeCompanies companies;
};

TEST_F(ReportDateRangeSearchTest, DateConditionsFindWhatTestingEveryReportFindsAsReportsAreWrittenRedatedAndDeleted)
{
    std::mt19937 random(11);
    for (int step = 0; step < 240; ++step) {
        const unsigned roll = random() % 20;
        // With five or more reports, 11 of 20 steps write, 5 redate and 4 delete, so the stock
        // grows slowly while it keeps changing.
        if (models.size() < 5 || roll < 11)
            Write(random);
        else if (roll < 16)
            Redate(random);
        else
            Remove(random);
        // A failed ASSERT in a helper leaves only that helper, so the loop has to stop by itself.
        if (HasFailure())
            return;
        // Searches at step 5 see changes made since the commit at step 0, while at step 17 the
        // commit comes directly before the search. Both states are thus covered.
        if (step % 17 == 0) {
            ASSERT_TRUE(report.Commit(0));
            ASSERT_TRUE(main.Commit(0));
        }
        if (step % 6 == 5)
            CheckSearches(random, step);
    }
    // The searches bounded by dates seek to them: they test fewer reports.
    EXPECT_LT(rangedTested, everythingTested);
}

}  // namespace
