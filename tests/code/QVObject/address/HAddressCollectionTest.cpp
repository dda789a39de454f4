// The address index's page view against a model of its listing rule: random
// person cards of the shared book, an open book and a book closed to the
// owner, private cards of two users, cards with and without mail, keys over
// every index tab; every tab, start card, "BID", Mail flag and viewer, the
// page with its "Prev", "Next" and "LID" compared with the model; after the
// store is opened again read-only and after the index's record is rewritten
// to the older form and rebuilt by an add.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AddressViewersFixture.h"
#include "PythonReference.h"
#include "QVObject/address/HAddressStringRelation.h"

namespace {

using namespace address_keys;

struct Card {
    uint32_t id = 0;
    std::string key;
    AddressViewers::Placement placement;
    bool mail = false;
};

struct Page {
    std::vector<uint32_t> ids;
    uint32_t prev = 0;
    uint32_t next = 0;
    uint32_t last = 0;
    bool operator==(const Page&) const = default;
};

std::string Describe(const Page& page)
{
    std::string text = "[";
    for (uint32_t id : page.ids)
        text += std::to_string(id) + " ";
    return text + "] prev " + std::to_string(page.prev) + " next " + std::to_string(page.next) + " last " +
           std::to_string(page.last);
}

std::string Utf8(uint32_t codePoint)
{
    std::string text;
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
    return text;
}

// The tab's key range as its table reads: none for the whole index; an
// empty pair for a number that names no tab.
struct Tab {
    bool bounded = false;
    std::string start;
    std::string end;
};

Tab TabOf(int head)
{
    static const std::map<int, std::pair<uint32_t, uint32_t>> rows = {
        {1, {0xFF71, 0xFF76}}, {2, {0xFF76, 0xFF7B}}, {3, {0xFF7B, 0xFF80}}, {4, {0xFF80, 0xFF85}},
        {5, {0xFF85, 0xFF8A}}, {6, {0xFF8A, 0xFF8F}}, {7, {0xFF8F, 0xFF94}}, {8, {0xFF94, 0xFF97}},
        {9, {0xFF97, 0xFF9C}}, {10, {0xFF9C, 0xFF9E}}, {48, {0xFF95, 0xFF96}}, {50, {0xFF96, 0xFF97}}};
    if (head == 0)
        return {};
    if (head == 56)
        return {true, "A", "{"};
    if (auto row = rows.find(head); row != rows.end())
        return {true, Utf8(row->second.first), Utf8(row->second.second)};
    uint32_t kana = 0;
    if (head >= 11 && head <= 46)
        kana = 0xFF71 + static_cast<uint32_t>(head - 11);
    if (head >= 51 && head <= 55)
        kana = 0xFF97 + static_cast<uint32_t>(head - 51);
    if (kana)
        return {true, Utf8(kana), Utf8(kana + 1)};
    return {true, "", ""};
}

// Keys over the tabs: half-width katakana of every row, the Latin letters
// with the signs between them and the letters' neighbours, and the keys the
// index's own model test makes.
std::string MakeListingKey(Random& random)
{
    static const std::vector<std::string> ascii = {"A", "M", "Z", "[", "_", "`", "a", "z", "{", "@", "0", "9", " "};
    const int kind = Pick(random, 4);
    if (kind == 0)
        return MakeKey(random);
    std::string key;
    for (int length = 1 + Pick(random, 3); length > 0; --length)
        key += kind == 1 ? ascii[Pick(random, static_cast<int>(ascii.size()))]
                         : Utf8(0xFF66 + static_cast<uint32_t>(Pick(random, 0xFF9F - 0xFF66)));
    return key;
}

class HAddressCollectionTest : public AddressViewers {
protected:
    static constexpr int kCards = 360;
    static constexpr int kRows = 6;

    void SetUp() override
    {
        AddressViewers::SetUp();
        Random random(8104);
        for (int i = 0; i < kCards; ++i)
            AddPerson(random);
        ASSERT_TRUE(address.Commit(0));
    }

    HAddressStringRelation* Index() { return dynamic_cast<HAddressStringRelation*>(GetAddressPersonIndex()); }
    HAddressCollection* View() { return Index()->GetCollection(); }

    void AddPerson(Random& random)
    {
        Card card;
        card.key = MakeListingKey(random);
        card.mail = Pick(random, 3) != 0;
        HAddressPerson* person = NewPerson({{"Key", card.key.c_str()}, {"LastName", "x"}});
        if (card.mail)
            person->SetProperty("Mail", "x@example.com");
        card.placement = PlaceRandomly(random, person, false);
        ASSERT_EQ(Index()->Add(HValue().SetString(card.key.c_str()), person), 1);
        card.id = person->GetID();
        // A later card of an equal key follows the earlier ones.
        const auto at = std::upper_bound(model.begin(), model.end(), card.key,
                                             [](const std::string& key, const Card& c) { return PlainLess(key, c.key); });
        model.insert(at, card);
    }

    // "BID": absent (nullptr) or the text.
    bool Accepts(const Card& card, uint32_t user, const char* bid, bool mail, bool searching) const
    {
        const uint32_t book = card.placement.book;
        if (book == closedBook && user != second->GetID())
            return false;
        if (!bid || !*bid) {
            if (book && !searching)
                return false;
        } else {
            const int n = std::stoi(bid);
            if (n == 0 && book)
                return false;
            if (n > 0 && book != static_cast<uint32_t>(n))
                return false;
            if (n < -1)
                return false;
        }
        if (card.placement.owner && card.placement.owner != user)
            return false;
        return !mail || card.mail;
    }

    // The listing rule, read from its description.
    Page Model(int head, int first, uint32_t user, const char* bid, bool mail) const
    {
        const Tab tab = TabOf(head);
        auto accept = [&](const Card& c) { return Accepts(c, user, bid, mail, false); };
        auto below = [](const std::string& key, const std::string& bound) { return PlainLess(key, bound); };
        Page page;
        const int size = static_cast<int>(model.size());
        if (tab.bounded && tab.end.empty())
            return page;
        if (first == -1) {
            int further = 0;
            for (int i = size - 1; i >= 0 && further < kRows; --i) {
                const Card& c = model[i];
                if (tab.bounded && !below(c.key, tab.end))
                    continue;
                if (tab.bounded && below(c.key, tab.start))
                    break;
                if (!accept(c))
                    continue;
                if (static_cast<int>(page.ids.size()) < kRows)
                    page.ids.insert(page.ids.begin(), c.id);
                else
                    ++further;
                page.prev = c.id;
            }
            return page;
        }
        int start = 0;
        const auto card = std::find_if(model.begin(), model.end(), [&](const Card& c) {
            return first > 0 && c.id == static_cast<uint32_t>(first);
        });
        const bool hasKey = card != model.end();
        if (hasKey) {
            while (start < size && !(below(card->key, model[start].key) ||
                                     (model[start].key == card->key && model[start].id == card->id)))
                ++start;
        } else if (tab.bounded) {
            while (start < size && below(model[start].key, tab.start))
                ++start;
        }
        for (int i = start; i < size; ++i) {
            const Card& c = model[i];
            if (tab.bounded && !below(c.key, tab.end))
                break;
            if (!accept(c))
                continue;
            if (static_cast<int>(page.ids.size()) < kRows) {
                page.ids.push_back(c.id);
                continue;
            }
            page.next = c.id;
            break;
        }
        int counted = 0;
        for (int i = start - 1; hasKey && i >= 0 && counted < kRows; --i) {
            const Card& c = model[i];
            if (tab.bounded && below(c.key, tab.start))
                break;
            if ((tab.bounded && !below(c.key, tab.end)) || !accept(c))
                continue;
            page.prev = c.id;
            ++counted;
        }
        // "LID": Rows cards back from the end of the whole index that the
        // listing would show, while there is a next page; never a card the
        // viewer may not read.
        if (page.next != 0 && !page.ids.empty()) {
            int shown = 0;
            for (int i = size - 1; i >= 0 && shown < kRows; --i) {
                if (accept(model[i]) && ++shown == kRows)
                    page.last = model[i].id;
            }
        }
        return page;
    }

    Page Listed(int head, int first)
    {
        HAddressCollection* view = View();
        view->SetProperty("First", HValue().SetInt(first));
        view->SetProperty("Rows", HValue().SetInt(kRows));
        view->SetProperty("Head", HValue().SetInt(head));
        Page page;
        for (HIterator* it = view->GetIterator(); it->HasNext();)
            page.ids.push_back(it->GetNext()->GetID());
        page.prev = view->GetProperty("Prev")->GetDWord();
        page.next = view->GetProperty("Next")->GetDWord();
        page.last = view->GetProperty("LID")->GetDWord();
        return page;
    }

    void SetBook(const char* bid)
    {
        host.parameters.DeleteAll();
        if (bid)
            host.parameters.Add("BID")->GetValue().SetString(bid);
    }

    // Every tab, start, "BID", Mail flag and viewer against the model.
    void ExpectAllListings()
    {
        const std::string open = std::to_string(openBook), closed = std::to_string(closedBook);
        const char* const books[] = {nullptr, "", "0", "-1", open.c_str(), closed.c_str(), "-5"};
        Random random(static_cast<unsigned>(model.size()));
        int nonEmpty = 0, withPrev = 0;
        for (AddressActor actor : {AddressActor::kOwner, AddressActor::kSecond}) {
            ActAs(actor);
            const uint32_t user = (actor == AddressActor::kOwner ? owner : second)->GetID();
            for (const char* bid : books) {
                SetBook(bid);
                for (bool mail : {false, true}) {
                    View()->SetProperty("Mail", HValue().SetInt(mail));
                    for (int head = -1; head <= 57 && !HasFatalFailure(); ++head) {
                        const uint32_t some = model[Pick(random, static_cast<int>(model.size()))].id;
                        for (int first : {0, -1, static_cast<int>(some), 999999}) {
                            const Page expected = Model(head, first, user, bid, mail);
                            const Page listed = Listed(head, first);
                            ASSERT_EQ(listed, expected)
                                << "head " << head << " first " << first << " BID " << (bid ? bid : "absent")
                                << " mail " << mail << " " << ActorName(actor) << ": " << Describe(listed)
                                << " expected " << Describe(expected);
                            nonEmpty += !listed.ids.empty();
                            withPrev += listed.prev != 0;
                        }
                    }
                }
            }
        }
        ActAs(AddressActor::kOwner);
        SetBook(nullptr);
        View()->SetProperty("Mail", HValue().SetInt(0));
        // The listings were not trivially empty.
        EXPECT_GT(nonEmpty, 1000);
        EXPECT_GT(withPrev, 300);
    }

    std::vector<Card> model;
};

TEST_F(HAddressCollectionTest, PagesFollowTheListingRuleAfterReopenAndRebuild)
{
    ExpectAllListings();
    // Listing changes nothing.
    EXPECT_FALSE(address.HasChanges());
    ReopenAddress(HDatabase::kReadOnly);
    ExpectAllListings();

    const uint32_t indexID = Index()->GetID();
    ASSERT_TRUE(address.Close(nullptr));
    ASSERT_NE(RunPythonReference("text_map_record.py", AddressPath() + " " + std::to_string(indexID) + " older"), "");
    HDatabaseException error(0);
    ASSERT_TRUE(address.Open(AddressPath().c_str(), 3, &error, 0, nullptr));
    ASSERT_EQ(Index()->GetFormatState(), HAddressStringRelation::kOlderForm);
    ExpectAllListings();
    Random random(1);
    AddPerson(random);
    ASSERT_EQ(Index()->GetFormatState(), HAddressStringRelation::kCurrentForm);
    ExpectAllListings();
    ASSERT_TRUE(address.Commit(0));
    ReopenAddress(HDatabase::kReadOnly);
    ExpectAllListings();
}

// A lookup by key lists the cards of that key its viewer may read, of any
// book and without the Mail flag.
TEST_F(HAddressCollectionTest, ExactKeyListingShowsOnlyReadableCards)
{
    std::map<std::string, int> counts;
    for (const Card& card : model)
        ++counts[card.key];
    int checked = 0;
    for (AddressActor actor : {AddressActor::kOwner, AddressActor::kSecond}) {
        ActAs(actor);
        const uint32_t user = (actor == AddressActor::kOwner ? owner : second)->GetID();
        View()->SetProperty("Mail", HValue().SetInt(1));
        for (const auto& [key, count] : counts) {
            if (count < 2 || key.empty())
                continue;
            std::vector<uint32_t> expected;
            for (const Card& card : model)
                if (card.key == key && Readable(card.placement, user))
                    expected.push_back(card.id);
            View()->ShowKey(HValue().SetString(key.c_str()));
            std::vector<uint32_t> listed;
            for (HIterator* it = View()->GetIterator(); it->HasNext();)
                listed.push_back(it->GetNext()->GetID());
            EXPECT_EQ(listed, expected) << key;
            checked += expected.size() != static_cast<size_t>(count);
        }
    }
    // Some keys had cards the viewer may not read.
    EXPECT_GT(checked, 0);
}

class HAddressCollectionSmallTest : public AddressAccess {
protected:
    HAddressStringRelation* Index() { return dynamic_cast<HAddressStringRelation*>(GetAddressPersonIndex()); }
    HAddressPerson* Person(const char* key, const char* name)
    {
        HAddressPerson* person = NewPerson({{"Key", key}, {"LastName", name}});
        EXPECT_EQ(Index()->Add(HValue().SetString(key), person), 1);
        return person;
    }
    std::vector<std::string> Names(HObject* view)
    {
        std::vector<std::string> names;
        for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();)
            names.push_back(it->GetNext()->GetProperty("LastName")->GetString());
        return names;
    }
};

// The last cards of the index are the second user's private ones: "LID"
// and "Last" count back over what the owner is shown, with and without a
// search, and never name those cards.
TEST_F(HAddressCollectionSmallTest, LastNamesOnlyCardsTheViewerMayRead)
{
    std::vector<HAddressPerson*> persons;
    for (int i = 0; i < 6; ++i)
        persons.push_back(Person(("k" + std::to_string(100 + i)).c_str(), "same"));
    for (HAddressPerson* hidden : {persons[4], persons[5]}) {
        hidden->SetProperty("Private", 1);
        hidden->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(second->GetID())));
    }
    ASSERT_TRUE(address.Commit(0));
    ActAs(AddressActor::kOwner);
    for (const bool search : {false, true}) {
        HObject* view = Index()->GetObject("RowSet");
        view->SetProperty("Rows", HValue().SetInt(2));
        view->SetProperty("SearchText", HValue().SetString(search ? "same" : ""));
        if (search)
            dynamic_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(HValue().SetString("LastName"));
        EXPECT_EQ(Names(view).size(), 2u) << search;
        EXPECT_EQ(view->GetProperty("LID")->GetDWord(), persons[2]->GetID()) << search;
        EXPECT_STREQ(view->GetProperty("Last")->GetString(), "k102") << search;
    }
}

TEST_F(HAddressCollectionSmallTest, SearchNumStopsTheWalkAndPosCountsTheExaminedCards)
{
    for (int i = 0; i < 30; ++i)
        Person(("k" + std::to_string(100 + i)).c_str(), i % 2 ? "odd" : "even");
    ASSERT_TRUE(address.Commit(0));
    HObject* view = Index()->GetObject("RowSet");
    ASSERT_EQ(view, Index()->GetCollection());
    view->SetProperty("Rows", HValue().SetInt(0));
    view->SetProperty("SearchNum", HValue().SetInt(10));
    view->SetProperty("Pos", HValue().SetInt(3));
    view->SetProperty("SearchText", HValue().SetString("even"));
    dynamic_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(HValue().SetString("LastName"));
    EXPECT_EQ(Names(view).size(), 4u);  // 7 cards examined after the 3 already counted
    EXPECT_EQ(view->GetProperty("Pos")->GetInt(), 10);
    EXPECT_FALSE(view->GetProperty("Initialized")->IsEmpty());
    // Setting a page size builds anew.
    view->SetProperty("SearchNum", HValue().SetInt(0));
    view->SetProperty("Rows", HValue().SetInt(4));
    EXPECT_TRUE(view->GetProperty("Initialized")->IsEmpty());
    EXPECT_EQ(Names(view), (std::vector<std::string>{"even", "even", "even", "even"}));
    EXPECT_NE(view->GetProperty("Next")->GetDWord(), 0u);
    // Other names are ignored.
    EXPECT_EQ(view->SetProperty("Other", HValue().SetInt(1)), 0);
    EXPECT_EQ(view->SetObject("Other", view), 0);
}

}  // namespace
