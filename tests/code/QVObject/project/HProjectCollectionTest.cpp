// The combined project search against a model: random project trees with
// random names, task states and finished projects, walked page by page with
// random parameters, words or conditions over the text operators; every page, previous, next and last position must be
// the model's. Then the user's own tasks, the period filter, a head that no
// longer matches and who may see a private project.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "ProjectDocumentTestSupport.h"
#include "QVObject/project/HProjectCollection.h"

namespace {

using Tuple = HProjectCollection::Tuple;

// One hit the model expects. A page is compared by the object's ID, while the tuple is the
// position the search must report when a page begins at this hit.
struct Entry {
    uint32_t kind;
    HObject* object;
    // Project PID, theme ID, task ID and document ID, in that order; a level the hit does not have
    // is 0.
    Tuple tuple;
    std::string name;
    std::string status;  // tasks: "Finish", "Late" or "OK"
};

// A node of the built tree: the object, its kind and name, and its children
// in relation order, each group in the walk's order within the node.
struct Node {
    // One of the collection's kind constants, used as a bit against Filter::enable.
    uint32_t kind = 0;
    HObject* object = nullptr;
    std::string name{};
    std::string status{};
    // Set on projects only; a task's state is kept in status.
    bool finished = false;
    std::vector<Node> documents{};
    std::vector<Node> tasks{};
    std::vector<Node> themes{};
};

struct Condition {
    int op;  // 1 contains, 2 does not contain, 3 equals, 4 does not equal
    std::string text;
};

// The parameters of one search, read by the model and by Search() alike. The defaults let
// everything through: no word, no conditions, every kind bit set and both status filters off.
struct Filter {
    std::string word;
    // Conditions on "Name" replace the word; all of them or any.
    std::vector<Condition> conditions;
    bool all = true;
    uint32_t enable = 0xFFFFFFFFu;
    int projectStatus = 0;
    int taskStatus = 0;
    bool reverse = false;
};

// Lowers the name but not the word, so the word has to be given in lower case already; an
// upper-case word would never be found.
bool Contains(const std::string& name, const std::string& word)
{
    std::string lower = name;
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Lowers both sides, unlike Contains, so "BETA" is found in "Doc AlphaBeta" and "task betaalpha"
// equals "Task BetaAlpha".
bool Holds(const Condition& condition, const std::string& name)
{
    const bool contains = Lower(name).find(Lower(condition.text)) != std::string::npos;
    const bool equals = Lower(name) == Lower(condition.text);
    switch (condition.op) {
    case 1:
        return contains;
    case 2:
        return !contains;
    case 3:
        return equals;
    default:
        return !equals;
    }
}

bool Passes(const Filter& filter, const std::string& name)
{
    if (filter.conditions.empty())
        return filter.word.empty() || Contains(name, filter.word);
    // Stops at the first condition that settles the answer: a failing one under "all", a holding
    // one under "any". For "Doc AlphaGamma" with contains "alpha" and does not contain "gamma",
    // "all" goes past the first and returns false at the second, while "any" returns true at the
    // first.
    for (const Condition& condition : filter.conditions)
        if (Holds(condition, name) != filter.all)
            return !filter.all;
    // Nothing settled it: under "all" every condition held, so true; under "any" none did, so
    // false.
    return filter.all;
}

// Status 0 skips nothing, 1 keeps late tasks only, 2 drops finished ones and keeps "Late" and
// "OK", 3 keeps finished ones only.
bool TaskSkipped(const std::string& status, int taskStatus)
{
    return (taskStatus == 1 && status != "Late") || (taskStatus == 2 && status == "Finish") ||
           (taskStatus == 3 && status != "Finish");
}

// Computes the full hit list in one depth-first walk, with no notion of pages; the test cuts its
// pages out of that list. Project() is called once per project, in the order the projects should
// be listed, and the hits pile up across the calls.
class ProjectCollectionModel {
public:
    explicit ProjectCollectionModel(const Filter& filter) : m_filter(filter) {}

    void Project(const Node& project)
    {
        // Status 1 wants unfinished projects and 2 finished ones. A project that fails takes its
        // whole subtree with it, unlike one whose name merely does not match.
        if ((m_filter.projectStatus == 1 && project.finished) || (m_filter.projectStatus == 2 && !project.finished))
            return;
        // The first level is the project's PID property, whereas With() fills the other levels
        // from GetID().
        Tuple path{project.object->GetProperty("PID")->GetDWord(), 0, 0, 0};
        // The project is added before its contents, and the walk goes on whether or not it was a
        // hit, so a matching document is found under a project that does not match.
        Add(project, path);
        for (const Node* document : Ordered(project.documents))
            Add(*document, With(path, 3, document->object));
        for (const Node* theme : Ordered(project.themes))
            Theme(*theme, path);
    }
    const std::vector<Entry>& Hits() const { return m_hits; }

private:
    void Theme(const Node& theme, Tuple path)
    {
        // The path is a copy, so the caller's siblings are unaffected. A sub-theme overwrites its
        // parent's ID here: the tuple names only the innermost theme, not the chain above it.
        path = With(path, 1, theme.object);
        Add(theme, path);
        for (const Node* document : Ordered(theme.documents))
            Add(*document, With(path, 3, document->object));
        for (const Node* task : Ordered(theme.tasks)) {
            // Leaving before the inner loop drops the task's documents along with the task.
            if (TaskSkipped(task->status, m_filter.taskStatus))
                continue;
            // Documents below keep the task's ID in their tuple, which tells them apart from
            // documents attached directly to the theme.
            const Tuple taskPath = With(path, 2, task->object);
            Add(*task, taskPath);
            for (const Node* document : Ordered(task->documents))
                Add(*document, With(taskPath, 3, document->object));
        }
        // Sub-themes come last, after the theme's own documents and tasks.
        for (const Node* sub : Ordered(theme.themes))
            Theme(*sub, path);
    }
    // Reversal turns siblings around within their group only: a parent still precedes its
    // children, and documents still precede tasks and sub-themes. The pointers refer into the
    // given vector, which must stay unchanged while they are used.
    std::vector<const Node*> Ordered(const std::vector<Node>& nodes) const
    {
        std::vector<const Node*> ordered;
        for (const Node& node : nodes)
            ordered.push_back(&node);
        if (m_filter.reverse)
            std::reverse(ordered.begin(), ordered.end());
        return ordered;
    }
    // Sets one level and clears the deeper ones, so no ID from another branch lingers. {5,8,9,4}
    // with level 1 and ID 7 becomes {5,7,0,0}.
    static Tuple With(Tuple path, size_t level, HObject* object)
    {
        path[level] = object->GetID();
        for (size_t deeper = level + 1; deeper < path.size(); ++deeper)
            path[deeper] = 0;
        return path;
    }
    // A node is a hit only if its kind is enabled and its name passes; otherwise it is left out
    // silently and the caller still visits its children.
    void Add(const Node& node, const Tuple& tuple)
    {
        if ((m_filter.enable & node.kind) && Passes(m_filter, node.name))
            m_hits.push_back({node.kind, node.object, tuple, node.name, node.status});
    }

    Filter m_filter;
    std::vector<Entry> m_hits;
};

// Builds each random tree twice, as objects in the store and as Nodes for the model, then runs the
// real search with the same Filter the model gets. Names and states have to be set on both sides,
// or the comparison fails for reasons unrelated to the search.
class HProjectCollectionTest : public ProjectDocumentTest {
public:
    std::string RandomName(const char* prefix)
    {
        static const char* const kParts[] = {"Alpha", "Beta", "Gamma"};
        // The two parts are joined without a space, so a word such as "gammagamma" can match
        // across them.
        return std::string(prefix) + " " + kParts[m_random() % 3] + kParts[m_random() % 3];
    }
    Node Document(HProject* project, HObject* owner)
    {
        Node node{HProjectCollection::kDocuments};
        node.name = RandomName("Doc");
        node.object = NewDocument(project, owner, creator, node.name.c_str());
        return node;
    }
    void Documents(Node& owner, HProject* project)
    {
        for (int n = m_random() % 3; n > 0; --n)
            owner.documents.push_back(Document(project, owner.object));
    }
    // Depth starts at 0 and sub-themes are made only below 2, so themes nest at most three deep,
    // with at most one sub-theme each.
    Node Theme(HProject* project, HObject* parent, int depth)
    {
        Node node{HProjectCollection::kThemes};
        node.name = RandomName("Theme");
        node.object = NewTheme(project, parent, node.name.c_str());
        Documents(node, project);
        for (int n = m_random() % 3; n > 0; --n) {
            Node task{HProjectCollection::kTasks};
            task.name = RandomName("Task");
            task.object = NewTask(project, node.object, task.name.c_str(), DateValue(2024, 1, 1),
                                  DateValue(2099, 1, 1));
            // Each pair holds the property to set on the task and the status the model then
            // expects; a task that is merely started counts as "OK".
            static const char* const kMarks[][2] = {{"Finish", "Finish"}, {"Late", "Late"}, {"Start", "OK"}};
            const auto& mark = kMarks[m_random() % 3];
            task.object->SetProperty(mark[0], "1");
            task.status = mark[1];
            Documents(task, project);
            // The node is copied here, so its documents have to be attached beforehand; the copy
            // still points to the same stored object.
            node.tasks.push_back(task);
        }
        for (int n = depth < 2 ? m_random() % 2 : 0; n > 0; --n)
            node.themes.push_back(Theme(project, node.object, depth + 1));
        return node;
    }
    // The fixture's project first, then random ones after it in the list.
    std::vector<Node> BuildTree(unsigned seed)
    {
        // Reseeding makes the tree depend on the seed alone. The test draws its filters from the
        // same generator afterwards, so a failing seed and round can be repeated.
        m_random.seed(seed);
        std::vector<Node> tree;
        Node first{HProjectCollection::kProjects, plan, "Plan"};
        // The search compares the "Name" property, so it must carry the same text as the Node.
        plan->SetProperty("Name", "Plan");
        tree.push_back(first);
        for (int p = 0; p < 3; ++p) {
            Node project{HProjectCollection::kProjects};
            project.name = RandomName("Project");
            auto* made = NewProject(project.name.c_str(), creator, leader, {creator, member});
            made->SetProperty("Name", project.name.c_str());
            project.object = made;
            project.finished = m_random() % 3 == 0;
            if (project.finished)
                made->SetProperty("Finish", "1");
            Documents(project, made);
            for (int n = m_random() % 3; n > 0; --n)
                project.themes.push_back(Theme(made, made, 0));
            tree.push_back(project);
        }
        return tree;
    }
    // Projects turn around the opposite way to the contents of a project: built as Plan, A, B, C
    // they are walked C, B, A, Plan by default and in building order when reversed.
    static std::vector<Entry> Expected(const std::vector<Node>& tree, const Filter& filter)
    {
        ProjectCollectionModel model(filter);
        // The system's list is read tail first unless reversed.
        std::vector<const Node*> projects;
        for (const Node& project : tree)
            projects.push_back(&project);
        if (!filter.reverse)
            std::reverse(projects.begin(), projects.end());
        for (const Node* project : projects)
            model.Project(*project);
        return model.Hits();
    }

    // A fresh search as a page takes it, set to the filter.
    // A stored query of the conditions, as the pages keep one.
    HObject* Query(const std::vector<Condition>& conditions)
    {
        auto* list = InterfaceOf<HCollection>(GetChildObject(store.GetRoot(), "Queries", IFACE_COLLECTION, "List"));
        auto* query = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(list->AddTail(query), 1);
        auto* entries = InterfaceOf<HCollection>(GetChildObject(query, "Conditions", IFACE_COLLECTION, "List"));
        for (const Condition& condition : conditions) {
            auto* entry = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            EXPECT_EQ(entries->AddTail(entry), 1);
            entry->SetProperty("IID", "Name");
            // The number is passed on unchanged, so the values of Condition::op must be the
            // operator codes the search understands.
            entry->SetProperty("Expr", HValue().SetInt(condition.op));
            entry->SetProperty("Text", condition.text.c_str());
        }
        return query;
    }
    // Sets everything before the search is walked; callers fetch the page first and read the
    // positions afterwards.
    HProjectCollection* Search(const Filter& filter, int rows, const Tuple& head)
    {
        HProjectCollection* search = HProjectLogic::GetProjectSearch();
        // The word is still sent further down, so a round with both also checks that the
        // conditions replace it.
        if (!filter.conditions.empty()) {
            search->SetObject("SearchExpr", Query(filter.conditions));
            search->SetProperty("SearchAND", HValue().SetInt(filter.all ? 1 : 0));
        }
        // Each kind is searched by name alone, which is the only text the model knows.
        for (const char* name : {"SearchProject", "SearchTheme", "SearchTask", "SearchDoc"})
            dynamic_cast<HSearch*>(search->GetObject(name))->GetSearchItems().Add(HValue().SetString("Name"));
        search->SetProperty("SearchText", HValue().SetString(filter.word.c_str()));
        search->SetProperty("Rows", HValue().SetInt(rows));
        search->SetProperty("Reverse", HValue().SetInt(filter.reverse ? 1 : 0));
        search->SetProperty("ProjectStatus", HValue().SetInt(filter.projectStatus));
        search->SetProperty("TaskStatus", HValue().SetInt(filter.taskStatus));
        static const char* const kEnable[] = {"EnableProject", "EnableTheme", "EnableTask", "EnableDoc"};
        // Bit 0 is projects, 1 themes, 2 tasks and 3 documents, so an enable value of 5 switches
        // on projects and tasks. The kind constants must use the same bits, since the model masks
        // with them.
        for (int bit = 0; bit < 4; ++bit)
            search->SetProperty(kEnable[bit], HValue().SetInt((filter.enable >> bit) & 1));
        // An all-zero head starts at the beginning of the list.
        static const char* const kHead[] = {"HPID", "HTID", "HKID", "HBID"};
        for (size_t level = 0; level < 4; ++level)
            search->SetProperty(kHead[level], HValue().SetInt(static_cast<int32_t>(head[level])));
        return search;
    }
    static Tuple Read(HProjectCollection* search, char which)
    {
        Tuple tuple{};
        static const char kLevels[] = "PTKB";
        for (size_t level = 0; level < 4; ++level) {
            // Puts the property name together from the position's letter and the level: 'N' gives
            // "NPID", "NTID", "NKID" and "NBID". The closing 0 terminates the string.
            const char name[] = {which, kLevels[level], 'I', 'D', 0};
            tuple[level] = search->GetProperty(name)->GetDWord();
        }
        return tuple;
    }
    static std::vector<uint32_t> PageIds(HProjectCollection* search)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = search->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }

    std::mt19937 m_random;
};

TEST_F(HProjectCollectionTest, EveryPageAndPositionIsTheModels)
{
    size_t pagesWalked = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::vector<Node> tree = BuildTree(seed);
        for (int round = 0; round < 8; ++round) {
            static const char* const kWords[] = {"", "alpha", "beta", "gammagamma", "task"};
            Filter filter;
            filter.word = kWords[m_random() % 5];
            // Three rounds in four enable all kinds; the rest draw 1 to 15, so at least one kind
            // stays on.
            filter.enable = m_random() % 4 == 0 ? 1 + m_random() % 15 : 0xFu;
            filter.projectStatus = static_cast<int>(m_random() % 3);
            filter.taskStatus = static_cast<int>(m_random() % 4);
            filter.reverse = m_random() % 2 == 1;
            if (m_random() % 2 == 0) {
                // Mixed case exercises case folding, and "Plan" and "task betaalpha" are complete
                // names, so the equality operators have something to hit.
                static const char* const kTexts[] = {"alpha", "BETA", "task betaalpha", "Plan", "gamma"};
                for (int n = 1 + static_cast<int>(m_random() % 2); n > 0; --n)
                    filter.conditions.push_back({1 + static_cast<int>(m_random() % 4), kTexts[m_random() % 5]});
                filter.all = m_random() % 2 == 0;
            }
            const int rows = 1 + static_cast<int>(m_random() % 4);
            const std::vector<Entry> expected = Expected(tree, filter);
            std::string what = "seed " + std::to_string(seed) + " round " + std::to_string(round) + " word '" +
                               filter.word + "' rows " + std::to_string(rows);
            for (const Condition& condition : filter.conditions)
                what += " [" + std::to_string(condition.op) + " " + condition.text + "]";

            // Counts full pages only: 9 hits at 4 rows add 2.
            pagesWalked += expected.size() / rows;
            Tuple head{};
            size_t at = 0;
            // The body runs at least once, so a filter without hits is still checked for an empty
            // page and zero positions.
            do {
                HProjectCollection* search = Search(filter, rows, head);
                std::vector<uint32_t> page;
                for (size_t i = at; i < std::min(expected.size(), at + rows); ++i)
                    page.push_back(expected[i].object->GetID());
                // A wrong page ends the test here, as the positions after it would only repeat the
                // failure.
                ASSERT_EQ(PageIds(search), page) << what << " at " << at;
                const size_t next = at + rows;
                EXPECT_EQ(Read(search, 'N'), next < expected.size() ? expected[next].tuple : Tuple{}) << what;
                // One page back, or zero on the first page. The first page is tested before
                // indexing because the list may be empty.
                const Tuple previous = at == 0 ? Tuple{} : expected[at >= size_t(rows) ? at - rows : 0].tuple;
                EXPECT_EQ(Read(search, 'P'), previous) << what << " at " << at;
                // The last page is counted from the end, not from the page grid: with 7 hits and 3
                // rows it starts at index 4, though paging forward starts at 0, 3 and 6. It is
                // zero once no further page follows.
                const Tuple last = next < expected.size() ? expected[expected.size() - rows].tuple : Tuple{};
                EXPECT_EQ(Read(search, 'L'), last) << what;
                // The next head comes from the search, not the model, so the walk follows the
                // links a user would. A zero PID marks the end.
                head = Read(search, 'N');
                at = next;
            } while (head[0] != 0);
            EXPECT_GE(at, expected.size()) << what;
        }
        // The next tree is built beside this one: start from a clean list.
        for (const Node& project : tree)
            if (project.object != plan)
                projects->RemoveByID(project.object->GetProperty("PID")->GetDWord());
    }
    // The trees are big enough for the paging to matter.
    EXPECT_GT(pagesWalked, 100u);
}

// A small fixed tree: the fixture's project with a document, a theme and
// a task in it, the task with a document.
class HProjectCollectionCaseTest : public HProjectCollectionTest {
public:
    void SetUp() override
    {
        HProjectCollectionTest::SetUp();
        plan->SetProperty("Name", "Plan");
        doc = NewDocument(plan, plan, creator, "Minutes");
        theme = NewTheme(plan, plan, "Design");
        task = NewTask(plan, theme, "Drawings", DateValue(2024, 1, 1), DateValue(2099, 1, 1));
        // Leaves the task neither late nor finished, so the late filter drops it.
        task->SetProperty("Start", "1");
        taskDoc = NewDocument(plan, task, creator, "Sketch");
    }
    static std::vector<uint32_t> Page(HProjectCollection* search) { return PageIds(search); }

    HProjectDoc* doc = nullptr;
    HProjectTheme* theme = nullptr;
    HProjectTask* task = nullptr;
    HProjectDoc* taskDoc = nullptr;
};

// With no rows the page is empty and no next position is reported, although the tree has hits.
TEST_F(HProjectCollectionCaseTest, RowsZeroNeverRuns)
{
    HProjectCollection* search = Search(Filter{}, 0, Tuple{});
    EXPECT_TRUE(Page(search).empty());
    EXPECT_EQ(Read(search, 'N'), Tuple{});
}

TEST_F(HProjectCollectionCaseTest, APageListsTheTreeInOrderAndATaskHasItsPath)
{
    // The tree has five hits: project, document, theme, task and the task's document. With 3 rows
    // the next page starts at the fourth, the task, and the last page at index 5 - 3 = 2, the
    // theme.
    HProjectCollection* search = Search(Filter{}, 3, Tuple{});
    EXPECT_EQ(Page(search), (std::vector<uint32_t>{plan->GetID(), doc->GetID(), theme->GetID()}));
    EXPECT_EQ(Read(search, 'N'), (Tuple{Pid(plan), theme->GetID(), task->GetID(), 0}));
    // The last page holds the last three hits.
    EXPECT_EQ(Read(search, 'L'), (Tuple{Pid(plan), theme->GetID(), 0, 0}));
}

TEST_F(HProjectCollectionCaseTest, TheHeadStartsThePageEvenWhenItNoLongerMatches)
{
    Filter filter;
    filter.word = "sketch";
    // The head is the task "Drawings", which does not contain the word; it is listed all the same,
    // followed by the matching "Sketch".
    HProjectCollection* search = Search(filter, 10, Tuple{Pid(plan), theme->GetID(), task->GetID(), 0});
    EXPECT_EQ(Page(search), (std::vector<uint32_t>{task->GetID(), taskDoc->GetID()}));
}

TEST_F(HProjectCollectionCaseTest, TaskStatesFilterTasksAndTheirDocumentsOnly)
{
    HProjectTask* late = NewTask(plan, theme, "Overdue");
    late->SetProperty("Late", "1");
    HProjectDoc* lateDoc = NewDocument(plan, late, creator, "Excuse");
    Filter filter;
    // The started task and its "Sketch" drop out, while the project, its own document and the
    // theme stay, as the filter touches tasks alone.
    filter.taskStatus = 1;
    HProjectCollection* search = Search(filter, 10, Tuple{});
    EXPECT_EQ(Page(search), (std::vector<uint32_t>{plan->GetID(), doc->GetID(), theme->GetID(), late->GetID(),
                                                   lateDoc->GetID()}));
}

TEST_F(HProjectCollectionCaseTest, AUsersOwnTasksWithoutThemes)
{
    HProjectTask* other = NewTask(plan, theme, "Other");
    Assign(plan, task, member);
    // Taken directly rather than through Search(), which would set the Enable switches itself and
    // hide what the user ID does to them.
    HProjectCollection* search = HProjectLogic::GetProjectSearch();
    search->SetProperty("Rows", HValue().SetInt(10));
    search->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(member->GetID())));
    // The unassigned task, the theme and the project's own document are all missing; the assigned
    // task brings its document along.
    EXPECT_EQ(Page(search), (std::vector<uint32_t>{plan->GetID(), task->GetID(), taskDoc->GetID()}));
    EXPECT_EQ(search->GetProperty("EnableTheme")->GetInt(), 0);
    EXPECT_EQ(search->GetProperty("EnableTask")->GetInt(), 1);
    (void)other;

    // A user without tasks in the project sees none of it.
    search = HProjectLogic::GetProjectSearch();
    search->SetProperty("Rows", HValue().SetInt(10));
    search->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(creator->GetID())));
    EXPECT_TRUE(Page(search).empty());
}

// Both ends of the period are inclusive: sharing a single day with the project is enough.
TEST_F(HProjectCollectionCaseTest, APeriodKeepsProjectsThatOverlapIt)
{
    // The fixture's project runs through 2024.
    const struct {
        const char* what;
        HDate from;
        HDate to;
        bool listed;
    } cases[] = {
        {"inside", Day(2024, 3, 1), Day(2024, 3, 31), true},
        {"before", Day(2023, 12, 1), Day(2023, 12, 31), false},
        {"ends on its first day", Day(2023, 12, 1), Day(2024, 1, 1), true},
        {"starts on its last day", Day(2024, 12, 31), Day(2025, 1, 31), true},
        {"after", Day(2025, 1, 1), Day(2025, 1, 31), false},
    };
    for (const auto& c : cases) {
        HProjectCollection* search = HProjectLogic::GetProjectSearch();
        // One row will do, as only an empty or non-empty page matters.
        search->SetProperty("Rows", HValue().SetInt(1));
        search->SetProperty("SearchSetDate", HValue().SetDate(c.from));
        search->SetProperty("SearchEndDate", HValue().SetDate(c.to));
        EXPECT_EQ(!Page(search).empty(), c.listed) << c.what;
    }
    // A date given as text counts as well.
    HProjectCollection* search = HProjectLogic::GetProjectSearch();
    search->SetProperty("Rows", HValue().SetInt(1));
    // The same period as the "after" case. Were the text ignored, the project would be listed, so
    // the empty page proves it was read.
    search->SetProperty("SearchSetDate", HValue().SetString("2025/01/01"));
    search->SetProperty("SearchEndDate", HValue().SetString("2025/01/31"));
    EXPECT_TRUE(Page(search).empty());
}

// With the access setting on, only the member sees the project, not even the leader or the admin.
// With it off, the second user sees it too, but the guest still does not.
TEST_F(HProjectCollectionCaseTest, APrivateProjectOnlyForThoseWhoMayReadIt)
{
    plan->SetProperty("Private", "1");
    const struct {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool accessSetting;
        bool listed;
    } cases[] = {
        {"guest", nullptr, false, false, false}, {"second user", outsider, false, true, false},
        {"member", member, false, true, true},   {"leader", leader, false, true, false},
        {"admin", admin, true, true, false},     {"second user, no access setting", outsider, false, false, true},
    };
    for (const auto& c : cases) {
        store.GetRoot()->SetProperty("Access", c.accessSetting ? "1" : "");
        // The user is switched before the search is made and walked, so both happen under that
        // user's rights.
        As(c.user, c.isAdmin);
        HProjectCollection* search = Search(Filter{}, 10, Tuple{});
        const std::vector<uint32_t> page = Page(search);
        EXPECT_EQ(!page.empty(), c.listed) << c.who;
        // Nor does a head inside the project reveal it.
        if (!c.listed) {
            // A head is normally listed even if it fails the filter, so without this check a known
            // position could expose a private task.
            search = Search(Filter{}, 10, Tuple{Pid(plan), theme->GetID(), task->GetID(), 0});
            EXPECT_TRUE(Page(search).empty()) << c.who;
        }
    }
}

} // namespace
