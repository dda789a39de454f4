// The schedule map's banner list and search list against a model written
// from their rules: random months of one-off events (some over several
// days), daily and weekly repeats, private events and several members,
// banners among them; random search texts over random fields, viewers,
// ranges and the once-per-event check, every page walked by Position and
// Rows; random banner ranges in both line layouts. One map serves every
// search and listing of a month, as in a process that is asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../common/ElementPagingModel.h"
#include "ScheduleTestSupport.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Each seed fills the map under test and a plain vector of ModelEvent with the same random events,
// then compares what the map lists with what the model works out. AddRandomEvents keeps the two
// sides in step: it draws an event, has Store put it in the map and keeps the id that comes back.
// ModelDay fixes the order within a day, and both ModelSearch and ModelBanners walk the month
// through it, so a wrong rule there shows in both comparisons. The search and the banner listing
// share one map and its properties, so whoever asks for a list must first set the properties that
// list depends on. Lists are compared as text of id and day.
constexpr int kMonthDays = 31;  // May 2024
constexpr uint32_t kPeople[] = {11, 12, 13};
const char* const kDetails[] = {"budget review", "Review of the plan", "camp", "予算会議", "", "Budget"};
const char* const kMemos[] = {"", "bring the BUDGET", "camp notes", "予算", "room 12"};
const char* const kMenus[] = {"", "会議", "Visit"};
const char* const kFields[] = {"Detail", "Memo", "Event", "Title", "Users"};
// The words overlap the texts on purpose: "1" is part of each member id, "12" is both a member and
// part of the memo "room 12", and "zzz" occurs in no text, so a search can also come back with
// nothing.
const char* const kWords[] = {"budget", "BUDGET", "Review", "camp", "予算", "会議", "1", "12", "plan", "zzz"};

enum class Repeat { kNone, kDaily, kWeekly };

// One stored event as the model sees it. Days are days of the month; every
// event starts at its own quarter hour, so a day's order is fixed by the
// listing rule alone.
struct ModelEvent {
    uint32_t id = 0;
    Repeat repeat = Repeat::kNone;
    int first = 1, last = 1;  // one-off: start and end day; repeat: its period
    int weekday = 0;          // weekly repeats, 0 = Sunday
    // Slots are handed out once per event, so no two events of a month start at the same time of
    // day and the sort in ModelDay has no ties.
    int slot = 0;             // start at 8:00 + 15 minutes per slot
    std::string detail, memo, menu;
    std::vector<uint32_t> members;
    uint32_t owner = 0;
    bool isPrivate = false, banner = false;
};

// c_encoding counts from 0 for Sunday, the same numbering as ModelEvent::weekday. For example, 1
// May 2024 is a Wednesday and gives 3. The day must exist in May, 1 to 31.
int WeekdayOf(int day)
{
    using namespace std::chrono;
    return static_cast<int>(weekday{sys_days{year{2024} / May / static_cast<unsigned>(day)}}.c_encoding());
}

// The range check serves all three kinds; a weekly repeat must also fall on its weekday. With the
// period 3 to 12 and weekday 0 it occurs on Sunday the 5th and Sunday the 12th.
bool OccursOn(const ModelEvent& e, int day)
{
    if (day < e.first || day > e.last)
        return false;
    return e.repeat != Repeat::kWeekly || WeekdayOf(day) == e.weekday;
}

// A day's events in list order: one-off events that began on an earlier
// day first, by their start; then the rest by start time.
std::vector<const ModelEvent*> ModelDay(const std::vector<ModelEvent>& events, int day)
{
    // The pointers lead into the caller's vector, so the result must not outlive it or be kept
    // while events are added.
    std::vector<const ModelEvent*> listed;
    for (const ModelEvent& e : events)
        if (OccursOn(e, day))
            listed.push_back(&e);
    // The key compares group, then start day, then slot. On day 10 a one-off begun on the 8th in
    // slot 20 gives (0, 8, 20) and comes before one begun on the 9th in slot 2, (0, 9, 2); a
    // repeat in slot 0 gives (1, 0, 0) and follows both. A repeat stays in the second group even
    // if its period began earlier.
    auto key = [day](const ModelEvent* e) {
        const bool earlier = e->repeat == Repeat::kNone && e->first < day;
        return std::make_tuple(earlier ? 0 : 1, earlier ? e->first : 0, e->slot);
    };
    std::sort(listed.begin(), listed.end(), [&](const ModelEvent* a, const ModelEvent* b) { return key(a) < key(b); });
    return listed;
}

// Joins menu and detail with a colon when both are there, as in "会議:camp". One alone stands
// without the colon, and an event with neither gets "--".
std::string ModelTitle(const ModelEvent& e)
{
    if (e.menu.empty() && e.detail.empty())
        return "--";
    if (e.menu.empty() || e.detail.empty())
        return e.menu.empty() ? e.detail : e.menu;
    return e.menu + ":" + e.detail;
}

bool FieldHolds(const ModelEvent& e, const std::string& field, const std::string& word)
{
    // Members are searched by the decimal digits of their id, one id at a time, so a word cannot
    // match across two neighbouring ids. The word "1" finds 11, 12 and 13, while "12" finds just
    // the one.
    if (field == "Users") {
        for (uint32_t member : e.members)
            if (ContainsFolded(std::to_string(member), word))
                return true;
        return false;
    }
    // The last branch takes any other field name as the title, so a name added to kFields needs a
    // branch of its own here unless it means the title.
    const std::string& value = field == "Detail" ? e.detail : field == "Memo" ? e.memo : field == "Event" ? e.menu : ModelTitle(e);
    return ContainsFolded(value, word);
}

// Every word has to be found, but different words may be found in different fields. An event with
// detail "Review of the plan" and memo "room 12" is a hit for "Review" and "12" over Detail and
// Memo, and a miss over Detail alone.
bool ModelHit(const ModelEvent& e, const std::vector<std::string>& fields, const std::vector<std::string>& words)
{
    // An empty word list passes the loop below and counts as a hit; this check keeps that from
    // happening when there is no field to search in.
    if (fields.empty())
        return false;
    for (const std::string& word : words) {
        bool found = false;
        for (const std::string& field : fields)
            found = found || FieldHolds(e, field, word);
        if (!found)
            return false;
    }
    return true;
}

// A private event is shown to its owner and its members. Viewer 0 stands for nobody logged in and
// sees public events alone.
bool ModelVisible(const ModelEvent& e, uint32_t viewer)
{
    if (!e.isPrivate)
        return true;
    return viewer != 0 && (e.owner == viewer || std::count(e.members.begin(), e.members.end(), viewer) > 0);
}

// One listed occurrence. A repeat gives several entries with the same id, told apart by the day.
struct Entry {
    uint32_t id;
    int day;
    bool operator==(const Entry&) const = default;
};

// Writes a list as "5@3 7@3 ", so that a failed comparison shows ids and days instead of raw
// bytes.
std::string Describe(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& entry : entries)
        text += std::to_string(entry.id) + "@" + std::to_string(entry.day) + " ";
    return text;
}

struct SearchSettings {
    std::vector<std::string> fields, words;
    std::string separator = " ";
    uint32_t viewer = 0;
    // Both ends belong to the search range, unlike the banner range, whose end day is left out.
    int from = 1, to = kMonthDays;
    // Rows is the page size, with 0 for no paging; position is the number of entries to skip; a
    // nonzero idCheck lists an event once, at its first matching day.
    int32_t rows = 0, position = 0, idCheck = 0;
};

struct SearchList {
    std::vector<Entry> listed;  // every entry the fill listed, skipped ones included
    // Set as soon as the limit is reached, whether or not another hit follows.
    bool isNext = false;
};

// Fills from the first hit whatever the position, as a position only raises the limit at which the
// fill stops. The caller cuts off the skipped entries itself.
SearchList ModelSearch(const std::vector<ModelEvent>& events, const SearchSettings& s)
{
    SearchList list;
    // With position 3 and rows 3 the fill stops at 6 entries, of which the last 3 are the page.
    const size_t limit = static_cast<size_t>(s.position) + static_cast<size_t>(s.rows);
    for (int day = s.from; day <= s.to && !list.isNext; ++day) {
        for (const ModelEvent* e : ModelDay(events, day)) {
            if (!ModelVisible(*e, s.viewer) || !ModelHit(*e, s.fields, s.words))
                continue;
            // The comparison covers skipped entries too, so a repeat shown on page one does not
            // come back on page two.
            if (s.idCheck != 0 && std::any_of(list.listed.begin(), list.listed.end(),
                                              [&](const Entry& entry) { return entry.id == e->id; }))
                continue;
            list.listed.push_back({e->id, day});
            if (s.rows != 0 && list.listed.size() >= limit) {
                // The break leaves the day's loop alone; the flag is what ends the loop over the
                // days.
                list.isNext = true;
                break;
            }
        }
    }
    return list;
}

struct BannerList {
    std::vector<Entry> order;  // in walk order, each with its listed day
    // One longer than order: the first value is the one read before the walk starts, and one more
    // follows for every banner.
    std::vector<int> paragraphs;
    int lines = 0;
};

// Each banner once, at the first day of [from, to) that lists it; packed
// into the first line whose last banner ends before that day.
BannerList ModelBanners(const std::vector<ModelEvent>& events, int from, int to, int32_t viewSor)
{
    struct Line {
        std::vector<Entry> banners;
        // Last day taken up by the banner placed last in this line.
        int end;
    };
    std::vector<Line> lines;
    std::vector<uint32_t> seen;
    // The end day is left out, so equal days give no banners, zero lines and the single starting
    // paragraph value. Private events are not filtered here, although Search leaves a viewer
    // logged in on the same map.
    for (int day = from; day < to; ++day) {
        for (const ModelEvent* e : ModelDay(events, day)) {
            if (!e->banner || std::count(seen.begin(), seen.end(), e->id) > 0)
                continue;
            seen.push_back(e->id);
            // A one-off takes up its line until its last day, a repeat just the day it is listed
            // on, however long its period runs.
            const int end = e->repeat == Repeat::kNone ? e->last : day;
            // With viewSor 0 the condition never holds and every banner opens a line. Otherwise a
            // line is free again only after its end day: with a banner from the 3rd to the 5th in
            // line one, a banner of the 5th opens line two, while one of the 6th goes into line
            // one.
            auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return viewSor != 0 && l.end < day; });
            if (line == lines.end()) {
                lines.push_back({{}, end});
                // The push may move the vector's storage, which makes the old iterator invalid, so
                // it is taken anew.
                line = lines.end() - 1;
            }
            line->banners.push_back({e->id, day});
            line->end = end;
        }
    }
    BannerList list;
    list.paragraphs.push_back(1);
    for (const Line& line : lines)
        for (size_t i = 0; i < line.banners.size(); ++i) {
            list.order.push_back(line.banners[i]);
            // The value after a banner is 1 when its line ends there. Two lines holding A, B and C
            // give 1, 0, 1, 1, counting the 1 before the walk.
            list.paragraphs.push_back(i + 1 == line.banners.size() ? 1 : 0);
        }
    list.lines = viewSor == 0 ? static_cast<int>(list.order.size()) : static_cast<int>(lines.size());
    return list;
}

// Holds the random source and the model's copy of the stored events. What a seed produces depends
// on the order of all draws, so a draw added or moved changes the months and searches of that
// seed.
class ScheduleListsModel : public ScheduleTest {
protected:
    // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap around for 0.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    // Both ends can be drawn; low must not be above high.
    int Between(int low, int high) { return low + static_cast<int>(Pick(static_cast<size_t>(high - low + 1))); }

    void AddRandomEvents(int count)
    {
        for (int slot = 0; slot < count; ++slot) {
            ModelEvent e;
            e.slot = slot;
            // One event in four is daily, one in four weekly, and the rest are one-offs.
            const size_t kind = Pick(4);
            e.repeat = kind == 0 ? Repeat::kDaily : kind == 1 ? Repeat::kWeekly : Repeat::kNone;
            e.first = Between(1, 28);
            // A one-off begins by the 28th and adds at most 3 days, so it ends by the 31st. A
            // repeat may add 14 days, and 28 + 14 = 42 is cut to 31.
            e.last = e.repeat == Repeat::kNone ? std::min(kMonthDays, e.first + (Pick(3) == 0 ? Between(1, 3) : 0))
                                               : std::min(kMonthDays, e.first + Between(0, 14));
            // The weekday is taken from a day inside the period, so a weekly repeat occurs at
            // least once. The other kinds draw it too but do not use it in OccursOn.
            e.weekday = WeekdayOf(Between(e.first, e.last));
            e.detail = kDetails[Pick(std::size(kDetails))];
            e.memo = kMemos[Pick(std::size(kMemos))];
            e.menu = kMenus[Pick(std::size(kMenus))];
            for (uint32_t person : kPeople)
                if (Pick(2) == 0)
                    e.members.push_back(person);
            if (e.members.empty())
                e.members.push_back(kPeople[Pick(std::size(kPeople))]);
            e.owner = kPeople[Pick(std::size(kPeople))];
            e.isPrivate = Pick(4) == 0;
            e.banner = Pick(3) == 0;
            // Store reads the finished event, so it comes after all the draws; the id it returns
            // must be in the event before the model keeps its copy.
            e.id = Store(e);
            events.push_back(e);
        }
    }

    // Writes the event into the map through the same properties the searches read, and returns the
    // id under which the map lists it.
    uint32_t Store(const ModelEvent& e)
    {
        HCalendarEvent* event = NewEvent({}, {});
        HVector* users = InterfaceOf<HVector>(event->GetObject("Users"));
        for (uint32_t member : e.members)
            users->Add(IntArg(static_cast<int32_t>(member)));
        event->SetProperty("Detail", e.detail.c_str());
        event->SetProperty("Memo", e.memo.c_str());
        event->SetProperty("Event", e.menu.c_str());
        event->SetProperty("UID", static_cast<int32_t>(e.owner));
        if (e.isPrivate)
            event->SetProperty("Private", 1);
        if (e.banner)
            event->SetProperty("Banner", 1);
        // Slot 5 runs from 9:15 to 9:25. The latest quarter ends at minute 55, so an event never
        // runs into the next hour.
        const HTime start = Clock(8 + e.slot / 4, e.slot % 4 * 15);
        const HTime end = Clock(8 + e.slot / 4, e.slot % 4 * 15 + 10);
        // A one-off lasting several days is a single span from the start time on its first day to
        // the end time on its last.
        if (e.repeat == Repeat::kNone)
            return Add(event, SpanArgs(HDateTime{Day(2024, 5, e.first), start}, HDateTime{Day(2024, 5, e.last), end}));
        return Add(event, RuleArgs(Day(2024, 5, e.first), Day(2024, 5, e.last), start, end,
                                   e.repeat == Repeat::kDaily ? "day" : "week", e.weekday));
    }

    SearchSettings RandomSearch()
    {
        SearchSettings s;
        // Each field is in or out with equal chance, so now and then none is chosen, a search for
        // which the model expects no hits.
        for (const char* field : kFields)
            if (Pick(2) == 0)
                s.fields.push_back(field);
        for (size_t n = 1 + Pick(2); n > 0; --n)
            s.words.push_back(kWords[Pick(std::size(kWords))]);
        // A quarter of the searches separate their words by an ideographic space, a quarter by two
        // blanks and half by one.
        s.separator = Pick(4) == 0 ? "\u3000" : Pick(3) == 0 ? "  " : " ";
        s.viewer = Pick(4) == 0 ? 0 : kPeople[Pick(std::size(kPeople))];
        s.from = Between(1, kMonthDays);
        s.to = Pick(6) == 0 ? s.from : Between(s.from, kMonthDays);
        s.rows = static_cast<int32_t>(Pick(6));
        s.idCheck = Pick(3) == 0 ? 1 : 0;
        return s;
    }

    // The map set for the search and asked for the list.
    HObject* Search(const SearchSettings& s, int32_t position)
    {
        // The viewer is part of the search: which private events are listed depends on who is
        // logged in when the map is asked.
        LogIn(s.viewer);
        // The same map was last asked for banners in the trial before, so the switch has to be
        // turned back.
        map->SetProperty("GetBanners", IntArg(0));
        ReplaceSearchFields(*dynamic_cast<HSearchItems*>(map->GetObject("SearchItems")), s.fields);
        // The text starts with a separator as well, and the model knows no empty word, so a
        // leading or doubled blank must not count as one.
        map->SetProperty("SearchText", TextArg((s.separator + JoinWords(s.words, s.separator)).c_str()));
        map->SetProperty("SearchSetDate", DateArg(Day(2024, 5, s.from)));
        map->SetProperty("SearchEndDate", DateArg(Day(2024, 5, s.to)));
        map->SetProperty("Rows", IntArg(s.rows));
        map->SetProperty("Position", IntArg(position));
        map->SetProperty("IDCheck", IntArg(s.idCheck));
        // The date asked for stays the 1st; the searched range comes from the two date properties
        // above.
        return map->Lookup(DateArg(Day(2024, 5, 1)));
    }

    // Reads id and day of each shown item before moving on, so nothing here relies on an item
    // staying as it was after the next step.
    static std::vector<Entry> Walk(HObject* list)
    {
        std::vector<Entry> entries;
        for (HIterator* walk = InterfaceOf<HCollection>(list)->GetIterator(); walk->HasNext();) {
            HObject* shown = walk->GetNext();
            entries.push_back({shown->GetID(), shown->GetProperty("SetDate")->GetDate()->day});
        }
        return entries;
    }

    std::mt19937 random;
    std::vector<ModelEvent> events;
};

// For each seed a new month is stored and committed, then 80 trials each compare one search, page
// by page, and one banner listing.
TEST_F(ScheduleListsModel, RandomSearchesAndBannersAgreeWithTheModel)
{
    size_t pages = 0, entries = 0, banners = 0, packedLines = 0;
    for (const uint32_t seed : {20240501u, 7u, 31337u, 612u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seeding for each month lets a failing seed be run alone with the same draws.
        random.seed(seed);
        // The map and the model are emptied together; an event left in one of them would break
        // every comparison after it.
        map->RemoveAll();
        events.clear();
        AddRandomEvents(24);
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        for (int trial = 0; trial < 80; ++trial) {
            const SearchSettings s = RandomSearch();
            const std::string trace = "trial " + std::to_string(trial) + " viewer " + std::to_string(s.viewer) +
                                      " days " + std::to_string(s.from) + "-" + std::to_string(s.to) + " rows " +
                                      std::to_string(s.rows) + " idcheck " + std::to_string(s.idCheck) + " " +
                                      DescribeSearch(s.fields, s.words);
            // From the first page on while the fill says more follow.
            for (int32_t position = 0;; position += s.rows) {
                SearchSettings paged = s;
                paged.position = position;
                const SearchList expected = ModelSearch(events, paged);
                HObject* list = Search(s, position);
                ASSERT_NE(list, nullptr) << trace;
                // ItemCount includes the skipped entries: the second page of 3 rows reports 6 when
                // full.
                EXPECT_EQ(list->GetProperty("ItemCount")->GetInt(), static_cast<int32_t>(expected.listed.size()))
                    << trace << " position " << position;
                EXPECT_EQ(list->GetProperty("IsNext")->GetInt(), expected.isNext ? 1 : 0) << trace << " position " << position;
                // Position never passes the end of the list: the page before was full, so at least
                // that many entries are found again.
                const std::vector<Entry> page(expected.listed.begin() + position, expected.listed.end());
                ASSERT_EQ(Describe(Walk(list)), Describe(page)) << trace << " position " << position;
                ++pages;
                entries += page.size();
                if (!expected.isNext || s.rows == 0)
                    break;
            }
            // A start past what the fill listed is refused.
            const int32_t beyond = static_cast<int32_t>(ModelSearch(events, s).listed.size()) + 1 + static_cast<int32_t>(Pick(3));
            // Without paging the fill lists every hit, so beyond lies past the whole list. With 7
            // hits it is 8, 9 or 10; a start at exactly 7 is not tried.
            if (s.rows == 0) {
                EXPECT_THROW(InterfaceOf<HCollection>(Search(s, beyond))->GetIterator(), HInvalidArgumentException) << trace;
            }

            const int from = Between(1, kMonthDays), to = Between(from, kMonthDays + 1);
            const int32_t viewSor = static_cast<int32_t>(Pick(2));
            const BannerList expected = ModelBanners(events, from, to, viewSor);
            map->SetProperty("GetBanners", IntArg(1));
            map->SetProperty("BannerSetDate", DateArg(Day(2024, 5, from)));
            // The end may be day 32, which May does not have. Counting on from the 1st makes it 1
            // June, so the 31st can still be inside the range.
            map->SetProperty("BannerEndDate", DateArg(Later(Day(2024, 5, 1), to - 1)));
            map->SetProperty("BannersSort", IntArg(viewSor));
            HObject* list = map->Lookup(DateArg(Day(2024, 5, 1)));
            ASSERT_NE(list, nullptr);
            const std::string where = "banners " + std::to_string(from) + "-" + std::to_string(to) + " sort " +
                                      std::to_string(viewSor) + " trial " + std::to_string(trial);
            EXPECT_EQ(list->GetProperty("Count")->GetInt(), static_cast<int32_t>(expected.order.size())) << where;
            EXPECT_EQ(list->GetProperty("LineCount")->GetInt(), expected.lines) << where;
            std::vector<Entry> order;
            // The value is read once before the first step and then after each one, matching the
            // order in which ModelBanners fills its list.
            std::vector<int> paragraphs{list->GetProperty("IsParagraph")->GetInt()};
            for (HIterator* walk = InterfaceOf<HCollection>(list)->GetIterator(); walk->HasNext();) {
                HObject* shown = walk->GetNext();
                order.push_back({shown->GetID(), shown->GetProperty("SetDate")->GetDate()->day});
                paragraphs.push_back(list->GetProperty("IsParagraph")->GetInt());
            }
            ASSERT_EQ(Describe(order), Describe(expected.order)) << where;
            EXPECT_EQ(paragraphs, expected.paragraphs) << where;
            banners += order.size();
            // Counts the banners that share a line with an earlier one: 8 banners in 5 lines add
            // 3.
            if (viewSor != 0)
                packedLines += static_cast<size_t>(std::max(0, static_cast<int>(order.size()) - expected.lines));
        }
    }
    // The random months must reach the cases that matter.
    EXPECT_GT(pages, 400u);
    // There are 4 seeds of 80 trials, 320 first pages in all, so the page count above demands
    // follow-on pages too. These floors keep the test from passing on lists that are nearly all
    // empty.
    EXPECT_GT(entries, 500u);
    EXPECT_GT(banners, 600u);
    EXPECT_GT(packedLines, 100u);
}

} // namespace
