// The request set's page view against a model written from the read and
// manager rules: random requests, folders and managers; every viewer walks
// every page by "Next" and back by "Prev" and reads "Last"/"LID", with and
// without "Authorize". No page may show a request the model hides.
#include <algorithm>
#include <random>
#include <set>

#include "QVObject/workflow/HWorkFlowCollection.h"
#include "WorkFlowTestSupport.h"
#include "objects/model/HIterator.h"
#include "objects/model/SharedValues.h"

namespace {

// The model names people by index, 0 to 5 here, and uses -1 for a viewer who is not signed in.
constexpr int kUsers = 6;
constexpr int kFolders = 3;

// The sets hold indexes into people, not object ids; id is the one value taken from the store, and
// it ties a model entry to its request.
struct ModelWork {
    uint32_t id = 0;
    int applicant = 0;
    std::set<int> members;
    std::set<int> replaced;
    std::set<int> typed;
    bool hasForm = false;
    int folder = -1;  // -1: the form is in no folder
};

struct Model {
    bool restricted = false;
    std::set<int> managers;
    std::set<int> folderManagers[kFolders];
    std::vector<ModelWork> works;  // in the set's walk order

    // Without restriction everybody counts as a manager, even index -1, so this test alone must
    // not decide who may read.
    bool IsManager(int v) const { return !restricted || managers.count(v) > 0; }
    // A request without a form, or with a form outside the folders, has no folder managers to ask
    // and passes for any viewer.
    bool ManagesForm(const ModelWork& w, int v) const
    {
        return !w.hasForm || w.folder < 0 || folderManagers[w.folder].count(v) > 0;
    }
    // Named in the stored settings: only the restricted mode keeps a list.
    bool IsNamedManager(int v) const { return restricted && managers.count(v) > 0; }
    // Being a named manager is not enough: with managers {2} and a form in a folder managed by
    // {4}, viewer 2 cannot read the request unless he takes part in it, but he can if the form is
    // in no folder. The v >= 0 test comes first, so a guest reads nothing.
    bool Readable(const ModelWork& w, int v) const
    {
        return v >= 0 && (w.applicant == v || w.members.count(v) || w.replaced.count(v) ||
                          (IsNamedManager(v) && ManagesForm(w, v)) || w.typed.count(v));
    }
    // Authorize only narrows the list. A folder manager in the unrestricted mode still does not
    // see a request he cannot read, because Readable is required in both modes.
    std::vector<uint32_t> Listed(int v, bool authorize) const
    {
        std::vector<uint32_t> ids;
        for (const ModelWork& w : works)
            if (Readable(w, v) && (!authorize || (IsManager(v) && ManagesForm(w, v))))
                ids.push_back(w.id);
        return ids;
    }
};

class WorkFlowCollectionModel : public WorkFlowTest {
protected:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(kUsers);
    }

    // Repeated draws fall together in the set, so the result can be smaller than the count:
    // drawing 4 and 4 gives {4}.
    std::set<int> Pick(std::mt19937& random, int most)
    {
        std::set<int> picked;
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < count; ++i)
            picked.insert(std::uniform_int_distribution<int>(0, kUsers - 1)(random));
        return picked;
    }
    // Route numbers are the index plus one, so members {0, 2} become "D*P:0,1,3". The leading 0 is
    // no model user and keeps the step from being empty when nobody was picked.
    static std::string Route(const std::set<int>& members)
    {
        std::string route = "D*P:0";
        for (int m : members)
            route += "," + std::to_string(m + 1);
        return route;
    }

    void Build(std::mt19937& random, Model& model)
    {
        model.restricted = random() % 2 == 0;
        // Drawn in both modes but stored only in the restricted one; otherwise both manager tests
        // of the model ignore the set.
        model.managers = Pick(random, 3);
        if (model.restricted) {
            GetRoot()->SetProperty("Authorize", GetTrueValue());
            auto* vector = InterfaceOf<HVector>(GetManagers());
            for (int m : model.managers)
                vector->Add(Id(people[m]));
        }
        // One slot per folder and a last one for the form that lies in no folder.
        HTarget* forms[kFolders + 1];
        for (int f = 0; f < kFolders; ++f) {
            model.folderManagers[f] = Pick(random, 3);
            HTarget* folder = NewFolder("D", {});
            auto* vector = InterfaceOf<HVector>(folder->GetObject("Managers"));
            for (int m : model.folderManagers[f])
                vector->Add(Id(people[m]));
            forms[f] = NewForm("F", folder);
        }
        forms[kFolders] = NewForm("Loose", nullptr);
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        std::vector<ModelWork> made;
        for (int i = 0; i < count; ++i) {
            ModelWork w;
            w.applicant = std::uniform_int_distribution<int>(0, kUsers - 1)(random);
            w.members = Pick(random, 2);
            // -1 means no form, 0 to 2 a form in that folder and 3 the loose form; the model's
            // folder is -1 for both the first and the last case.
            const int formChoice = std::uniform_int_distribution<int>(-1, kFolders)(random);
            w.hasForm = formChoice >= 0;
            w.folder = formChoice >= 0 && formChoice < kFolders ? formChoice : -1;
            HWorkFlowWork* work = NewWork(people[w.applicant], Route(w.members), w.hasForm ? forms[formChoice] : nullptr);
            w.replaced = Pick(random, 1);
            // An index is below 10, so stepping by 10 per request keeps the times apart: request 3
            // with person 4 gets an offset of 34, request 4 starts at 40.
            for (int r : w.replaced)
                AddChange(work, people[r], 1700000000 + i * 10 + r);
            w.typed = Pick(random, 1);
            // Having any type set makes the person a reader in the model, whichever of the values
            // 0 to 3 is drawn.
            for (int t : w.typed)
                SetType(work, people[t], static_cast<int32_t>(random() % 4));
            w.id = work->GetID();
            made.push_back(w);
        }
        // The walk order is the set's own.
        auto* set = InterfaceOf<HCollection>(GetCollection());
        for (HIterator* it = set->GetIterator(); it->HasNext();) {
            const uint32_t id = it->GetNext()->GetID();
            // The result of find_if is used unchecked, so the set may hold no request other than
            // those made above.
            model.works.push_back(*std::find_if(made.begin(), made.end(), [&](const ModelWork& w) { return w.id == id; }));
        }
        // Catches requests that the set's walk leaves out, which would otherwise be missing from
        // the expected lists as well.
        ASSERT_EQ(model.works.size(), made.size());
    }

    HWorkFlowWorkCollection* View()
    {
        return dynamic_cast<HWorkFlowWorkCollection*>(GetCollection()->GetObject("RowSet"));
    }
    static std::vector<uint32_t> Page(HWorkFlowWorkCollection* view)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = view->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    // Head and HID give the start of the page together; two empty values mean the first page.
    static void Start(HWorkFlowWorkCollection* view, const HValue& head, const HValue& id)
    {
        view->SetProperty("Head", head);
        view->SetProperty("HID", id);
    }
};

class WorkFlowCollectionSeeds : public WorkFlowCollectionModel, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(WorkFlowCollectionSeeds, PagesListExactlyTheReadableRequests)
{
    {
        std::mt19937 random(GetParam());
        Model model;
        Build(random, model);
        for (int viewer = -1; viewer < kUsers; ++viewer) {
            As(viewer < 0 ? nullptr : people[viewer]);
            for (int authorize = 0; authorize <= 1; ++authorize) {
                const std::vector<uint32_t> expected = model.Listed(viewer, authorize != 0);
                // With up to 40 requests and 1 to 7 rows, the runs cover single pages, full last
                // pages and partly filled ones.
                const int32_t rows = std::uniform_int_distribution<int32_t>(1, 7)(random);
                SCOPED_TRACE("viewer " + std::to_string(viewer) + " authorize " + std::to_string(authorize) +
                             " rows " + std::to_string(rows));
                HWorkFlowWorkCollection* view = View();
                view->SetProperty("Authorize", HValue().SetInt(authorize));
                view->SetProperty("Rows", HValue().SetInt(rows));
                Start(view, HValue(), HValue());
                std::vector<uint32_t> walked;
                std::vector<uint32_t> pageStarts;
                // Even one row a page needs no more than 40 pages, so the limit cannot cut a
                // correct walk short; it ends one whose "Next" runs in a circle.
                for (int guard = 0; guard < 100; ++guard) {
                    const std::vector<uint32_t> page = Page(view);
                    if (!page.empty())
                        pageStarts.push_back(page.front());
                    EXPECT_LE(page.size(), static_cast<size_t>(rows));
                    walked.insert(walked.end(), page.begin(), page.end());
                    // Both values are copied before Start changes the view, so the pair passed on
                    // comes from the same page.
                    const HValue next = *view->GetProperty("Next");
                    const HValue nextID = *view->GetProperty("NID");
                    if (nextID.IsEmpty())
                        break;
                    Start(view, next, nextID);
                }
                // Comparing whole vectors checks order, gaps and repeats at the page borders as
                // well as who may read what.
                EXPECT_EQ(walked, expected);
                // "Last": the start of the last full page counted from the end.
                Start(view, HValue(), HValue());
                const HValue* lastID = view->GetProperty("LID");
                // With 10 readable requests and 4 rows, "LID" is expected[6], the first of the
                // last four, although the forward pages start at 0, 4 and 8. If everything fits on
                // one page it is empty.
                if (expected.size() > static_cast<size_t>(rows))
                    EXPECT_EQ(lastID->GetDWord(), expected[expected.size() - rows]);
                else
                    EXPECT_TRUE(lastID->IsEmpty());
                // Back from each page start by "Prev".
                for (size_t k = 1; k < pageStarts.size(); ++k) {
                    // The page's first id serves as both Head and HID.
                    Start(view, HValue().SetInt(static_cast<int32_t>(pageStarts[k])),
                          HValue().SetInt(static_cast<int32_t>(pageStarts[k])));
                    EXPECT_EQ(view->GetProperty("PID")->GetDWord(), pageStarts[k - 1]) << "page " << k;
                }
                // The first page has nothing before it, so "PID" is empty; a viewer who can read
                // nothing has no page start to test.
                if (!pageStarts.empty()) {
                    Start(view, HValue().SetInt(static_cast<int32_t>(pageStarts[0])),
                          HValue().SetInt(static_cast<int32_t>(pageStarts[0])));
                    EXPECT_TRUE(view->GetProperty("PID")->IsEmpty());
                }
            }
        }
    }
}

TEST_F(WorkFlowCollectionModel, AuthorizeEmptiesTheLoadedPage)
{
    // Person 1 manages the folder and is also named by the route "S:2", so he can both read and
    // manage the request; person 0 reads it as applicant but does not manage its form.
    HTarget* folder = NewFolder("D", {people[1]});
    HTarget* form = NewForm("F", folder);
    HWorkFlowWork* own = NewWork(people[0], "S:2", form);
    As(people[0]);
    HWorkFlowWorkCollection* view = View();
    view->SetProperty("Rows", HValue().SetInt(10));
    ASSERT_EQ(Page(view), std::vector<uint32_t>{own->GetID()});
    // The page was already loaded by the check above, so setting Authorize must drop the loaded
    // rows and not just affect later pages.
    view->SetProperty("Authorize", HValue().SetInt(1));
    EXPECT_TRUE(Page(view).empty());
    As(people[1]);
    view->SetProperty("Authorize", HValue().SetInt(1));
    EXPECT_EQ(Page(view), std::vector<uint32_t>{own->GetID()});
}

TEST_F(WorkFlowCollectionModel, SearchTextAppliesAfterTheReadTest)
{
    HWorkFlowWork* a = NewWork(people[0], "S:2");
    HWorkFlowWork* b = NewWork(people[1], "S:3");
    // Both subjects contain the search word, so nothing but the read test can keep the second
    // request off the page of person 0, who has no part in it.
    a->SetProperty("Subject", "出張申請");
    b->SetProperty("Subject", "出張申請");
    GetRoot()->SetProperty("Authorize", GetTrueValue());
    As(people[0]);
    HWorkFlowWorkCollection* view = View();
    view->SetProperty("Rows", HValue().SetInt(10));
    view->GetSearchItems().Add(HValue().SetString("Subject"));
    view->SetProperty("SearchText", HValue().SetString("出張"));
    EXPECT_EQ(Page(view), std::vector<uint32_t>{a->GetID()});
}

// The requests a word passes over are not read further: after the store is
// opened again, their routes stay unloaded, and the page is the hit alone.
TEST_F(WorkFlowCollectionModel, ASearchReadsTheRouteOnlyOfRequestsItFinds)
{
    std::vector<uint32_t> routes;
    uint32_t hit = 0;
    SetRootManagers({people[0]});  // reads every request without form
    for (int i = 0; i < 6; ++i) {
        HWorkFlowWork* work = NewWork(people[1], "S:3 | D*S:4");
        // Request 4 alone has the searched word in its subject. The viewer takes part in none of
        // the six and reads them as root manager, so a missing hit would not be due to the word
        // alone.
        work->SetProperty("Subject", i == 4 ? "出張申請" : "休暇届");
        if (i == 4)
            hit = work->GetID();
        else
            routes.push_back(InterfaceOf<HPersist>(work->GetObject("Titles"))->GetID());
    }
    ASSERT_TRUE(workflow.Commit(0));
    // Closing and opening again empties the memory of loaded objects; without it the routes would
    // still be loaded from their creation and the check below would say nothing.
    ASSERT_TRUE(workflow.Close(nullptr));
    ASSERT_TRUE(workflow.Open((scratch / "workflow.odbx").c_str(), 3, nullptr, 0, nullptr));
    As(people[0]);
    HWorkFlowWorkCollection* view = View();
    view->SetProperty("Rows", HValue().SetInt(10));
    view->GetSearchItems().Add(HValue().SetString("Subject"));
    view->SetProperty("SearchText", HValue().SetString("出張"));
    EXPECT_EQ(Page(view), std::vector<uint32_t>{hit});
    for (uint32_t id : routes) {
        int loadedNow = 0;
        int found = 0;
        // loadedNow tells whether this very call brought the object in. If it did, the search had
        // not touched the route, so this has to run after the page was read.
        workflow.LoadObject(id, &loadedNow, &found);
        EXPECT_TRUE(found && loadedNow) << "route " << id << " was read";
    }
}

// The end of the range is exclusive, so the seeds are 1 to 30. Each seed starts the generator for
// its whole store, so a failing case can be repeated by its seed alone.
INSTANTIATE_TEST_SUITE_P(Seeds, WorkFlowCollectionSeeds, ::testing::Range(1u, 31u));

} // namespace
