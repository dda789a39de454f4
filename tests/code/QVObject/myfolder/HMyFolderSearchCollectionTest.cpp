// The personal-folder search: random folders of messages (with follow-ups)
// and memos searched by random words over random fields with every switch
// (messages, memos, unread, follow-ups as hits of their own or not, no
// follow-ups, no bodies, what's-new order, reverse), paged through by
// Head/HFID, against a brute-force model of the walk; a message the user
// has left, searched as it was when he left; the hit wrapper.
#include "QVObject/myfolder/HMyFolderSearchCollection.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include "../common/ElementPagingModel.h"
#include "MyFolderFixture.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "ValueMakers.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

// A small stock, so that random texts and random searches meet often. It mixes upper and lower
// case, non-ASCII text and digits to exercise the folded comparison.
const char* const kWords[] = {"alpha", "Beta", "会議", "00"};

// Messages stored beside the folders, found by their EID.
class StoredMessages : public FakeMyFolderServices {
public:
    // Looks at the second number only. An eid that was not stored, or was erased again, gives
    // null.
    HObject* FindMessage(uint32_t, uint32_t eid) override
    {
        auto found = stored.find(eid);
        return found == stored.end() ? nullptr : found->second;
    }
    // Filled by StoreMessage. Erasing an entry hides the message from this lookup but leaves the
    // object in the store.
    std::map<uint32_t, HTarget*> stored;
};

// The id stays 0 until StoreMessage has created the object and written its id back.
struct ModelFollow {
    uint32_t id;
    std::string data;
};

// What the model knows of one folder element. For a memo, read, sent, creator, receivers and
// follows keep their defaults, and ElementHit does not rely on them.
struct ModelElement {
    uint32_t id = 0;
    int32_t time = 0;
    bool message = true, read = false, sent = false;
    std::string subject, data, creator;
    std::vector<std::string> receivers;
    std::vector<ModelFollow> follows;
};

// One search: the fields, the words and a value for each switch. With rows at 0 the paging loop
// stops after a single page.
struct Settings {
    std::vector<std::string> fields, words;
    bool ms = true, mm = true, unread = false, iflw = true, noFollow = false, noContents = false, wn = true,
         reverse = false;
    int32_t rows = 0;
};


bool Listed(const Settings& s, const char* field)
{
    return std::find(s.fields.begin(), s.fields.end(), field) != s.fields.end();
}

class MyFolderSearch : public MyFolderTest {
protected:
    // Members are complete before the constructor body runs, so the address handed over here is
    // that of a finished object.
    MyFolderSearch() { SetMyFolderServices(&messages); }

    // Even choice from 0 to n - 1, so Pick(4) == 0 holds about one time in four. n must be at
    // least 1, since 0 - 1 wraps around. Each call advances the shared generator, so one more or
    // one less call changes all random data that follows.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    // Zero to three words, each with a space behind it. An empty text is a normal result.
    std::string RandomText()
    {
        std::string text;
        for (size_t n = Pick(4); n > 0; --n)
            text += std::string(kWords[Pick(std::size(kWords))]) + " ";
        return text;
    }
    HTarget* NewObject(const char* className = "Object")
    {
        return dynamic_cast<HTarget*>(store.CreateObject(className));
    }
    // A stored message of eid with its body, receivers and follow-ups.
    HTarget* StoreMessage(uint32_t eid, ModelElement& model)
    {
        HTarget* message = NewObject();
        // The test must have set messageList by now. The message joins the list first and is
        // filled afterwards.
        EXPECT_EQ(messageList->AddTail(message), 1);
        message->SetProperty("Data", model.data.c_str());
        HPersist* uids = store.CreateObject("Items");
        HTarget* names = NewObject("Record");
        for (size_t i = 0; i < model.receivers.size(); ++i) {
            // Receivers are numbered from 100 on, and the number is also the key of the name: two
            // receivers give UIDs 100 and 101, with their names in the record under 100 and 101.
            InterfaceOf<HVector>(uids)->Add(IntegerValue(static_cast<int32_t>(100 + i)));
            InterfaceOf<HRecord>(names)->SetValue(static_cast<uint32_t>(100 + i), TextValue(model.receivers[i].c_str()));
        }
        EXPECT_EQ(message->SetObject("UIDs", uids), 1);
        EXPECT_EQ(message->SetObject("Names", names), 1);
        auto* follows = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        EXPECT_EQ(message->SetObject("Follows", follows), 1);
        // Follow-ups are appended in the model's order. The reference matters: the new id goes
        // back into the caller's model, where ModelWalk needs it for its labels.
        for (ModelFollow& follow : model.follows) {
            HTarget* stored = NewObject();
            EXPECT_EQ(follows->AddTail(stored), 1);
            stored->SetProperty("Data", follow.data.c_str());
            follow.id = stored->GetID();
        }
        messages.stored[eid] = message;
        return message;
    }
    // Adds up to at random elements to the folder and notes each in the model. With 8 that is 0 to
    // 8, so a folder may stay empty.
    void Fill(HFolder* folder, size_t at)
    {
        // Makes the model's entry even when no element follows, which ModelWalk relies on when it
        // reads the folder with at().
        auto& elements = model[folder->GetID()];
        for (size_t n = Pick(at + 1); n > 0; --n) {
            ModelElement e;
            // The counter runs on across all folders, so times are three seconds apart and no two
            // are equal: 1700000000, 1700000003 and so on. Sorting by time therefore has one
            // possible outcome.
            e.time = 1700000000 + static_cast<int32_t>(stamps++) * 3;
            e.message = Pick(3) != 0;
            e.subject = RandomText();
            e.data = RandomText();
            HTarget* element = nullptr;
            if (e.message) {
                // The counter was already raised above, so the first element would get 501. As it
                // does not repeat, neither does an eid.
                const uint32_t eid = static_cast<uint32_t>(500 + stamps);
                e.read = Pick(2);
                e.sent = Pick(4) == 0;
                e.creator = RandomText();
                for (size_t r = Pick(3); r > 0; --r)
                    e.receivers.push_back(RandomText());
                for (size_t f = Pick(4); f > 0; --f)
                    e.follows.push_back({0, RandomText()});
                // Has to run before the element is copied into the model at the end of the loop,
                // or the copy would keep follow-up ids of 0.
                StoreMessage(eid, e);
                element = AddMessage(folder, eid, other, e.time, e.read);
                element->SetProperty("Sent", e.sent ? 1 : 0);
                element->SetProperty("Creator", e.creator.c_str());
            } else {
                element = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", e.time, e.time);
                element->SetProperty("Data", e.data.c_str());
                PutElementIntoFolder(element, folder, true);
            }
            element->SetProperty("Subject", e.subject.c_str());
            // The element's id exists only now, so the model entry is completed and copied last.
            e.id = element->GetID();
            elements.push_back(e);
        }
    }

    // Each word must turn up in at least one of the fields, but not all in the same one. With the
    // fields SB and FR, "alpha" in the subject and "00" in the creator together make a hit.
    bool ElementHit(const ModelElement& e, const Settings& s) const
    {
        // Memos take part only while the unread switch is off, messages whenever MS is on.
        if (e.message ? !s.ms : !(s.mm && !s.unread))
            return false;
        // A sent message does not count as unread, whatever its read mark says.
        if (e.message && s.unread && (e.sent || e.read))
            return false;
        for (const std::string& word : s.words) {
            bool found = false;
            for (const std::string& field : s.fields) {
                if (field == "SB")
                    found = found || ContainsFolded(e.subject, word);
                else if (field == "DT" && !s.noContents)
                    found = found || ContainsFolded(e.data, word);
                else if (field == "FR")
                    found = found || ContainsFolded(e.message ? e.creator : "owner", word);
                else if (field == "TO" && e.message)
                    for (const std::string& name : e.receivers)
                        found = found || ContainsFolded(name, word);
            }
            if (!found)
                return false;
        }
        // With no words the loop above does not run at all, so an empty search has to be turned
        // down here or it would hit everything.
        return !s.words.empty() && !s.fields.empty();
    }
    // All words must be in the text of this one follow-up; the message's body does not help.
    // NoContents is not asked, so it takes the body out of a search but leaves the follow-ups in.
    // The unread rule is left to ModelWalk.
    static bool FollowHit(const ModelFollow& f, const Settings& s)
    {
        if (!s.ms || !Listed(s, "DT") || s.noFollow || s.words.empty())
            return false;
        for (const std::string& word : s.words)
            if (!ContainsFolded(f.data, word))
                return false;
        return true;
    }

    // Lists each position the search passes, not only the hits: a step with an empty label is a
    // miss that still uses up its position. Positions start again at 0 in each folder. A message
    // with two follow-ups at the top of a folder takes 0, 1 and 2, and the next element takes 3.
    std::vector<ElementStep> ModelWalk(const Settings& s) const
    {
        std::vector<ElementStep> steps;
        for (HFolder* folder : order) {
            // A copy, because it is sorted for this search while the model keeps its order for the
            // next one.
            std::vector<ModelElement> elements = model.at(folder->GetID());
            std::stable_sort(elements.begin(), elements.end(), [&](const ModelElement& a, const ModelElement& b) {
                return s.reverse ? a.time < b.time : a.time > b.time;
            });
            int32_t position = 0;
            // Taken by value, as its follow-ups may be turned round below.
            for (ModelElement e : elements) {
                // Follow-ups run against the collection's order.
                if (!s.reverse)
                    std::reverse(e.follows.begin(), e.follows.end());
                const bool hit = ElementHit(e, s);
                // Decides whether follow-ups are looked at, and neither MS nor NoFollow is part of
                // it. With those switches the follow-ups still take their positions and merely
                // fail in FollowHit, so page starts do not shift.
                const bool withFollows = Listed(s, "DT") && e.message && !(s.unread && (e.sent || e.read));
                const std::string id = std::to_string(e.id);
                if (!withFollows) {
                    steps.push_back({folder->GetID(), position++, hit ? "e" + id : ""});
                    continue;
                }
                // Without IFLW a message is a single step. If it does not hit by itself, the first
                // follow-up that does lends it a label such as "e12+34", with 12 as the element
                // and 34 as the follow-up.
                if (!s.iflw) {
                    std::string label = hit ? "e" + id : "";
                    for (size_t f = 0; !hit && f < e.follows.size() && label.empty(); ++f)
                        if (FollowHit(e.follows[f], s))
                            label = "e" + id + "+" + std::to_string(e.follows[f].id);
                    steps.push_back({folder->GetID(), position++, label});
                    continue;
                }
                steps.push_back({folder->GetID(), position++, hit ? "e" + id : ""});
                // Here each follow-up is a step of its own, labelled like "f34/12": the follow-up,
                // then the element it belongs to.
                for (const ModelFollow& f : e.follows)
                    steps.push_back(
                        {folder->GetID(), position++, FollowHit(f, s) ? "f" + std::to_string(f.id) + "/" + id : ""});
            }
        }
        return steps;
    }

    // Sets up the search for one page. Every switch is written, those that are off too, so the
    // outcome does not depend on what an earlier search left in the properties.
    HMyFolderSearchCollection& Prepared(const Settings& s, int32_t head, int32_t hfid)
    {
        HMyFolderSearchCollection& search = GetMyFolderSearch();
        for (const auto& [name, on] : std::initializer_list<std::pair<const char*, bool>>{
                 {"MS", s.ms}, {"MM", s.mm}, {"Unread", s.unread}, {"IFLW", s.iflw}, {"NoFollow", s.noFollow},
                 {"NoContents", s.noContents}, {"WN", s.wn}, {"Reverse", s.reverse}, {"ElementMode", false},
                 {"SubFolder", true}})
            search.SetProperty(name, IntegerValue(on));
        search.SetProperty("FID", IntegerValue(0));
        search.SetProperty("SearchNum", IntegerValue(0));
        SetSearchAndPage(search, s.fields, s.words, s.rows, head, hfid);
        return search;
    }
    // Turns a hit into the same text that ModelWalk builds, so that pages can be compared as
    // strings. A HitParent marks a follow-up that is a hit of its own; a HitFollow marks a message
    // found through one.
    static std::string Label(HObject* hit)
    {
        auto id = [](HObject* object) { return std::to_string(InterfaceOf<HPersist>(object)->GetID()); };
        if (HObject* parent = hit->GetObject("HitParent")) {
            EXPECT_EQ(std::string(hit->GetProperty("ElementType")->GetString()), "Follow");
            return "f" + id(hit->GetObject("HitElement")) + "/" + id(parent);
        }
        HObject* follow = hit->GetObject("HitFollow");
        return "e" + id(hit->GetObject("HitElement")) + (follow ? "+" + id(follow) : "");
    }
    static ElementPage Read(HMyFolderSearchCollection& search) { return ReadElementPage(search, Label); }

    StoredMessages messages;
    // Null until a test creates the list and hangs it on the root. That must happen before
    // StoreMessage or Fill is called.
    HContainerList* messageList = nullptr;
    // The fixed seed gives the same folders and searches on each run with the same standard
    // library, so a failing trial can be repeated.
    std::mt19937 random{1220};
    // Keyed by folder id, with the elements in the order they were made.
    std::map<uint32_t, std::vector<ModelElement>> model;
    // The folders in the order the search is expected to visit them.
    std::vector<HFolder*> order;
    size_t stamps = 0;
};

// Spells out all settings of a trial, so that a failure message is enough to see which search went
// wrong.
std::string Describe(const Settings& s)
{
    return DescribeSearch(s.fields, s.words) + " ms " + std::to_string(s.ms) + " mm " + std::to_string(s.mm) + " unread " +
           std::to_string(s.unread) + " iflw " + std::to_string(s.iflw) + " nofollow " + std::to_string(s.noFollow) +
           " nocontents " + std::to_string(s.noContents) + " wn " + std::to_string(s.wn) + " reverse " +
           std::to_string(s.reverse) + " rows " + std::to_string(s.rows);
}

} // namespace

TEST_F(MyFolderSearch, RandomSearchesAndPagesAgreeWithTheModel)
{
    messageList = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Messages", messageList), 1);
    SetMyFolderTrash(1, nullptr);
    // This order is part of the expectation: ModelWalk lists its steps folder by folder as they
    // stand here.
    order = {GetMyFolderInbox(), GetMyFolderSent(), GetMyFolderUnsent(), GetMyFolder(AddMyFolder("own", "", 0)),
             GetMyFolderTrash()};
    for (HFolder* folder : order)
        Fill(folder, 8);
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();

    size_t pages = 0, hits = 0;
    // The folders stay as they were filled; only the settings change from trial to trial.
    for (int trial = 0; trial < 150; ++trial) {
        Settings s;
        // Each field is in with an even chance. About one trial in sixteen has none and must find
        // nothing.
        for (const char* field : {"SB", "DT", "FR", "TO"})
            if (Pick(2))
                s.fields.push_back(field);
        // One or two words, and the two may be the same.
        for (size_t n = 1 + Pick(2); n > 0; --n)
            s.words.push_back(kWords[Pick(std::size(kWords))]);
        s.ms = Pick(6) != 0;
        s.mm = Pick(3) != 0;
        s.unread = Pick(4) == 0;
        s.iflw = Pick(2);
        s.noFollow = Pick(5) == 0;
        s.noContents = Pick(5) == 0;
        s.wn = Pick(2);
        s.reverse = Pick(2);
        s.rows = static_cast<int32_t>(Pick(5));
        // The walk depends on the settings alone, so one list serves all pages of the trial.
        const std::vector<ElementStep> steps = ModelWalk(s);
        // These values ask for the first page.
        int32_t head = -1, hfid = 0;
        // Each next start comes from the model's page, not from the one just read. The limit of 60
        // ends the loop should the starts run in a circle.
        for (int page = 0; page < 60; ++page) {
            const ElementPage expected = ModelElementPage(steps, s.rows, head, hfid);
            const ElementPage found = Read(Prepared(s, head, hfid));
            ASSERT_EQ(found.Describe(), expected.Describe())
                << "trial " << trial << " head " << head << "/" << hfid << " " << Describe(s);
            ++pages;
            hits += found.hits.size();
            if (expected.next == -1 || s.rows <= 0)
                break;
            head = expected.next;
            hfid = expected.nfid;
        }
        // A start in the middle: any step may be picked, including one that is no hit and one that
        // no page of the loop above began with.
        if (!steps.empty()) {
            const ElementStep& at = steps[Pick(steps.size())];
            const ElementPage expected = ModelElementPage(steps, s.rows, at.position, static_cast<int32_t>(at.folder));
            ASSERT_EQ(Read(Prepared(s, at.position, static_cast<int32_t>(at.folder))).Describe(), expected.Describe())
                << "trial " << trial << " from " << at.position << "/" << at.folder << " " << Describe(s);
        }
    }
    // The 150 trials give one page each by themselves, so passing 250 needs more than 100 pages
    // that were reached by paging on. The starts in the middle are not counted.
    EXPECT_GT(pages, 250u);
    // Keeps the test from passing on empty pages alone.
    EXPECT_GT(hits, 300u);
}

TEST_F(MyFolderSearch, ALeftMessageIsSearchedAsItWasWhenTheUserLeft)
{
    messageList = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Messages", messageList), 1);
    // The message as it stands today, with a body that differs from the one at the time of
    // leaving.
    ModelElement now;
    now.data = "agenda after leaving";
    now.follows = {{0, "first reply"}, {0, "second reply"}, {0, "late reply"}};
    HTarget* message = StoreMessage(700, now);
    ModelElement then;
    then.data = "agenda when left";
    then.follows = {{0, "first reply"}, {0, "second reply"}, {0, "late reply"}};
    // Built with the same helper as a message of its own, which also fills in the follow-up ids
    // needed below. Then its entry is erased, so that it can be reached as a snapshot but not by
    // eid.
    HTarget* snapshot = StoreMessage(701, then);
    messages.stored.erase(701);
    // The user left at stamp 1700000500; the snapshot shows two follow-ups.
    HPersist* left = store.CreateObject("Items");
    InterfaceOf<HVector>(left)->Add(IntegerValue(static_cast<int32_t>(owner)));
    ASSERT_EQ(message->SetObject("OutUIDs", left), 1);
    HTarget* times = NewObject("Record");
    InterfaceOf<HRecord>(times)->SetValue(owner, IntegerValue(1700000500));
    ASSERT_EQ(message->SetObject("OutTimes", times), 1);
    HObject* snapshots = store.CreateObject("DWordMap");
    ASSERT_NE(snapshots, nullptr);
    ASSERT_EQ(message->SetObject("DeleteMessages", snapshots), 1);
    // The time of leaving appears three times and has to agree: in OutTimes under the user's id,
    // as the key of the snapshot here, and in the snapshot's own OutTime.
    ASSERT_EQ(InterfaceOf<HMap>(snapshots)->Insert(IntegerValue(1700000500), snapshot), 1);
    snapshot->SetProperty("OutTime", IntegerValue(1700000500));
    // The snapshot holds three follow-ups, but this id names the second. The third lies behind the
    // cut and must stay hidden.
    snapshot->SetProperty("LastFollowID", IntegerValue(static_cast<int32_t>(then.follows[1].id)));
    AddMessage(GetMyFolderInbox(), 700, other, 1700000000)->SetProperty("Subject", "meeting");

    Settings s;
    s.fields = {"DT"};
    // "when left" is only in the snapshot's body, "after leaving" only in today's. "reply" is in
    // three follow-ups, of which two are before the cut, and "late" is only in the third.
    const struct {
        const char* word;
        size_t hits;
    } cases[] = {{"when left", 1}, {"after leaving", 0}, {"reply", 2}, {"late", 0}, {"second", 1}};
    for (const auto& c : cases) {
        s.words = {c.word};
        s.words[0] = std::string("\"") + c.word + "\"";
        // IFLW is on by default, so the two replies count as two hits and not as one message.
        EXPECT_EQ(Read(Prepared(s, -1, 0)).hits.size(), c.hits) << c.word;
    }
    // Without the snapshot the message has no body and no follow-ups.
    InterfaceOf<HMap>(snapshots)->RemoveAll();
    s.words = {"reply"};
    EXPECT_EQ(Read(Prepared(s, -1, 0)).hits.size(), 0u);
    // The subject is kept on the folder element itself, so it is found even though body and
    // follow-ups are gone.
    s.fields = {"SB"};
    s.words = {"meeting"};
    EXPECT_EQ(Read(Prepared(s, -1, 0)).hits.size(), 1u);
}

TEST_F(MyFolderSearch, TheHitsAndTheCollectionsRefusals)
{
    HTarget* memo = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", 1700000000, 1700000000);
    PutElementIntoFolder(memo, GetMyFolderInbox(), true);
    memo->SetProperty("Subject", "plan");
    Settings s;
    // The memo has no sender to look at, so FR compares the login user's name, and upper case must
    // not matter.
    s.fields = {"FR"};
    s.words = {"OWNER"};
    HMyFolderSearchCollection& search = Prepared(s, -1, 0);
    EXPECT_EQ(search.GetProperty("Size")->GetInt(), 1);
    HIterator* it = search.GetIterator();
    HObject* hit = it->GetNext();
    EXPECT_EQ(std::string(hit->GetProperty("ElementType")->GetString()), "Memo");
    EXPECT_EQ(hit->GetObject("HitParent"), nullptr);
    EXPECT_EQ(hit->GetObject("HitFollow"), nullptr);
    // Reading past the last hit throws; there is no null to mark the end.
    EXPECT_THROW(it->GetNext(), HInvalidArgumentException);
    EXPECT_THROW(search.Add(hit), HServerException);
    // A wrapper around no element can be built, but asking it for a property is refused.
    EXPECT_THROW(HMyFolderHit(nullptr, nullptr, nullptr).GetProperty("ElementType"), HServerException);
    // Memos are never unread.
    s.unread = true;
    EXPECT_EQ(Prepared(s, -1, 0).GetProperty("Size")->GetInt(), 0);
    // Another user's search does not reach the owner's folders.
    s.unread = false;
    // The settings that just found the memo are used again and only the login user differs, so the
    // count of 0 comes from the change of user.
    system.userID = other;
    EXPECT_EQ(Prepared(s, -1, 0).GetProperty("Size")->GetInt(), 0);
}
