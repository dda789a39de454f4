// The open to-do list's rebuild: which to-dos each filter keeps, the row
// limit taken in list order before the sort, the six sort kinds, and an
// independent model of the list under random operations and settings.
// Sorting reads the category list of the list's owner, so two users in one
// process each see their own order.
#include "ToDoTestSupport.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "objects/model/HValues.h"

namespace {

using HToDoRelationTest = ToDoTest;

int32_t Count(HToDoRelation* list)
{
    return list->GetProperty("GetCount")->GetInt();
}

TEST_F(HToDoRelationTest, ANamelessToDoIsNeverListed)
{
    const uint32_t named = HToDoLogic::AddToDo(Values("named"), false);
    HToDoLogic::AddToDo(Values(""), false);
    Commit();
    EXPECT_EQ(Listed({}), std::vector<uint32_t>{named});
    EXPECT_EQ(Listed({{"Condition", Int(1)}, {"Finish", Int(0)}, {"Sort", Str("priority")}}),
              std::vector<uint32_t>{named});
    EXPECT_EQ(Count(HToDoLogic::GetCurrent()), 1);
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()).size(), 2u);
}

TEST_F(HToDoRelationTest, TheFinishFilterAndPositionNeedCondition)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(HToDoLogic::AddToDo(Values("t"), false));
    // Two members are marked finished without leaving the open list, as
    // an older store may hold them.
    for (int i : {1, 3})
        HToDoLogic::GetToDoItem(ids[i])->SetProperty("Finish", 1);
    Commit();
    const std::vector<uint32_t> newest{ids[3], ids[2], ids[1], ids[0]};
    EXPECT_EQ(Listed({{"Finish", Int(1)}, {"Position", Int(2)}}), newest) << "Condition 0 ignores both";
    EXPECT_EQ(Listed({{"Condition", Int(1)}, {"Finish", Int(1)}}), (std::vector<uint32_t>{ids[3], ids[1]}));
    EXPECT_EQ(Listed({{"Condition", Int(1)}, {"Finish", Int(1)}, {"Position", Int(1)}}),
              std::vector<uint32_t>{ids[1]});
    EXPECT_EQ(Listed({{"Condition", Int(1)}, {"Finish", Int(0)}, {"Position", Int(0)}}),
              (std::vector<uint32_t>{ids[2], ids[0]}));
    EXPECT_EQ(Listed({{"Condition", Int(1)}, {"Finish", Int(0)}, {"Position", Int(5)}}), std::vector<uint32_t>{});
}

TEST_F(HToDoRelationTest, TheRowLimitTakesTheFirstMatchesBeforeTheSort)
{
    std::vector<uint32_t> ids;
    for (int32_t priority : {1, 2, 3, 9, 8})
        ids.push_back(HToDoLogic::AddToDo(Values("t", "", HDate::None(), priority), false));
    Commit();
    EXPECT_EQ(Listed({{"Sort", Str("priority")}, {"EnableRows", Int(7)}, {"Rows", Int(3)}}),
              (std::vector<uint32_t>{ids[2], ids[1], ids[0]}));
    EXPECT_EQ(Listed({{"Rows", Int(3)}}), (std::vector<uint32_t>{ids[4], ids[3], ids[2], ids[1], ids[0]}))
        << "the row limit needs EnableRows";
    EXPECT_EQ(Listed({{"EnableRows", Int(1)}, {"Rows", Int(0)}}).size(), 5u) << "Rows 0 is no limit";
    HToDoRelation* list = HToDoLogic::GetCurrent();
    list->SetProperty("Sort", Str("priority"));
    list->SetProperty("EnableRows", Int(1));
    list->SetProperty("Rows", Int(2));
    EXPECT_EQ(Count(list), 2);
    list->SetProperty("Reverse", Int(1));
    EXPECT_EQ(Walk(list->GetIterator()), (std::vector<uint32_t>{ids[0], ids[1]}));
    list->SetProperty("Reverse", 0);
    EXPECT_EQ(Walk(list->GetIterator()), (std::vector<uint32_t>{ids[1], ids[0]}));
}

TEST_F(HToDoRelationTest, LimitOrderPutsToDosWithoutLimitLast)
{
    const uint32_t none = HToDoLogic::AddToDo(Values("none", "", HDate::None(), 9), false);
    const uint32_t laterLow = HToDoLogic::AddToDo(Values("a", "", Day(2024, 1, 2), 1), false);
    const uint32_t earlyLow = HToDoLogic::AddToDo(Values("b", "", Day(2024, 1, 1), 1), false);
    const uint32_t earlyHigh = HToDoLogic::AddToDo(Values("c", "", Day(2024, 1, 1), 5), false);
    const uint32_t earlyLowNewer = HToDoLogic::AddToDo(Values("d", "", Day(2024, 1, 1), 1), false);
    Commit();
    EXPECT_EQ(Listed({{"Sort", Str("Limit")}}),
              (std::vector<uint32_t>{earlyHigh, earlyLowNewer, earlyLow, laterLow, none}));
    EXPECT_EQ(Listed({{"Sort", Str("PRIORITY")}}),
              (std::vector<uint32_t>{none, earlyHigh, earlyLowNewer, earlyLow, laterLow}));
}

TEST_F(HToDoRelationTest, AnUnknownSortTextKeepsTheKind)
{
    const uint32_t low = HToDoLogic::AddToDo(Values("low", "", HDate::None(), 1), false);
    const uint32_t high = HToDoLogic::AddToDo(Values("high", "", HDate::None(), 2), false);
    const uint32_t top = HToDoLogic::AddToDo(Values("top", "", HDate::None(), 3), false);
    HToDoLogic::GetToDoItem(high)->SetProperty("Priority", 0);
    Commit();
    HToDoRelation* list = HToDoLogic::GetCurrent();
    list->SetProperty("Sort", Str("priority"));
    for (const char* text : {"", "names", "limit ", "bogus"}) {
        list->SetProperty("Sort", Str(text));
        EXPECT_EQ(Walk(list->GetIterator()), (std::vector<uint32_t>{top, low, high})) << "'" << text << "'";
    }
    list->SetProperty("Sort", Str("NAME"));
    EXPECT_EQ(Walk(list->GetIterator()), (std::vector<uint32_t>{top, high, low}));
}

TEST_F(HToDoRelationTest, CategoriesOutsideTheListComeFirstAndEmptyOnesLast)
{
    HToDoLogic::SetCategories("A\nB");
    const uint32_t b = HToDoLogic::AddToDo(Values("b", "B"), false);
    const uint32_t a = HToDoLogic::AddToDo(Values("a", "A"), false);
    const uint32_t z = HToDoLogic::AddToDo(Values("z", "Z"), false);
    const uint32_t empty = HToDoLogic::AddToDo(Values("e", ""), false);
    const uint32_t y = HToDoLogic::AddToDo(Values("y", "\xc3\xa9"), false);
    const uint32_t x = HToDoLogic::AddToDo(Values("x", "Y"), false);
    Commit();
    // Outside the list in unsigned byte order: "Y", "Z", then the byte 0xC3.
    EXPECT_EQ(Listed({{"Sort", Str("name")}}), (std::vector<uint32_t>{x, z, y, a, b, empty}));
    EXPECT_EQ(Listed({{"Category", Str("A")}}), std::vector<uint32_t>{a});
    EXPECT_EQ(Listed({{"Category", Str("a")}}), std::vector<uint32_t>{}) << "compared byte for byte";
}

TEST_F(HToDoRelationTest, EachUserSortsByTheirOwnCategories)
{
    struct Own {
        uint32_t user;
        const char* order;
        uint32_t first = 0;
        uint32_t second = 0;
    } users[] = {{owner, "P\nQ"}, {second, "Q\nP"}};
    for (Own& own : users) {
        ActAs(own.user);
        HToDoLogic::SetCategories(own.order);
        own.second = HToDoLogic::AddToDo(Values("q", "Q"), false);
        own.first = HToDoLogic::AddToDo(Values("p", "P"), false);
    }
    Commit();
    for (int round = 0; round < 2; ++round) {
        for (const Own& own : users) {
            ActAs(own.user);
            const std::vector<uint32_t> walk = Listed({{"Sort", Str("name")}});
            const bool pFirst = own.order[0] == 'P';
            EXPECT_EQ(walk, pFirst ? (std::vector<uint32_t>{own.first, own.second})
                                   : (std::vector<uint32_t>{own.second, own.first}))
                << "user " << own.user << " round " << round;
        }
    }
}

TEST_F(HToDoRelationTest, TheDateRangeNeedsBothDatesAndALimit)
{
    const uint32_t inside = HToDoLogic::AddToDo(Values("in", "", Day(2024, 3, 10), 2), false);
    const uint32_t outside = HToDoLogic::AddToDo(Values("out", "", Day(2024, 4, 1), 2), false);
    const uint32_t none = HToDoLogic::AddToDo(Values("none", "", HDate::None(), 1), false);
    Commit();
    HToDoRelation* list = HToDoLogic::GetCurrent();
    list->SetProperty("SearchSetDate", DateValue(2024, 3, 1));
    EXPECT_EQ(Count(list), 3) << "one date alone sets no range";
    list->SetProperty("SearchEndDate", HValue().SetTimeStamp(1711897200));  // 2024-04-01 00:00 in Tokyo
    HDateTime end = HDateTime::None();
    end.SetTimeT(1711897200);
    const bool aprilFirst = end.date.Compare(Day(2024, 4, 1)) == 0;
    EXPECT_EQ(Walk(list->GetIterator()), aprilFirst ? (std::vector<uint32_t>{outside, inside})
                                                    : std::vector<uint32_t>{inside});
    list->SetProperty("SearchEndDate", DateValue(2024, 3, 10));
    EXPECT_EQ(Walk(list->GetIterator()), std::vector<uint32_t>{inside}) << "both days count";
    list->SetProperty("SearchPriority", Int(1));
    EXPECT_EQ(Count(list), 0) << "the one of priority 1 has no limit";
    list->SetProperty("SearchSetDate", Str("not a date"));
    list->SetProperty("SearchPriority", Int(-1));
    EXPECT_EQ(Count(list), 0) << "the range stays on and now matches nothing";
    EXPECT_EQ(Listed({{"SearchPriority", Int(1)}}), std::vector<uint32_t>{none});
    EXPECT_EQ(Listed({{"SetDate", DateValue(2024, 4, 1)}}), std::vector<uint32_t>{outside});
}

TEST_F(HToDoRelationTest, SearchWordsLookInTheListedProperties)
{
    HToDoLogic::ToDoValues values = Values("Buy milk");
    values.memo = "from the \xe5\xba\x97";
    const uint32_t milk = HToDoLogic::AddToDo(values, false);
    const uint32_t bread = HToDoLogic::AddToDo(Values("Buy bread"), false);
    Commit();
    HToDoRelation* list = HToDoLogic::GetCurrent();
    auto* items = dynamic_cast<HSearchItems*>(list->GetObject("SearchItems"));
    ASSERT_NE(items, nullptr);
    items->Add(Str("Name"));
    items->Add(Str("Memo"));
    list->SetProperty("SearchText", Str("buy \xe5\xba\x97"));
    EXPECT_EQ(Walk(list->GetIterator()), std::vector<uint32_t>{milk});
    list->SetProperty("SearchText", Str("BUY"));
    EXPECT_EQ(Walk(list->GetIterator()), (std::vector<uint32_t>{bread, milk}));
    list->SetProperty("SearchText", Str(""));
    EXPECT_EQ(Count(list), 2) << "listed properties without words test nothing";
}

TEST_F(HToDoRelationTest, TheWalkEndsWithAnError)
{
    HToDoLogic::AddToDo(Values("t"), false);
    Commit();
    HIterator* walk = HToDoLogic::GetCurrent()->GetIterator();
    ASSERT_EQ(walk->HasNext(), 1);
    walk->GetNext();
    EXPECT_EQ(walk->HasNext(), 0);
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);
}

// An independent model of the open list: the to-dos in the order they
// entered it, each with the fields the filters and sorts read.
struct ModelToDo {
    uint32_t id;
    bool named;
    std::string category;
    std::optional<int> limit;  // days after 2024-01-01
    int32_t priority;
};

struct Settings {
    int sort = 0;
    int32_t condition = 0, finish = 0, position = 0, rows = 20, enableRows = 0;
    std::string category;
    std::optional<int> setDate;
    std::optional<std::pair<int, int>> range;
    int32_t priority = -1;
    bool reverse = false;
};

HDate ModelDay(int days)
{
    HDate date = Day(2024, 1, 1);
    for (; days > 0; --days)
        date.NextDay();
    return date;
}

// The spec of the sorts, written out per kind; equal keys compare equal.
std::vector<int64_t> SortKey(const ModelToDo& t, int kind, const std::vector<std::string>& categories)
{
    const auto rankOf = [&](const std::string& c) -> int64_t {
        const auto it = std::find(categories.begin(), categories.end(), c);
        return it == categories.end() ? -1 : it - categories.begin();
    };
    // Category as (empty last, unlisted first by bytes, listed by rank).
    std::vector<int64_t> category;
    if (t.category.empty())
        category = {2, 0};
    else if (rankOf(t.category) < 0) {
        category = {0};
        for (unsigned char c : t.category)
            category.push_back(c + 1);
        category.resize(8, 0);
    } else
        category = {1, rankOf(t.category)};
    category.resize(9, 0);
    const std::vector<int64_t> limit{t.limit ? 0 : 1, t.limit.value_or(0)};
    const std::vector<int64_t> priority{-int64_t{t.priority}};
    const std::vector<int64_t> newest{-int64_t{t.id}};
    const std::vector<int64_t> end{0};  // open to-dos have no end date
    std::vector<std::vector<int64_t>> keys;
    switch (kind) {
    case 0: keys = {category, newest}; break;
    case 1: keys = {limit, priority, newest}; break;
    case 2: keys = {priority, limit, newest}; break;
    case 3: keys = {end, priority}; break;
    case 4: keys = {category, end}; break;
    default: keys = {priority, end}; break;
    }
    std::vector<int64_t> key;
    for (const auto& part : keys)
        key.insert(key.end(), part.begin(), part.end());
    return key;
}

std::vector<const ModelToDo*> Expected(const std::vector<ModelToDo>& open, const Settings& s,
                                       const std::vector<std::string>& categories)
{
    std::vector<const ModelToDo*> taken;
    for (const ModelToDo& t : open) {
        if (!t.named || (s.condition && s.finish))
            continue;
        if (!s.category.empty() && s.category != t.category)
            continue;
        if (s.setDate && t.limit != s.setDate)
            continue;
        if (s.range && (!t.limit || *t.limit < s.range->first || *t.limit > s.range->second))
            continue;
        if (s.priority != -1 && t.priority != s.priority)
            continue;
        taken.push_back(&t);
        if (s.enableRows && s.rows != 0 && static_cast<int32_t>(taken.size()) == s.rows)
            break;
    }
    std::sort(taken.begin(), taken.end(), [&](const ModelToDo* a, const ModelToDo* b) {
        return SortKey(*a, s.sort, categories) < SortKey(*b, s.sort, categories);
    });
    if (s.condition && s.position > 0)
        taken.erase(taken.begin(), taken.begin() + std::min<size_t>(s.position, taken.size()));
    if (s.reverse)
        std::reverse(taken.begin(), taken.end());
    return taken;
}

TEST_F(HToDoRelationTest, RandomOperationsAndSettingsFollowAModel)
{
    std::mt19937 random(11801);
    std::vector<ModelToDo> open;
    std::vector<uint32_t> finished;
    std::vector<std::string> categories;
    const char* kCategories[] = {"", "A", "B", "C", "Z", "\xe4\xbb\x95"};
    for (int step = 0; step < 300; ++step) {
        const int kind = static_cast<int>(random() % 10);
        if (kind < 5 || open.empty()) {
            ModelToDo t{0, random() % 8 != 0, kCategories[random() % 6], std::nullopt,
                        static_cast<int32_t>(random() % 4)};
            if (random() % 3)
                t.limit = static_cast<int>(random() % 6);
            const HDate limit = t.limit ? ModelDay(*t.limit) : HDate::None();
            t.id = HToDoLogic::AddToDo(Values(t.named ? "t" : "", t.category.c_str(), limit, t.priority), false);
            open.push_back(t);
        } else if (kind == 5) {
            const size_t at = random() % open.size();
            HToDoLogic::SetFinish(open[at].id, true);
            finished.push_back(open[at].id);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (kind == 6 && !finished.empty()) {
            const size_t at = random() % finished.size();
            HToDoLogic::SetFinish(finished[at], false);
            HTarget* item = HToDoLogic::GetToDoItem(finished[at]);
            const HValue* limit = item->GetProperty("LimitDate");
            std::optional<int> days;
            for (int d = 0; d < 6 && !limit->IsEmpty(); ++d)
                if (limit->GetDate()->Compare(ModelDay(d)) == 0)
                    days = d;
            open.push_back({finished[at], !item->GetProperty("Name")->IsEmpty(), Text(item, "Category"), days,
                            item->GetProperty("Priority")->GetInt()});
            finished.erase(finished.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (kind == 7) {
            const size_t at = random() % open.size();
            HToDoLogic::RemoveToDo(open[at].id);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (kind == 8) {
            categories.clear();
            for (const char* c : {"A", "B", "C", "\xe4\xbb\x95"})
                if (random() % 2)
                    categories.push_back(c);
            std::shuffle(categories.begin(), categories.end(), random);
            std::string text;
            for (const std::string& c : categories)
                text += c + (random() % 2 ? "\r\n" : "\n\n");
            HToDoLogic::SetCategories(text.c_str());
        }
        if (random() % 4 == 0)
            Commit();

        Settings s;
        s.sort = static_cast<int>(random() % 6);
        const char* kSortTexts[] = {"name", "limit", "priority", "enddate", "endname", "endpriority"};
        s.condition = random() % 3 == 0;
        s.finish = random() % 4 == 0;
        s.position = static_cast<int32_t>(random() % 3);
        s.enableRows = random() % 3 == 0;
        s.rows = static_cast<int32_t>(random() % 5);
        if (random() % 4 == 0)
            s.category = kCategories[random() % 6];
        if (random() % 6 == 0)
            s.setDate = static_cast<int>(random() % 6);
        if (random() % 5 == 0) {
            const int from = static_cast<int>(random() % 6);
            s.range = std::make_pair(from, from + static_cast<int>(random() % 3));
        }
        if (random() % 5 == 0)
            s.priority = static_cast<int32_t>(random() % 4);
        s.reverse = random() % 2;

        HToDoRelation* list = HToDoLogic::GetCurrent();
        list->SetProperty("Sort", Str(kSortTexts[s.sort]));
        list->SetProperty("Condition", Int(s.condition));
        list->SetProperty("Finish", Int(s.finish));
        list->SetProperty("Position", Int(s.position));
        list->SetProperty("EnableRows", Int(s.enableRows));
        list->SetProperty("Rows", Int(s.rows));
        list->SetProperty("Category", Str(s.category.c_str()));
        list->SetProperty("SetDate", s.setDate ? HValue().SetDate(ModelDay(*s.setDate)) : HValue());
        // The range flag is never cleared, so a list object sees at most
        // one range: the model's settings are those of a fresh list.
        if (s.range) {
            list->SetProperty("SearchSetDate", HValue().SetDate(ModelDay(s.range->first)));
            list->SetProperty("SearchEndDate", HValue().SetDate(ModelDay(s.range->second)));
        }
        list->SetProperty("SearchPriority", Int(s.priority));
        list->SetProperty("Reverse", Int(s.reverse));

        const std::vector<const ModelToDo*> expected = Expected(open, s, categories);
        ASSERT_EQ(Count(list), static_cast<int32_t>(expected.size())) << "step " << step;
        const std::vector<uint32_t> walk = Walk(list->GetIterator());
        std::map<uint32_t, const ModelToDo*> byID;
        for (const ModelToDo& t : open)
            byID[t.id] = &t;
        ASSERT_EQ(walk.size(), expected.size()) << "step " << step;
        for (size_t i = 0; i < walk.size(); ++i) {
            // Kinds 3 to 5 leave ties in any order: their keys must agree.
            if (s.sort <= 2)
                ASSERT_EQ(walk[i], expected[i]->id) << "step " << step << " at " << i;
            else
                ASSERT_EQ(SortKey(*byID.at(walk[i]), s.sort, categories),
                          SortKey(*expected[i], s.sort, categories))
                    << "step " << step << " at " << i;
        }
        // The next step starts from a list without a range.
        Commit();
    }
}

} // namespace
