// The company prefix listing of the name index: which companies a viewer
// sees for a typed name, and the pages with their "Prev" and "Next".
#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "QVObject/address/AddressLists.h"
#include "objects/access/HAccess.h"
#include "objects/model/HMap.h"

namespace {

// Fills the name index for each test with companies that share a prefix but differ in who may read
// them. The tests keep card IDs, not pointers, and compare them with the IDs a view lists.
class HAddressCompanyCollectionTest : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        HTarget* open = NewBook("Open");
        HTarget* closed = NewBook("Closed");
        SetAccess(closed, {{second, HAccess::kFull}});
        openBook = open->GetID();
        closedBook = closed->GetID();
        // In key order of the index; the blank sorts before "x".
        for (const char* key : {"ac", "acme", "acme a", "acme b", "acme c", "acme d"})
            visible.push_back(Company(key, 0)->GetID());
        // This card and the next two sort between "acme d" and "acmex", so a listing has to step
        // over hidden entries inside the prefix range.
        privateOne = MakePrivate(Company("acme e", 0), second)->GetID();
        inOpen = Company("acme f", openBook)->GetID();
        inClosed = Company("acme g", closedBook)->GetID();
        visible.push_back(Company("acmex", 0)->GetID());
        // Sorts after the whole "acme" range; a listing that ran past the prefix would show one
        // card too many.
        Company("beta", 0);
        ASSERT_TRUE(address.Commit(0));
    }
    HAddressCompany* Company(const char* key, uint32_t bookID)
    {
        HAddressCompany* company = NewCompany({{"NameKey", key}});
        // Zero means no book. Such companies are listed while the request has no BID, and a
        // company linked to a book only under that BID.
        if (bookID != 0) {
            EXPECT_EQ(LinkCompanyToBook(bookID, company), 1);
        }
        // The index key equals the card's NameKey, which lets Id() find a card by its property.
        EXPECT_EQ(InterfaceOf<HMap>(GetAddressNameIndex())->Add(HValue().SetString(key), company), 1);
        return company;
    }
    // Searches the visible cards only, so a hidden key such as "acme e" gives 0.
    uint32_t Id(const char* key)
    {
        for (uint32_t id : visible) {
            if (std::string(FindAddressCompanyCard(id)->GetProperty("NameKey")->GetString()) == key)
                return id;
        }
        return 0;
    }
    static std::vector<uint32_t> Listed(HObject* view)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    std::vector<uint32_t> Lookup(const char* text)
    {
        return Listed(InterfaceOf<HMap>(GetAddressNameIndex())->Lookup(HValue().SetString(text)));
    }
    // Clears every request parameter, not just BID, so others such as PrefixSuffix must be added
    // after this call.
    void SetBook(uint32_t bookID)
    {
        host.parameters.DeleteAll();
        if (bookID != 0)
            host.parameters.Add("BID")->GetValue().SetInt(static_cast<int32_t>(bookID));
    }

    uint32_t openBook = 0;
    uint32_t closedBook = 0;
    std::vector<uint32_t> visible;
    uint32_t privateOne = 0;
    uint32_t inOpen = 0;
    uint32_t inClosed = 0;
};

TEST_F(HAddressCompanyCollectionTest, LookupListsTheReadableCompaniesOfThePrefixAndBook)
{
    const std::vector<uint32_t> acme{Id("acme"), Id("acme a"), Id("acme b"), Id("acme c"), Id("acme d"), Id("acmex")};
    EXPECT_EQ(Lookup("acme"), acme);
    // Capitals here and full-width letters below are folded before the search and reach the same
    // small-letter keys.
    EXPECT_EQ(Lookup("ACME"), acme);
    EXPECT_EQ(Lookup("\xEF\xBC\xA1\xEF\xBD\x83\xEF\xBD\x8D\xEF\xBD\x85"), acme);  // full-width "Acme"
    // The trailing blank counts as part of the prefix, so "acme" and "acmex" drop out.
    EXPECT_EQ(Lookup("acme "), (std::vector<uint32_t>{Id("acme a"), Id("acme b"), Id("acme c"), Id("acme d")}));
    EXPECT_EQ(Lookup(""), std::vector<uint32_t>{});
    EXPECT_EQ(Lookup("zeta"), std::vector<uint32_t>{});
    SetBook(openBook);
    EXPECT_EQ(Lookup("acme"), std::vector<uint32_t>{inOpen});
    // Choosing a book does not lift the access check: the first actor gets nothing, the second
    // user gets the card.
    SetBook(closedBook);
    EXPECT_EQ(Lookup("acme"), std::vector<uint32_t>{});
    ActAs(AddressActor::kSecond);
    EXPECT_EQ(Lookup("acme"), std::vector<uint32_t>{inClosed});
    SetBook(0);
    EXPECT_EQ(Lookup("acme e"), std::vector<uint32_t>{privateOne});
    // The legal-form words of the request apply to the typed name.
    host.parameters.Add("PrefixSuffix")->GetValue().SetString("inc");
    EXPECT_EQ(Lookup("Inc acme e"), std::vector<uint32_t>{privateOne});
}

TEST_F(HAddressCompanyCollectionTest, PagesRunOverTheVisibleCompaniesOnly)
{
    HObject* view = GetAddressNameIndex()->GetObject("RowSet");
    ASSERT_NE(dynamic_cast<HAddressCompanyCollection*>(view), nullptr);
    const uint32_t a = Id("acme"), b = Id("acme a"), c = Id("acme b"), d = Id("acme c"), e = Id("acme d"),
                   x = Id("acmex");
    // What a page of two rows must report for one start card; 0 stands for none. For HID b the
    // page is b, c: only a lies before it, so prev is a, next is d, and last is e because e, x
    // form the final page.
    struct Case {
        int32_t hid;
        std::vector<uint32_t> page;
        uint32_t prev;
        uint32_t next;
        uint32_t last;
    };
    // HID 0 starts at the first card and -1 gives the final page. A HID that cannot start a page
    // lists nothing, and prev then leads to e, the start of the final page.
    const Case cases[] = {
        {0, {a, b}, 0, c, e},
        {static_cast<int32_t>(b), {b, c}, a, d, e},
        {static_cast<int32_t>(d), {d, e}, b, x, e},
        {static_cast<int32_t>(e), {e, x}, c, 0, 0},  // the hidden cards between them do not count
        {static_cast<int32_t>(x), {x}, d, 0, 0},
        {-1, {e, x}, c, 0, 0},
        {static_cast<int32_t>(privateOne), {}, e, 0, 0},  // a hidden card is no start
        {static_cast<int32_t>(Id("ac")), {}, e, 0, 0},    // nor a card outside the prefix
    };
    for (const Case& t : cases) {
        // One view object serves all cases, so its settings are written again before each reading.
        view->SetProperty("Rows", HValue().SetInt(2));
        view->SetProperty("Head", HValue().SetString("Acme"));
        view->SetProperty("HID", HValue().SetInt(t.hid));
        EXPECT_EQ(Listed(view), t.page) << "HID " << t.hid;
        EXPECT_EQ(view->GetProperty("Size")->GetInt(), static_cast<int32_t>(t.page.size())) << "HID " << t.hid;
        EXPECT_EQ(view->GetProperty("PID")->GetDWord(), t.prev) << "HID " << t.hid;
        EXPECT_EQ(view->GetProperty("NID")->GetDWord(), t.next) << "HID " << t.hid;
        EXPECT_EQ(view->GetProperty("LID")->GetDWord(), t.last) << "HID " << t.hid;
        // PID carries the card's ID while "Prev" carries its key, so the two are compared through
        // the card.
        const char* prevKey = view->GetProperty("Prev")->GetString();
        if (t.prev != 0) {
            EXPECT_STREQ(prevKey, FindAddressCompanyCard(t.prev)->GetProperty("NameKey")->GetString());
        }
    }
    EXPECT_TRUE(view->GetProperty("Other")->IsEmpty());
}

}  // namespace
