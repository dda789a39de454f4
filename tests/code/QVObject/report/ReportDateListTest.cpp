// The reports by date: random reports, private and public, with members and
// notified users, filed in the root's "Calendar"; for several viewers every
// page walked forward and back, random starts and "Last" equal the model,
// and no page ever shows a report its viewer may not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "ReportListModel.h"
#include "ReportTestSupport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "ValueMakers.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"

namespace {

// Packs the date as yyyymmdd so that comparing the numbers compares the dates: 5 March 2024 gives
// 20240305. A value that holds no date gives -1, below every real date.
int32_t DateNumber(const HValue& value)
{
    const HDate* date = value.GetDate();
    return date ? date->year * 10000 + date->month * 100 + date->day : -1;
}

// Reads one neighbour the row set names, a date property and the id property beside it. An empty
// date alone means there is no such neighbour; the id is not looked at then.
std::optional<ModelEntry> Navigation(HObject* rows, const char* key, const char* id)
{
    const HValue* date = rows->GetProperty(key);
    if (date->IsEmpty())
        return std::nullopt;
    return ModelEntry{DateNumber(*date), rows->GetProperty(id)->GetDWord()};
}

// What decides who may read a report. MakeReports fills it beside the stored report, and
// ReadableBy answers from it without asking the code under test.
struct ModelReport {
    uint32_t writer = 0;
    bool isPrivate = false;
    std::set<uint32_t> readers;  // members and notified users
};

// Keeps a model beside the stored calendar: "reports" says who may read what, "order" is the full
// list. ExpectPage asks both sides for the same page and compares them, so a test only chooses
// viewers and starts.
class ReportDateListTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // These users are both the possible writers and the viewers. The model gives admin no
        // special right: a private report of another user is hidden from admin too.
        viewers = {writer, second, admin, NewUser("Third"), NewUser("Fourth")};
        ASSERT_TRUE(main.Commit(0));
    }

    // Reports on dates in one quarter, so that dates repeat.
    void MakeReports(int count, std::mt19937& random)
    {
        HReportDateRelation* calendar = GetReportCalendar();
        for (int i = 0; i < count; ++i) {
            HTarget* by = viewers[random() % viewers.size()];
            HReport* made = NewReport(by, random() % 5 < 2);
            // The private flag is read back from the stored report instead of repeating the roll,
            // so the model follows what was really written.
            ModelReport model{by->GetID(), !made->GetProperty("Private")->IsEmpty(), {}};
            for (HTarget* user : viewers) {
                // One roll per user: one in eight becomes a member, one in eight is notified, and
                // nobody is both for the same report.
                const unsigned roll = random() % 8;
                if (roll == 0) {
                    AddMember(made, user);
                    model.readers.insert(user->GetID());
                } else if (roll == 1) {
                    AddNotify(made, user);
                    model.readers.insert(user->GetID());
                }
            }
            // Rolls of 2 and 27 give 20240100 + 200 + 1 + 27 = 20240328. Days stop at 28, so each
            // is valid in February as well, and 84 possible dates for 120 or 150 reports force
            // repeats.
            const int32_t date = 20240100 + static_cast<int32_t>(random() % 3) * 100 + 1 + random() % 28;
            made->SetProperty("SetDate", ModelDateValue(date));
            // The date is both the key in the calendar and a property of the report. The two must
            // agree, because the order below is read from the property.
            ASSERT_EQ(calendar->Add(ModelDateValue(date), made), 1);
            reports[made->GetID()] = model;
        }
        ASSERT_TRUE(report.Commit(0));
        // The order among reports of one date is taken over from the calendar itself; the check
        // after the walk only demands that dates never rise. Iteration is switched on just for
        // this walk.
        order.clear();
        calendar->SetCanIterate(1);
        for (HIterator* it = calendar->Iterate(); it->HasNext();) {
            auto* object = InterfaceOf<HPersist>(it->GetNext());
            order.push_back({DateNumber(*object->GetProperty("SetDate")), object->GetID()});
        }
        calendar->SetCanIterate(0);
        ASSERT_EQ(order.size(), reports.size());
        ASSERT_TRUE(std::is_sorted(order.begin(), order.end(),
                                   [](const ModelEntry& a, const ModelEntry& b) { return a.key > b.key; }));
    }

    // Viewer 0 stands for nobody logged in and reads nothing, not even public reports. An id that
    // MakeReports did not create makes at() throw. The filter holds this fixture, so it must not
    // outlive it.
    ModelFilter ReadableBy(uint32_t viewer)
    {
        return [this, viewer](uint32_t id) {
            const ModelReport& model = reports.at(id);
            return viewer != 0 && (!model.isPrivate || model.writer == viewer || model.readers.count(viewer) > 0);
        };
    }

    HObject* Rows() { return GetReportCalendar()->GetRowSet(); }

    // All three properties are written every time, an empty "Head" included, since the row set
    // would otherwise keep the start of the page before.
    void SetStart(int32_t rows, std::optional<int32_t> head, uint32_t hid)
    {
        HObject* view = Rows();
        view->SetProperty("Rows", IntegerValue(rows));
        view->SetProperty("Head", head ? ModelDateValue(*head) : HValue());
        view->SetProperty("HID", IntegerValue(static_cast<int32_t>(hid)));
    }

    std::vector<uint32_t> PageIDs()
    {
        std::vector<uint32_t> ids;
        auto* view = InterfaceOf<HCollection>(Rows());
        for (HIterator* it = view->GetIterator(); it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }

    // The page at the start equals the model's, "Last" included; answers
    // the model's page.
    ModelPage ExpectPage(uint32_t viewer, int32_t rows, std::optional<int32_t> head, uint32_t hid)
    {
        const ModelPage expected = ModelDatePage(order, ReadableBy(viewer), rows, head, hid);
        SetStart(rows, head, hid);
        const std::string where = "viewer " + std::to_string(viewer) + " rows " + std::to_string(rows) + " head " +
                                  std::to_string(head.value_or(0)) + " hid " + std::to_string(hid);
        EXPECT_EQ(PageIDs(), expected.ids) << where;
        HObject* view = Rows();
        // No page is built for 0 rows, so nothing names its neighbours.
        if (rows == 0)
            return expected;
        // Presence is compared first and the values only when both sides have one, so an empty
        // optional is never dereferenced.
        auto same = [&](const std::optional<ModelEntry>& got, const std::optional<ModelEntry>& want, const char* what) {
            EXPECT_EQ(got.has_value(), want.has_value()) << what << " " << where;
            if (got && want) {
                EXPECT_TRUE(got->key == want->key && got->id == want->id)
                    << what << " " << where << ": " << got->key << "/" << got->id << " not " << want->key << "/"
                    << want->id;
            }
        };
        same(Navigation(view, "Prev", "PID"), expected.prev, "Prev");
        same(Navigation(view, "Next", "NID"), expected.next, "Next");
        same(Navigation(view, "Last", "LID"), expected.last, "Last");
        return expected;
    }

    std::vector<HTarget*> viewers;
    // Keyed by report id.
    std::map<uint32_t, ModelReport> reports;
    // Newest first, as the calendar gives it.
    std::vector<ModelEntry> order;
};

}  // namespace

TEST_F(ReportDateListTest, EveryPageForwardAndBackShowsWhatItsViewerMayReadInDateOrder)
{
    std::mt19937 random(20240101);
    MakeReports(150, random);
    for (HTarget* viewer : viewers) {
        As(viewer);
        // One row makes every neighbour a page of its own; 200 rows exceed the 150 reports, so all
        // readable ones fit on a single page.
        for (const int32_t rows : {1, 7, 10, 200}) {
            std::vector<ModelPage> forward{ExpectPage(viewer->GetID(), rows, std::nullopt, 0)};
            // Even with one row there are at most 150 pages, so reaching 200 means the walk runs
            // in circles, and the assertion below reports it.
            while (forward.back().next && forward.size() < 200) {
                const ModelEntry next = *forward.back().next;
                forward.push_back(ExpectPage(viewer->GetID(), rows, next.key, next.id));
            }
            ASSERT_FALSE(forward.back().next) << "the walk does not end";
            // Back again by "Prev": the same pages in reverse.
            for (size_t i = forward.size() - 1; i > 0; --i) {
                ASSERT_TRUE(forward[i].prev);
                const ModelPage back = ExpectPage(viewer->GetID(), rows, forward[i].prev->key, forward[i].prev->id);
                EXPECT_EQ(back.ids, forward[i - 1].ids);
            }
            EXPECT_FALSE(forward.front().prev);
        }
    }
}

TEST_F(ReportDateListTest, RandomStartsSizesAndViewersEqualTheModel)
{
    std::mt19937 random(7);
    MakeReports(120, random);
    for (int round = 0; round < 400; ++round) {
        HTarget* viewer = round % 11 == 0 ? nullptr : viewers[random() % viewers.size()];
        As(viewer);
        // Gives -2 to 11 rows, so zero and negative sizes occur too. The cast comes before the
        // subtraction, which would wrap around in unsigned arithmetic.
        const int32_t rows = static_cast<int32_t>(random() % 14) - 2;
        std::optional<int32_t> head;
        uint32_t hid = 0;
        // Kind 0 sets no start and asks for the first page.
        const unsigned kind = random() % 4;
        if (kind == 1) {  // an existing entry
            const ModelEntry& entry = order[random() % order.size()];
            head = entry.key;
            hid = entry.id;
        } else if (kind == 2) {  // any date of the quarter or beside it, any id
            // The month part runs from 12 to 17 and is carried into the next year: 20231501 plus
            // 8800 is 20240301. The id may belong to a report of another date.
            head = 20231200 + static_cast<int32_t>(random() % 6) * 100 + 1 + random() % 28;
            if (*head / 100 % 100 > 12)
                *head += 10000 - 1200;
            hid = random() % 2 ? order[random() % order.size()].id : 0;
        } else if (kind == 3) {  // beyond the oldest report
            head = 20231101;
        }
        const ModelPage page = ExpectPage(viewer ? viewer->GetID() : 0, rows, head, hid);
        if (!viewer) {
            EXPECT_TRUE(page.ids.empty());
        }
    }
}

TEST_F(ReportDateListTest, TheCalendarIsFoundAgainAfterReopening)
{
    std::mt19937 random(3);
    MakeReports(30, random);
    ASSERT_TRUE(report.Close(nullptr));
    HDatabaseException error(0);
    ASSERT_TRUE(report.Open((scratch / "report.odbx").c_str(), 3, &error, 0, nullptr));
    HReportDateRelation* calendar = GetReportCalendar();
    // The 30 entries must have reached the file, under the same ids, because the model still knows
    // the reports by the ids from before closing.
    EXPECT_EQ(calendar->GetEntryCount(), 30);
    As(writer);
    ExpectPage(writer->GetID(), 5, std::nullopt, 0);
}
