// The update-notice history in a real SQLite store: replacing the entry of
// the same source, trimming only entries old enough, the cut texts and the
// computed properties, the sorts, a model of the list, its removed list and
// its sorts under random additions with commits between them, and the rule
// that a user reaches only his own histories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "ArgumentsHost.h"
#include "MentionTestSupport.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "ThrownCode.h"
#include "objects/model/HArgs.h"
#include "objects/model/HVector.h"

namespace {

// Exercises the notice and mention history lists in a real store: adding, replacing, trimming,
// sorting, computed properties and access per user. AddHistory looks for an entry of the same
// source and moves it to the end. Otherwise it trims old entries into the removed pool and fills
// one from there, or makes a new object. HistoryModel repeats these rules in plain containers, and
// a random run compares both step by step. Sort and Reverse are state of the list that AddHistory
// can change, so tests read the order through StoredOrder or set both themselves. The last tests
// cover workflow entries.
constexpr int32_t kDay = 86400;

class NoticeHistoryTest : public MentionTest {
protected:
    // Done in the constructor, which gtest runs before SetUp, so the classes are known before the
    // fixture opens its data.
    NoticeHistoryTest() { RegisterNoticeHistoryClasses(); }

    static HNoticeHistoryList* Notices()
    {
        return dynamic_cast<HNoticeHistoryList*>(HHistoryLogic::GetHistoryList("Notice"));
    }
    // "Personal"/"Notice", made by fetching the list.
    static HTarget* NoticeOwner()
    {
        // Called for its side effect: without it "Notice" may not exist yet and the chain below
        // would fail.
        Notices();
        return InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Personal")->GetObject("Notice"));
    }
    // The pool hangs on the owner object beside the list, not on the list itself.
    static std::vector<uint32_t> Removed(HObject* owner) { return Ids(owner->GetObject("RemovedList")); }
    // Resets the direction and the sort before reading, and leaves them reset. The search in
    // AddHistory walks backwards and may leave "Reverse" set, which would turn the result round.
    static std::vector<uint32_t> StoredOrder(HNoticeHistoryList* list)
    {
        list->SetProperty("Reverse", 0);
        list->SetProperty("Sort", "");
        return Ids(list);
    }
    HNoticeHistory* Record(HNoticeHistoryList* list, int32_t kind, uint32_t oid, const char* subject,
                           int32_t stamp, uint32_t aid1 = 0, uint32_t aid2 = 0)
    {
        // Fields not assigned here keep their defaults, so an entry made this way has no event or
        // creation time.
        HNoticeHistoryList::Fields fields;
        fields.kind = kind;
        fields.oid = oid;
        fields.subject = subject;
        fields.timeStamp.SetTimeStamp(stamp);
        fields.aid1 = aid1;
        fields.aid2 = aid2;
        return list->AddHistory(fields);
    }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
};

TEST_F(NoticeHistoryTest, TheSameSourceKeepsOneEntryAtTheEnd)
{
    // The columns show what makes a source: the object id for events and mails, aid1 with aid2 for
    // messages (5/200/1 against 5/200/2), and the object id with aid1 for records (9/4 against
    // 9/5).
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t oid, aid1, aid2;
        uint32_t otherOid, otherAid1, otherAid2;  // a different source of the kind
    } cases[] = {
        {"schedule event", NOTICE_CALENDAR, 70, 0, 0, 71, 0, 0},
        {"received mail", NOTICE_MAIL, 30, 0, 0, 31, 0, 0},
        {"message", NOTICE_MESSAGE, 5, 200, 1, 5, 200, 2},
        {"database record", NOTICE_LIBRARY, 9, 4, 0, 9, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HNoticeHistoryList* list = Notices();
        // The cases share one list, so sizes are compared with what was there before: each case
        // adds two entries, which makes eight in the end.
        const std::vector<uint32_t> before = StoredOrder(list);
        HNoticeHistory* first = Record(list, c.kind, c.oid, "first", system.requestTime, c.aid1, c.aid2);
        // A property from the first use of the entry. It must be gone after the second, or old
        // link parameters would show under a new subject.
        first->SetProperty("Foo", "old");
        Record(list, c.kind, c.otherOid, "other", system.requestTime, c.otherAid1, c.otherAid2);
        HNoticeHistory* again = Record(list, c.kind, c.oid, "second", system.requestTime + 1, c.aid1, c.aid2);
        // The same object comes back, not an equal copy, so pointers and ids held from before now
        // show the new content.
        EXPECT_EQ(again, first);
        std::vector<uint32_t> order = StoredOrder(list);
        ASSERT_EQ(order.size(), before.size() + 2);
        // The other entry was added in between, so the reused one has really moved from its place
        // to the end.
        EXPECT_EQ(order.back(), first->GetID());
        EXPECT_EQ(Text(again, "HistorySubject"), "second");
        EXPECT_EQ(again->GetProperty("HistoryTimeStamp")->GetTimeStamp(), system.requestTime + 1);
        EXPECT_TRUE(again->GetProperty("Foo")->IsEmpty()) << "a moved entry starts empty";
    }
    Commit();
    EXPECT_EQ(StoredOrder(Notices()).size(), 8u);
}

TEST_F(NoticeHistoryTest, TheMentionHistoryKeepsEveryRead)
{
    HNoticeHistoryList* list = HHistoryLogic::GetMentionHistoryList();
    // The same kind and object id twice. In the notice list the second would replace the first,
    // here both stay.
    Record(list, NOTICE_CALENDAR, 70, "a", system.requestTime);
    Record(list, NOTICE_CALENDAR, 70, "b", system.requestTime);
    EXPECT_EQ(StoredOrder(list).size(), 2u);
}

TEST_F(NoticeHistoryTest, AFullListTrimsOnlyOldEntries)
{
    // The limit is a property of the owner, not of the list.
    NoticeOwner()->SetProperty("Limit", 3);
    struct Case {
        int32_t age;
        size_t count;
        bool reused;
    } cases[] = {{0, 4, false}, {2 * kDay, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        HNoticeHistoryList* list = Notices();
        // Clears what the round before left. StoredOrder returns a copy of the ids, so removing
        // during the loop is no problem.
        for (uint32_t id : StoredOrder(list))
            list->RemoveElement(id);
        std::vector<uint32_t> ids;
        for (uint32_t oid = 1; oid <= 3; ++oid)
            ids.push_back(Record(list, NOTICE_REPORT, oid, "r", system.requestTime - c.age)->GetID());
        // Taken after the list is filled and before the deciding addition, so that the comparison
        // covers that single step.
        const std::vector<uint32_t> pool = Removed(NoticeOwner());
        HNoticeHistory* added = Record(list, NOTICE_REPORT, 4, "new", system.requestTime);
        const std::vector<uint32_t> order = StoredOrder(list);
        EXPECT_EQ(order.size(), c.count);
        if (c.reused) {
            EXPECT_EQ(added->GetID(), ids[0]) << "the oldest is emptied and taken again";
            // Entries two days old may go: with the limit of 3 reached, ids[0] is emptied into the
            // pool and at once taken out again for the new content, so it stands last and the pool
            // looks unchanged.
            EXPECT_EQ(order, (std::vector<uint32_t>{ids[1], ids[2], ids[0]}));
            EXPECT_EQ(Removed(NoticeOwner()), pool);
            EXPECT_EQ(Text(added, "HistorySubject"), "new");
        } else {
            // Entries of age 0 are still within the keeping time, so none is given up and the list
            // grows to 4 above its limit of 3.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), added->GetID()), 0);
        }
    }
}

TEST_F(NoticeHistoryTest, AnEntryWithoutTimeStampIsAlwaysOldEnough)
{
    NoticeOwner()->SetProperty("Limit", 2);
    HNoticeHistoryList* list = Notices();
    // The time stamp is left empty on purpose. An entry without one counts as recorded at time 0,
    // so it is past any usual keeping time.
    HNoticeHistoryList::Fields fields;
    fields.kind = NOTICE_FILE;
    fields.oid = 1;
    const uint32_t stampless = list->AddHistory(fields)->GetID();
    Record(list, NOTICE_FILE, 2, "", system.requestTime);
    Record(list, NOTICE_FILE, 3, "", system.requestTime);
    const std::vector<uint32_t> order = StoredOrder(list);
    EXPECT_EQ(order.size(), 2u);
    // The third addition finds the limit of 2 reached, trims the entry without a stamp though it
    // was added in the same second as the others, and fills it again.
    EXPECT_EQ(order.back(), stampless);
}

TEST_F(NoticeHistoryTest, SaveDaysAcceptsOnlyPositiveValues)
{
    HNoticeHistoryList* list = Notices();
    // The values run on one list: 3 is taken, 0 and -2 leave it at 3, and 7 shows that it can
    // still be changed after a refused value.
    for (auto [value, expected] : {std::pair{3, 3}, {0, 3}, {-2, 3}, {7, 7}}) {
        list->SetProperty("SaveDays", HValue().SetInt(value));
        EXPECT_EQ(list->GetSaveDays(), expected);
    }
}

TEST_F(NoticeHistoryTest, LongTextsAreCutAtOneHundredCharacters)
{
    // The limit counts characters, not bytes: 101 characters of three UTF-8 bytes each are stored
    // as 100 characters, 300 bytes, plus three dots. A text of exactly 100 characters stays as it
    // is, without dots.
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {
        {std::string(150, 'a'), std::string(100, 'a') + "..."},
        {std::string(100, 'b'), std::string(100, 'b')},
        {[] { std::string s; for (int i = 0; i < 101; ++i) s += "日"; return s; }(),
         [] { std::string s; for (int i = 0; i < 100; ++i) s += "日"; return s + "..."; }()},
    };
    for (const Case& c : cases) {
        HNoticeHistoryList::Fields fields;
        fields.kind = NOTICE_AGENT;
        fields.subject = c.text.c_str();
        fields.data = c.text.c_str();
        HNoticeHistory* entry = Notices()->AddHistory(fields);
        EXPECT_EQ(Text(entry, "HistorySubject"), c.stored);
        EXPECT_EQ(Text(entry, "HistoryData"), c.stored);
    }
}

TEST_F(NoticeHistoryTest, CheckTimeStampHoldsForFiveDays)
{
    // Five days are 432000 seconds and the bound is inclusive, so 432001 already gives 0. A plain
    // integer gives 0 even with the current time in it, because the value's type has to be a time
    // stamp.
    struct Case {
        HValue stamp;
        int32_t expected;
    } cases[] = {
        {HValue().SetTimeStamp(system.requestTime - 432000), 1},
        {HValue().SetTimeStamp(system.requestTime - 432001), 0},
        {HValue().SetTimeStamp(system.requestTime), 1},
        {HValue().SetInt(system.requestTime), 0},
    };
    for (const Case& c : cases) {
        HNoticeHistoryList::Fields fields;
        fields.timeStamp = c.stamp;
        HNoticeHistory* entry = Notices()->AddHistory(fields);
        EXPECT_EQ(entry->GetProperty("HistoryCheckTimeStamp")->GetInt(), c.expected);
        // The property is computed on reading, so writing 1 must not change the answer, which is
        // checked again right after.
        entry->SetProperty("HistoryCheckTimeStamp", 1);
        EXPECT_EQ(entry->GetProperty("HistoryCheckTimeStamp")->GetInt(), c.expected);
    }
}

TEST_F(NoticeHistoryTest, OtherNamesAreParametersOfTheLink)
{
    HNoticeHistory* entry = Record(Notices(), NOTICE_REPORT, 7, "s", system.requestTime);
    // A name the entry does not know as its own goes to its "Parameters" child. These pairs become
    // the link's query text.
    entry->SetProperty("Foo", "bar");
    // An empty value leaves no trace in the link: the text below goes from Foo straight to RID, in
    // the order they were set.
    entry->SetProperty("Empty", "");
    entry->SetProperty("RID", 7);
    // The qualified call skips the override of HNoticeHistory and looks at the properties stored
    // on the entry itself.
    EXPECT_TRUE(entry->HTarget::GetProperty("Foo")->IsEmpty()) << "not stored on the entry";
    EXPECT_EQ(Text(entry->GetObject("Parameters"), "Foo"), "bar");
    // Set as "Foo" and read as "foo": parameter names are found regardless of case.
    EXPECT_EQ(Text(entry, "foo"), "bar");
    EXPECT_EQ(Text(entry, "URLParameter"), "Foo=bar&RID=7");
    EXPECT_EQ(entry->GetProperty("IsReport")->GetInt(), 1);
    EXPECT_EQ(entry->GetProperty("IsMail")->GetInt(), 0);
    Commit();
    // The list is fetched again after the commit, so this looks at what was stored, including the
    // order of the parameters.
    auto* reloaded = dynamic_cast<HNoticeHistory*>(Notices()->GetTail());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(Text(reloaded, "URLParameter"), "Foo=bar&RID=7");

    HArgs args;
    args.Add(HValue().SetString("HistoryOID"));
    // This call answers from the entry's own properties, so "HistoryOID" gives the 7 it was
    // recorded with, while the parameter "Foo" gives an empty value.
    EXPECT_EQ(reloaded->Call("OwnWorkFlowParameter", args)->GetInt(), 7);
    HArgs parameter;
    parameter.Add(HValue().SetString("Foo"));
    EXPECT_TRUE(reloaded->Call("OwnWorkFlowParameter", parameter)->IsEmpty()) << "parameters are not its own";
}

TEST_F(NoticeHistoryTest, AMailsParametersCannotAddPairsToTheLink)
{
    HNoticeHistory* entry = Record(Notices(), NOTICE_MAIL, 3, "s", system.requestTime);
    entry->SetProperty("Subject", "a&page=SystemAdmin b");
    entry->SetProperty("MID", 3);
    // Separators inside a value are encoded: & becomes %26, = becomes %3D and a space becomes +.
    // Subject therefore stays one pair, followed by MID.
    EXPECT_EQ(Text(entry, "URLParameter"), "Subject=a%26page%3DSystemAdmin+b&MID=3");
}

TEST_F(NoticeHistoryTest, EventTimeSortUsesCreationTimeForMemosAndWorkflows)
{
    HNoticeHistoryList* list = Notices();
    // Both times are passed separately, so a case can make them disagree and show which one the
    // sort used.
    auto add = [&](int32_t kind, uint32_t oid, HValue event, HValue created) {
        HNoticeHistoryList::Fields fields;
        fields.kind = kind;
        fields.oid = oid;
        fields.eventTime = event;
        fields.creationTime = created;
        fields.timeStamp.SetTimeStamp(system.requestTime);
        return list->AddHistory(fields)->GetID();
    };
    const HValue none;
    const uint32_t noTime = add(NOTICE_REPORT, 1, none, HValue().SetTimeStamp(10));
    // Sorted by its creation time 300. By its event time 900 it would come after the workflow.
    const uint32_t memo = add(NOTICE_MEMO, 2, HValue().SetTimeStamp(900), HValue().SetTimeStamp(300));
    const uint32_t report = add(NOTICE_REPORT, 3, HValue().SetTimeStamp(200), HValue().SetTimeStamp(999));
    // The other way round: its creation time 400 puts it behind the memo, while its event time 100
    // would put it first.
    const uint32_t workflow = add(NOTICE_WORKFLOW, 4, HValue().SetTimeStamp(100), HValue().SetTimeStamp(400));
    const uint32_t sameAsReport = add(NOTICE_CALENDAR, 5, HValue().SetTimeStamp(200), none);
    list->SetProperty("Reverse", 0);  // the identity search of each addition walked backwards
    // The sort keys are 200, 200, 300 and 400. The entry without an event time comes last, and its
    // creation time 10 does not help because a report does not use it. The lower-case name shows
    // that sort names ignore case.
    list->SetProperty("Sort", "historyeventtime");
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{report, sameAsReport, memo, workflow, noTime}));
    // Reversing mirrors the whole result, ties included: the two entries at 200 change places and
    // the one without a time comes first.
    list->SetProperty("Reverse", 1);
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{noTime, workflow, memo, sameAsReport, report}));
}

TEST_F(NoticeHistoryTest, TextSortsFoldCaseAndKeepTiesInStoredOrder)
{
    HNoticeHistoryList* list = Notices();
    std::vector<uint32_t> ids;
    // The growing object id makes every entry a source of its own. With equal ids the later ones
    // would replace the earlier.
    for (const char* subject : {"beta", "", "Alpha", "alpha", "alp", "ALPHA"})
        ids.push_back(Record(list, NOTICE_REPORT, static_cast<uint32_t>(ids.size() + 1), subject, 0)->GetID());
    list->SetProperty("Reverse", 0);
    list->SetProperty("Sort", "HistorySubject");
    // "alp" is a prefix and comes before the three spellings of alpha, which tie and keep their
    // stored order 2, 3, 5. Then comes beta, and the empty subject goes last.
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{ids[4], ids[2], ids[3], ids[5], ids[0], ids[1]}));
    std::vector<int32_t> indexes;
    for (uint32_t id : ids)
        indexes.push_back(list->GetByID(id)->GetProperty("HistoryIndex")->GetInt());
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

// The model of one notice history: ids in stored order, the removed pool,
// and what each entry was filled with.
struct ModelEntry {
    int32_t kind = 0;
    uint32_t oid = 0, aid1 = 0, aid2 = 0;
    std::string subject;
    // Keeps a missing stamp apart from a stamp of 0. For trimming both count as 0, but a sort puts
    // missing stamps behind all others.
    bool stamped = false;
    int32_t stamp = 0;
};

struct HistoryModel {
    // The front is the oldest entry and the first to be trimmed. Additions go to the back.
    std::vector<uint32_t> order;
    // Used as a stack: a trimmed id is pushed at the back, and the next addition takes from the
    // back.
    std::vector<uint32_t> removed;
    std::map<uint32_t, ModelEntry> entries;
    // Filled by the test, not by Add. It also keeps trimmed ids, so an id handed out as new can be
    // checked against all earlier ones.
    std::set<uint32_t> everSeen;
    int trims = 0;

    // Covers the three kinds of the random run. Messages compare aid1 and aid2 and ignore the
    // object id, and the others compare the object id. A zero aid1 or object id matches nothing,
    // so two mails with id 0 are two entries.
    static bool Same(const ModelEntry& e, const ModelEntry& n)
    {
        if (e.kind != n.kind)
            return false;
        if (n.kind == NOTICE_MESSAGE)
            return n.aid1 != 0 && e.aid1 == n.aid1 && e.aid2 == n.aid2;
        return n.oid != 0 && e.oid == n.oid;
    }
    // The id that the next addition must fill, 0 for a new object.
    uint32_t Add(const ModelEntry& added, int32_t limit, int32_t saveDays, int32_t now)
    {
        // Searches from the newest entry back, as the list does. That matters if several entries
        // could match, because the latest one wins.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (Same(entries[*it], added)) {
                // Copied before the erase, which invalidates the iterator.
                const uint32_t id = *it;
                // The base of a reverse iterator points one past its element, so it is advanced by
                // one first to erase the element it refers to.
                order.erase(std::next(it).base());
                order.push_back(id);
                entries[id] = added;
                return id;
            }
        if (static_cast<int32_t>(order.size()) >= limit)
            while (static_cast<int32_t>(order.size()) >= limit) {
                // A reference into the map, valid until the erase of this same entry further down,
                // so the age has to be worked out before that.
                const ModelEntry& oldest = entries[order.front()];
                const int32_t recorded = oldest.stamped ? oldest.stamp : 0;
                // Stops at the first entry that is too young, even if the list stays over its
                // limit. With one day to keep, an age of 86399 seconds stays and 86400 goes. The
                // 64-bit product holds for large day counts, where 32 bits would overflow from
                // 24856 days on.
                if (int64_t{now} - recorded < int64_t{saveDays} * kDay)
                    break;
                ++trims;
                // The id is read from the front of the order three times, so removing it from
                // there has to be the last step.
                removed.push_back(order.front());
                entries.erase(order.front());
                order.erase(order.begin());
            }
        // No id can be foretold for a new object. The model is left without the entry here, and
        // the caller adds it once the real id is known.
        if (removed.empty())
            return 0;
        const uint32_t id = removed.back();
        removed.pop_back();
        order.push_back(id);
        entries[id] = added;
        return id;
    }
    // The stored order sorted by the rules of the kind, ties by position.
    std::vector<uint32_t> Sorted(bool bySubject)
    {
        std::vector<uint32_t> ids = order;
        // The stable sort keeps equal entries in their stored order, which is the rule for ties in
        // the real list too.
        std::stable_sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
            const ModelEntry& x = entries[a];
            const ModelEntry& y = entries[b];
            if (bySubject) {
                // True only when the first has a text and the second has none. Two empty subjects
                // are equal, which the sort needs for a consistent order.
                if (x.subject.empty() || y.subject.empty())
                    return !x.subject.empty() && y.subject.empty();
                // Compares the common length without regard to case and then lets the shorter one
                // go first: "ab" precedes "abc", while "abc" and "ABC" tie.
                const size_t common = std::min(x.subject.size(), y.subject.size());
                const int c = strncasecmp(x.subject.c_str(), y.subject.c_str(), common);
                return c != 0 ? c < 0 : x.subject.size() < y.subject.size();
            }
            // An entry without a stamp goes behind those with one, and two without are equal.
            if (!x.stamped || !y.stamped)
                return x.stamped && !y.stamped;
            return x.stamp < y.stamp;
        });
        return ids;
    }
};

TEST_F(NoticeHistoryTest, RandomAdditionsFollowTheModel)
{
    std::mt19937 random(20261220);
    // Kept small: the ids drawn below give twelve sources that can match, so a list of six fills
    // up and trims often.
    constexpr int32_t kLimit = 6;
    NoticeOwner()->SetProperty("Limit", kLimit);
    HistoryModel model;
    const char* subjects[] = {"", "abc", "ABC", "abd", "ab", "日本", "Zeta"};
    const int32_t kinds[] = {NOTICE_CALENDAR, NOTICE_MESSAGE, NOTICE_MAIL};
    // Not set on the list at first, so the run also relies on one day being the list's own
    // default.
    int32_t saveDays = 1;
    HNoticeHistoryList* list = Notices();
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        // Moves the clock by less than half a day per step, so entries grow old enough to trim
        // within a few steps.
        system.requestTime += static_cast<int32_t>(random() % (kDay / 2));
        if (random() % 10 == 0) {
            saveDays = 1 + static_cast<int32_t>(random() % 3);
            list->SetProperty("SaveDays", HValue().SetInt(saveDays));
        }
        ModelEntry added;
        added.kind = kinds[random() % 3];
        // Zero is among the values here and for aid1, so the rule that a zero id matches nothing
        // is used as well.
        added.oid = static_cast<uint32_t>(random() % 5);
        added.aid1 = static_cast<uint32_t>(random() % 3);
        added.aid2 = static_cast<uint32_t>(random() % 2);
        added.subject = subjects[random() % std::size(subjects)];
        added.stamped = random() % 8 != 0;
        // Up to three days back, so an entry may be old enough to trim as soon as it is added.
        // Stamps therefore do not follow the stored order, and sorting by them has something to
        // do.
        added.stamp = system.requestTime - static_cast<int32_t>(random() % (3 * kDay));

        HNoticeHistoryList::Fields fields;
        fields.kind = added.kind;
        fields.oid = added.oid;
        fields.aid1 = added.aid1;
        fields.aid2 = added.aid2;
        fields.subject = added.subject.c_str();
        if (added.stamped)
            fields.timeStamp.SetTimeStamp(added.stamp);
        // The model is given the same limit, keeping time and clock as the list has at this step,
        // and says beforehand which id must be filled.
        const uint32_t expected = model.Add(added, kLimit, saveDays, system.requestTime);
        const uint32_t id = list->AddHistory(fields)->GetID();
        if (expected != 0) {
            ASSERT_EQ(id, expected);
        } else {
            // The model expected no reusable entry, so the id must differ from all seen so far,
            // trimmed ones included.
            ASSERT_EQ(model.everSeen.count(id), 0u) << "a new entry gets a new id";
            model.order.push_back(id);
            model.entries[id] = added;
        }
        model.everSeen.insert(id);

        // StoredOrder also undoes the direction that the search in AddHistory may have left
        // behind.
        ASSERT_EQ(StoredOrder(list), model.order);
        ASSERT_EQ(Removed(NoticeOwner()), model.removed);
        auto* pool = InterfaceOf<HCollection>(NoticeOwner()->GetObject("RemovedList"));
        for (uint32_t removedID : model.removed)
            ASSERT_EQ(InterfaceOf<HTarget>(pool->GetByID(removedID))->GetProperties().GetCount(), 0)
                << "a removed entry is emptied";
        // Thirty times in the run the data is written and the list fetched anew, so the steps that
        // follow work on stored entries.
        if (step % 50 == 49) {
            Commit();
            list = Notices();
            // The keeping time is set again on the fetched list so that it agrees with the model
            // whatever the list carries over.
            list->SetProperty("SaveDays", HValue().SetInt(saveDays));
            const bool bySubject = random() % 2 == 0;
            list->SetProperty("Sort", bySubject ? "HistorySubject" : "HistoryTimeStamp");
            ASSERT_EQ(Ids(list), model.Sorted(bySubject));
            // Back to the stored order before the next additions.
            list->SetProperty("Sort", "");
        }
    }
    // Guards the test itself: with other numbers above, the run could pass without ever trimming
    // much.
    EXPECT_GT(model.trims, 100) << "the run must reach the trimming";
}

TEST_F(NoticeHistoryTest, AUserReachesOnlyHisOwnHistory)
{
    HNoticeHistoryList* list = Notices();
    const uint32_t entry = Record(list, NOTICE_REPORT, 1, "mine", system.requestTime)->GetID();
    Commit();
    const std::vector<uint32_t> stored = StoredOrder(Notices());

    // No user is acting. Fetching either list and removing entries must all throw the same code,
    // before they look at the ids.
    ActAs(0);
    const uint32_t ids[] = {entry};
    for (auto action : std::initializer_list<std::function<void()>>{
             [] { HHistoryLogic::GetHistoryList("Notice"); },
             [] { HHistoryLogic::GetMentionHistoryList(); },
             [&] { HHistoryLogic::RemoveHistories(ids, 1); },
         })
        EXPECT_EQ(ThrownCode<HServerException>(action), 10102);

    ActAs(second);
    // The id exists, but in the owner's history. The call gives 0 and, as the check under the
    // owner shows, changes nothing there.
    EXPECT_EQ(HHistoryLogic::RemoveHistories(ids, 1), 0) << "not an entry of his history";
    EXPECT_TRUE(StoredOrder(Notices()).empty());
    Commit();

    ActAs(owner);
    EXPECT_EQ(StoredOrder(Notices()), stored);
    EXPECT_EQ(Text(Notices()->GetByID(entry), "HistorySubject"), "mine");
    // The first id is removed and the second is no longer found, which makes the result 0. A 0
    // therefore does not mean that nothing was removed.
    const uint32_t twice[] = {entry, entry};
    EXPECT_EQ(HHistoryLogic::RemoveHistories(twice, 2), 0) << "the second is gone already";
    EXPECT_TRUE(StoredOrder(Notices()).empty());
    // Listed once although it was asked for twice. Removed entries wait in the pool to be filled
    // again.
    EXPECT_EQ(Removed(NoticeOwner()), std::vector<uint32_t>{entry});
}

TEST_F(NoticeHistoryTest, OtherListNamesArePlainLists)
{
    // A name that is not known makes an ordinary "List" without the rules for replacing and
    // trimming, while "nOtIcE" still finds the notice list because case is ignored.
    HObject* list = HHistoryLogic::GetHistoryList("Custom");
    EXPECT_STREQ(InterfaceOf<HPersist>(list)->ClassName(), "List");
    EXPECT_FALSE(HHistoryLogic::IsNoticeHistoryList(list));
    EXPECT_TRUE(HHistoryLogic::IsNoticeHistoryList(HHistoryLogic::GetHistoryList("nOtIcE")));
}

TEST_F(NoticeHistoryTest, MentionEntriesOfThisSecondAreFound)
{
    HNoticeHistoryList* list = HHistoryLogic::GetMentionHistoryList();
    // One second older than the message entry. The lookups compare the exact second, so it is
    // missed at the request time and found at its own.
    Record(list, NOTICE_FORUM, 8, "", system.requestTime - 1)->SetProperty("BID", 8);
    HNoticeHistory* message = Record(list, NOTICE_MESSAGE, 50, "", system.requestTime, 20, 3);
    // The message lookup takes these two ids, 3 and 20, and a different second id such as 21 finds
    // nothing.
    message->SetProperty("mDBID", 3);
    message->SetProperty("mDID", 20);
    EXPECT_TRUE(HHistoryLogic::HasMentionHistoryForMessage(3, 20, system.requestTime));
    EXPECT_FALSE(HHistoryLogic::HasMentionHistoryForMessage(3, 21, system.requestTime));
    EXPECT_FALSE(HHistoryLogic::HasMentionHistoryForBulletin(8, system.requestTime));
    EXPECT_TRUE(HHistoryLogic::HasMentionHistoryForBulletin(8, system.requestTime - 1));
}

TEST_F(NoticeHistoryTest, AHandledRequestIsRecordedOncePerRequestId)
{
    RegisterWorkFlowClasses();
    // The workflow store must be in the root before GetCollection is used below.
    AddRootChild(store, "WorkFlow");
    auto* work = dynamic_cast<HTarget*>(store.CreateObject(HWorkFlowWork::kClassName));
    ASSERT_EQ(InterfaceOf<HCollection>(GetCollection())->Add(work), 1);
    work->SetProperty("Name", "物品購入");
    work->SetProperty("Subject", "ノート");
    work->SetProperty("TimeStamp", HValue().SetTimeStamp(1600000000));
    // Makes the second user the applicant, which later lets him record the request without being a
    // manager.
    work->SetProperty("UID", second);
    work->SetProperty("User", "second");

    // The open manager mode names nobody: the owner, no party to the
    // request, records it once named as a manager.
    EXPECT_EQ(HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue().SetTimeStamp(5)), nullptr);
    // Adding the owner here is the one thing that changes between the null above and the entry
    // below.
    auto* managers = InterfaceOf<HVector>(
        GetChildObject(store.GetRoot()->GetObject("WorkFlow"), "Managers", IFACE_VECTOR, "Items"));
    managers->Add(HValue().SetInt(static_cast<int32_t>(owner)));
    // A request id that does not exist gives null even to a manager.
    EXPECT_EQ(HHistoryLogic::AddWorkFlowHistory(work->GetID() + 1000, HValue().SetTimeStamp(5)), nullptr);
    HNoticeHistory* entry = HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue().SetTimeStamp(1650000000));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_WORKFLOW);
    EXPECT_EQ(entry->GetProperty("HistoryOID")->GetDWord(), work->GetID());
    EXPECT_EQ(Text(entry, "HistorySubject"), "物品購入");
    EXPECT_EQ(Text(entry, "HistoryData"), "ノート");
    // Three times that are easily confused: the event time is the one passed in, the creation time
    // is the request's own stamp, and the entry's stamp is the current request time.
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), 1650000000);
    EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), 1600000000);
    EXPECT_EQ(entry->GetProperty("HistoryTimeStamp")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), second);
    EXPECT_EQ(Text(entry, "HistoryCreator"), "second");
    EXPECT_EQ(entry->GetProperty("HistoryMID")->GetDWord(), owner);
    EXPECT_EQ(Text(entry, "HistoryModifier"), "owner");
    // The same request with a later time gives the same object back, and the list still holds a
    // single entry.
    EXPECT_EQ(HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue().SetTimeStamp(1660000000)), entry);
    EXPECT_EQ(StoredOrder(Notices()), std::vector<uint32_t>{entry->GetID()});

    // With managers named, the owner is neither one nor a party to the
    // request: it is not his to record.
    store.GetRoot()->GetObject("WorkFlow")->SetProperty("Authorize", 1);
    // Leaves the owner without a role, so he is refused although an entry he made before is still
    // in his list.
    managers->RemoveAll();
    EXPECT_EQ(HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue().SetTimeStamp(1670000000)), nullptr);
    ActAs(second);
    EXPECT_NE(HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue().SetTimeStamp(1670000000)), nullptr)
        << "the applicant may";

    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { HHistoryLogic::AddWorkFlowHistory(work->GetID(), HValue()); }),
              10102);
}

// Reading a workflow notification adds to the mention history. The result is taken from the
// request's parameters, while the decision is taken from the stored request.
TEST_F(NoticeHistoryTest, AReadWorkflowNotificationTellsHowTheRequestWasHandled)
{
    RegisterWorkFlowClasses();
    AddRootChild(store, "WorkFlow");
    auto* work = dynamic_cast<HTarget*>(store.CreateObject(HWorkFlowWork::kClassName));
    ASSERT_EQ(InterfaceOf<HCollection>(GetCollection())->Add(work), 1);
    work->SetProperty("Decision", 1);
    // Stands for the notification being read. It carries its own copy of subject, user and time
    // and points to the request through "WID".
    HTarget* read = AddRootChild(store, "Read");
    read->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(work->GetID())));
    read->SetProperty("Subject", "物品購入");
    read->SetProperty("UID", second);
    read->SetProperty("User", "second");
    read->SetProperty("TimeStamp", HValue().SetTimeStamp(1600000000));
    // Supplies the request parameters for the whole test, so it has to live as long as the calls
    // that read them, and each round must clear what the last one set.
    ArgumentsHost host;
    struct Case {
        const char* parameter;  // null: none
        const char* result;
        bool decision;
    } cases[] = {{nullptr, "Approve", true}, {"sentback", "SentBack", false}, {"Reject", "Reject", false}};
    // Without a parameter the result is "Approve" and the decision is copied. "sentback" gives
    // "SentBack", so the name is matched without case and written in its fixed form, and then no
    // decision is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        host.parameters.DeleteAll();
        if (c.parameter)
            host.parameters.Add(c.parameter)->GetValue().SetInt(1);
        HNoticeHistory* entry = HHistoryLogic::AddReadHistory('w', read);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Text(entry, "Result"), c.result);
        EXPECT_EQ(entry->GetProperty("Decision")->IsEmpty(), !c.decision);
        EXPECT_EQ(Text(entry, "HistorySubject"), "物品購入");
        EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), 1600000000);
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), system.requestTime);
        EXPECT_EQ(entry->GetProperty("HistoryUID")->GetDWord(), second);
        EXPECT_EQ(Text(entry, "HistoryModifier"), "owner");
    }
    host.parameters.DeleteAll();
    read->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(work->GetID() + 1000)));
    // Counted before the call, to show that a missing request leaves no half-made entry behind as
    // well as returning null.
    const size_t recorded = StoredOrder(HHistoryLogic::GetMentionHistoryList()).size();
    EXPECT_EQ(HHistoryLogic::AddReadHistory('w', read), nullptr) << "a request that is gone tells nothing";
    EXPECT_EQ(StoredOrder(HHistoryLogic::GetMentionHistoryList()).size(), recorded);

    // Without the workflow store the entry alone tells what was read.
    InterfaceOf<HTarget>(store.GetRoot())->RemoveObject("WorkFlow");
    // Makes sure that the store is really out of reach, since otherwise the next call would repeat
    // the case of the missing request.
    ASSERT_EQ(GetGeneralSystem()->GetObject("WorkFlow"), nullptr);
    // Declared outside the lambda because ThrownCode returns only the code. It is set when the
    // call comes back normally, so together with the check below it shows that -1 stands for no
    // exception.
    HNoticeHistory* unopened = nullptr;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { unopened = HHistoryLogic::AddReadHistory('w', read); }), -1);
    ASSERT_NE(unopened, nullptr);
    EXPECT_EQ(Text(unopened, "Result"), "Approve");
    // The decision is kept on the request, which cannot be reached here, so it is left out. The
    // subject comes from the notification and is still there.
    EXPECT_TRUE(unopened->GetProperty("Decision")->IsEmpty());
    EXPECT_EQ(Text(unopened, "HistorySubject"), "物品購入");
    // Exactly one entry more than before: a missing store still records the reading, whereas a
    // missing request in an existing store does not.
    EXPECT_EQ(StoredOrder(HHistoryLogic::GetMentionHistoryList()).size(), recorded + 1);
}

} // namespace
