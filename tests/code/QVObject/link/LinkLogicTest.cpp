// The signed-in user's links in a real SQLite store: a model of plain
// links, categories and application entries follows random operations and
// must match the store read back through its relations after each commit;
// the layout's edge cases; the URL table through the link value filler; and
// who may act (a guest, a second user with the first one's ids, the owner,
// the administrator), each refusal leaving the store unchanged.
#include "QVObject/link/LinkLogic.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../common/PersonalStoreTest.h"
#include "../common/StoreSnapshot.h"
#include "QVObject/common/LinkValues.h"
#include "QVObject/link/LinkStore.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A request's argument list, held so that a test can pass it around.
struct Form {
    // The list sits behind a pointer, so a Form can be returned and moved without copying the
    // HProperties. The conversion operator lets a Form stand wherever a call takes const
    // HProperties&. The Form owns the list, so the reference is good only while the Form lives; a
    // temporary lasts until the end of the full expression that makes the call.
    std::unique_ptr<HProperties> args = std::make_unique<HProperties>();
    operator const HProperties&() const { return *args; }
};

// Builds the argument list in the order given, one entry for each pair. A name that is not listed
// is simply absent, which some tests rely on: leaving out Memo is how a modification clears it.
Form Args(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Form form;
    for (const auto& [name, value] : values)
        form.args->Add(name)->GetValue().SetString(value);
    return form;
}

// The id-array counterpart of Form, with the same ownership: the array lives as long as the
// IdList.
struct IdList {
    std::unique_ptr<HDWordArray> ids = std::make_unique<HDWordArray>();
    operator const HDWordArray&() const { return *ids; }
};

IdList IdArray(std::initializer_list<uint32_t> ids)
{
    IdList list;
    for (uint32_t id : ids)
        list.ids->Add(id);
    return list;
}

// Reads a property as text, with a null string turned into "". An unset property and an empty text
// therefore look the same here; where the difference matters, as for a separator, the test asks
// IsEmpty instead.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The code of the call's HServerException (HQVException included), -1 for none.
int Outcome(const std::function<void()>& call)
{
    return ThrownCode<HServerException>(call);
}

// Outcome sees only the code, so this tells whether the exception was the derived HQVException. It
// runs the call itself; using it after Outcome on the same call runs that call twice.
bool IsQVException(const std::function<void()>& call)
{
    // The derived type must be caught first. With the handlers the other way round the
    // HServerException one would take both, and the answer would be false for each exception.
    try {
        call();
    } catch (const HQVException&) {
        return true;
    } catch (const HServerException&) {
    }
    return false;
}

// Collects the ids of a collection's objects. A null collection counts as empty, so an unset
// relation and an empty list compare equal. The result is a set: neither the order of the
// collection nor an object listed twice shows in a comparison.
std::set<uint32_t> Members(HObject* collection)
{
    std::set<uint32_t> ids;
    if (!collection)
        return ids;
    HIterator* walk = InterfaceOf<HCollection>(collection)->GetIterator();
    while (walk->HasNext())
        ids.insert(InterfaceOf<HPersist>(walk->GetNext())->GetID());
    return ids;
}

class LinkLogicTest : public PersonalStoreTest {
protected:
    // Reads one side of a relation. The tests use RELATION_LIST to get the collection on the
    // holding side ("Links" of a category or an entry) and RELATION_LIST_LINK to get back from a
    // link to its holder, which is null if it has none.
    static HObject* Relation(HObject* object, const char* name, int32_t type)
    {
        return InterfaceOf<HTarget>(object)->GetRelation(name, type, nullptr);
    }
};

TEST_F(LinkLogicTest, ApplicationLinksShareOneEntryPerIdInAnyLetterCase)
{
    // The category exists and is passed with the first link, yet the AppId decides where the link
    // goes: it ends up in the application list and not among the plain links.
    const uint32_t category = HLinkLogic::AddCategory("Work", "");
    const uint32_t a = HLinkLogic::AddLink(category, Args({{"Name", "A"}, {"URL", " https://a/ "}, {"AppId", "Mail"},
                                                           {"AppSubId", "7"}}));
    // The id differs from the first one only in letter case, so this link must join the existing
    // entry instead of making a second one.
    const uint32_t b = HLinkLogic::AddLink(0, Args({{"Name", "B"}, {"URL", "https://b/"}, {"AppId", "MAIL"}}));
    Commit();

    EXPECT_EQ(HLinkLogic::GetApps()->GetCount(), 1);
    // A third spelling, used by neither link, still finds the entry. The entry keeps the spelling
    // that created it, "Mail".
    HObject* entry = HLinkLogic::FindAppEntry("mail");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "AppId"), "Mail");
    EXPECT_EQ(Members(Relation(entry, "Links", RELATION_LIST)), (std::set<uint32_t>{a, b}));
    EXPECT_EQ(Members(HLinkLogic::GetAppLinkList()), (std::set<uint32_t>{a, b}));
    EXPECT_TRUE(Members(HLinkLogic::GetLinks()).empty()) << "the category id is not used";
    HObject* link = HLinkLogic::GetAppLinkList()->GetByID(a);
    EXPECT_EQ(Text(link, "URL"), "https://a/");
    EXPECT_EQ(Text(link, "AppSubId"), "7");
    EXPECT_EQ(Text(link, "IconId"), "");
    // The pointers are compared, not the ids: the relation has to give back the very object that
    // FindAppEntry returned.
    EXPECT_EQ(Relation(link, "Application", RELATION_LIST_LINK), entry);
    // An empty id is answered in two ways: the lookup returns null, while GetAppLinks throws 501.
    EXPECT_EQ(HLinkLogic::FindAppEntry(""), nullptr);
    EXPECT_EQ(Outcome([] { HLinkLogic::GetAppLinks(""); }), 501);
}

TEST_F(LinkLogicTest, ASeparatorStoresOnlyItsType)
{
    // The URL would be refused with 14005 for an ordinary link. A separator drops name and URL, so
    // the call succeeds and neither value is stored.
    const uint32_t id = HLinkLogic::AddLink(0, Args({{"LinkType", "Separator"}, {"Name", "x"}, {"URL", "javascript:x"}}));
    Commit();
    HObject* link = HLinkLogic::GetLinks()->GetByID(id);
    EXPECT_EQ(Text(link, "Type"), "Separator");
    // IsEmpty is asked instead of comparing texts, because Text would also return "" for a
    // property that holds an empty string.
    EXPECT_TRUE(link->GetProperty("Name")->IsEmpty());
    EXPECT_TRUE(link->GetProperty("URL")->IsEmpty());
}

TEST_F(LinkLogicTest, CategoriesRefuseAUsedNameAndDeletionWhileTheyHoldLinks)
{
    const uint32_t work = HLinkLogic::AddCategory("Work", "m");
    const uint32_t home = HLinkLogic::AddCategory("Home", "");
    // Names are unique within the user's categories, on adding as well as on renaming another
    // category.
    EXPECT_EQ(Outcome([] { HLinkLogic::AddCategory("Work", ""); }), 15301);
    EXPECT_EQ(Outcome([&] { HLinkLogic::ModifyCategory(home, "Work", ""); }), 15301);
    // Keeping its own name is no clash: the check must leave out the category being modified, or a
    // memo could not be changed without a new name.
    HLinkLogic::ModifyCategory(work, "Work", "memo");
    EXPECT_EQ(Text(HLinkLogic::GetCategory(work), "Memo"), "memo");
    EXPECT_EQ(Outcome([] { HLinkLogic::ModifyCategory(999999, "X", ""); }), 15304);
    EXPECT_EQ(Outcome([] { HLinkLogic::DeleteCategory(999999); }), 15304);
    // The byte 0xff occurs in no valid UTF-8 text, so the name is refused with 10204.
    EXPECT_EQ(Outcome([] { HLinkLogic::AddCategory("\xff", ""); }), 10204);

    const uint32_t link = HLinkLogic::AddLink(work, Args({{"Name", "L"}, {"URL", "https://l/"}}));
    Commit();
    // Work still holds a link, so deletion is refused with 15302 instead of taking the link along
    // or leaving it without a category.
    EXPECT_EQ(Outcome([&] { HLinkLogic::DeleteCategory(work); }), 15302);
    // Once the link has moved to Home, Work is empty and can go. The move is not committed yet, so
    // the emptiness check has to see the pending change.
    HLinkLogic::MoveLinks(IdArray({link}), work, home);
    EXPECT_EQ(HLinkLogic::DeleteCategory(work), 1);
    Commit();
    EXPECT_EQ(Members(HLinkLogic::GetCategories()), std::set<uint32_t>{home});
    EXPECT_EQ(Members(Relation(HLinkLogic::GetCategory(home), "Links", RELATION_LIST)), std::set<uint32_t>{link});
}

TEST_F(LinkLogicTest, MovesAndDeletionsOfMissingIds)
{
    const uint32_t cat = HLinkLogic::AddCategory("C", "");
    const uint32_t app = HLinkLogic::AddLink(0, Args({{"Name", "A"}, {"URL", "https://a/"}, {"AppId", "x"}}));
    const uint32_t plain = HLinkLogic::AddLink(cat, Args({{"Name", "P"}, {"URL", "https://p/"}}));
    Commit();

    // With equal ids the call returns 1 before it looks up the links; otherwise the missing id
    // 424242 would give 15303.
    EXPECT_EQ(HLinkLogic::MoveLinks(IdArray({424242}), 5, 5), 1) << "equal ids change nothing";
    EXPECT_FALSE(store.HasChanges());
    // The valid id comes first in the array on purpose. A loop that looked up and moved one link
    // at a time would have moved it before failing on the second.
    EXPECT_EQ(Outcome([&] { HLinkLogic::MoveLinks(IdArray({plain, 424242}), cat, 0); }), 15303);
    EXPECT_FALSE(store.HasChanges()) << "every id is found before any link moves";

    // The link exists but the target category does not, which gives 15304 and again leaves no
    // pending change.
    EXPECT_EQ(Outcome([&] { HLinkLogic::MoveLinks(IdArray({app}), 0, 424243); }), 15304);
    EXPECT_FALSE(store.HasChanges());
    // The old category 7 is not where the link is, and the move succeeds all the same: the old id
    // is not checked against the link. Moving an application link also turns it into a plain one,
    // here without a category because the target is 0.
    EXPECT_EQ(HLinkLogic::MoveLinks(IdArray({app}), 7, 0), 1);
    Commit();
    EXPECT_EQ(Members(HLinkLogic::GetLinks()), (std::set<uint32_t>{app, plain}));
    EXPECT_TRUE(Members(HLinkLogic::GetAppLinkList()).empty());
    // The entry for "x" outlives its last link: it is still found, with an empty list.
    EXPECT_TRUE(Members(Relation(HLinkLogic::FindAppEntry("x"), "Links", RELATION_LIST)).empty());
    EXPECT_EQ(Relation(HLinkLogic::GetLinks()->GetByID(app), "Category", RELATION_LIST_LINK), nullptr);

    // The result is 0 because one id is missing, but the ids before and after it are deleted
    // nevertheless. A deletion is not all or nothing, unlike a move.
    EXPECT_EQ(HLinkLogic::DeleteLinks(IdArray({app, 424242, plain})), 0);
    Commit();
    EXPECT_TRUE(Members(HLinkLogic::GetLinks()).empty());
    EXPECT_FALSE(store.Contains(app));
    // The deleted link must also leave its category's relation, or the category would count as in
    // use and could not be deleted.
    EXPECT_TRUE(Members(Relation(HLinkLogic::GetCategory(cat), "Links", RELATION_LIST)).empty());
}

TEST_F(LinkLogicTest, ModifyLinkWithEqualCategoriesOnlyRefillsTheValues)
{
    const uint32_t cat = HLinkLogic::AddCategory("C", "");
    const uint32_t id = HLinkLogic::AddLink(cat, Args({{"Name", "P"}, {"URL", "https://p/"}, {"Memo", "m"}}));
    Commit();
    // The category stays, and the values are replaced as a whole: Memo is not among the arguments,
    // so the old "m" becomes empty.
    HLinkLogic::ModifyLink(id, cat, cat, Args({{"Name", "Q"}, {"URL", "mailto:q@example.com"}}));
    Commit();
    HObject* link = HLinkLogic::GetLinks()->GetByID(id);
    EXPECT_EQ(Text(link, "Name"), "Q");
    EXPECT_EQ(Text(link, "URL"), "mailto:q@example.com");
    EXPECT_EQ(Text(link, "Memo"), "");
    EXPECT_EQ(Members(Relation(HLinkLogic::GetCategory(cat), "Links", RELATION_LIST)), std::set<uint32_t>{id});
    // The unknown link is reported although both category ids are 0 and equal. This differs from
    // MoveLinks, which accepts a missing link when the ids are equal.
    EXPECT_EQ(Outcome([] { HLinkLogic::ModifyLink(424242, 0, 0, Args({})); }), 15303);
    // A refused value leaves the link in its category: nothing moved first.
    EXPECT_EQ(Outcome([&] { HLinkLogic::ModifyLink(id, cat, 0, Args({{"URL", "javascript:x"}})); }), 14005);
    EXPECT_FALSE(store.HasChanges());
    // Here the URL is fine and the new category is missing. The new values must not be left on the
    // link when the move cannot be made.
    EXPECT_EQ(Outcome([&] { HLinkLogic::ModifyLink(id, cat, 424243, Args({{"URL", "https://r/"}})); }), 15304);
    EXPECT_FALSE(store.HasChanges());
}

TEST_F(LinkLogicTest, DeleteAllDropsEveryListAndTheDraftKeepsTexts)
{
    const uint32_t cat = HLinkLogic::AddCategory("C", "");
    const uint32_t plain = HLinkLogic::AddLink(cat, Args({{"Name", "P"}, {"URL", "https://p/"}}));
    const uint32_t app = HLinkLogic::AddLink(0, Args({{"Name", "A"}, {"URL", "https://a/"}, {"AppId", "x"}}));
    Commit();
    // One call removes the category, the plain link and the application link; each id is then
    // looked up in the store itself, not just in the lists.
    HLinkLogic::DeleteAll();
    Commit();
    EXPECT_FALSE(store.Contains(cat));
    EXPECT_FALSE(store.Contains(plain));
    EXPECT_FALSE(store.Contains(app));
    EXPECT_EQ(HLinkLogic::GetLinks()->GetCount(), 0);

    // A draft keeps what was typed. Name and LinkType are stored side by side even for a
    // separator, where AddLink would have dropped the name.
    HLinkLogic::SaveLinkDraft(Args({{"Name", "n"}, {"LID", "12"}, {"LinkType", "Separator"}}));
    Commit();
    // The draft hangs below the user's personal object as Draft and then Link, so it is reached as
    // a child and not through the link lists.
    HObject* draft = GetChildObject(GetChildObject(HLinkLogic::GetPersonal(), "Draft", 0, nullptr), "Link", 0, nullptr);
    EXPECT_EQ(Text(draft, "Name"), "n");
    EXPECT_EQ(Text(draft, "LID"), "12");
    EXPECT_EQ(Text(draft, "LinkType"), "Separator");
    EXPECT_EQ(Text(draft, "IconId"), "");
}

// The value filler's URL table: trimmed, fixed schemes only (no extra list
// is configured here), 14005 as an HQVException, 10204 for bad UTF-8, and
// nothing written by a refusal.
TEST_F(LinkLogicTest, LinkValuesURLTable)
{
    // Each row gives the input, the expected code (-1 for success) and the stored URL. The scheme
    // test ignores letter case but keeps the spelling, as the MAILTO row shows, and a text without
    // a scheme is accepted as relative. In the last row the byte 0xc3 needs a continuation byte
    // and "(" is none, so the encoding error is reported although https is allowed.
    const struct {
        const char* url;
        int code;
        // Null marks a refusal: the URL must then still be "before" and the Memo must still be
        // empty.
        const char* stored;
    } cases[] = {
        {"https://example.com/", -1, "https://example.com/"},
        {"  http://example.com/ \t", -1, "http://example.com/"},
        {"MAILTO:a@example.com", -1, "MAILTO:a@example.com"},
        {"file://server/share", 14005, nullptr},
        {"ftp://example.com/", 14005, nullptr},
        {"relative/page.html", -1, "relative/page.html"},
        {"", -1, ""},
        {"javascript:alert(1)", 14005, nullptr},
        {" \tJavaScript:alert(1)", 14005, nullptr},
        {"data:text/html,<script>", 14005, nullptr},
        {"vbscript:x", 14005, nullptr},
        {"notes://server/db", 14005, nullptr},
        {"https://\xc3(", 10204, nullptr},
    };
    HLinkLogic::GetLinks();
    for (const auto& c : cases) {
        // A new object for each row, so that no value of an earlier row can pass for a result of
        // this one.
        HTarget* link = InterfaceOf<HTarget>(store.CreateObject("Object"));
        link->SetProperty("URL", "before");
        const Form args = Args({{"Name", "n"}, {"URL", c.url}, {"Memo", "m"}});
        EXPECT_EQ(Outcome([&] { SetLinkValues(link, args); }), c.code) << c.url;
        if (c.code == 14005) {
            // The second call works on the same object; this is fine because the first one was
            // refused and wrote nothing.
            EXPECT_TRUE(IsQVException([&] { SetLinkValues(link, args); })) << c.url;
        }
        EXPECT_EQ(Text(link, "URL"), c.stored ? c.stored : "before") << c.url;
        EXPECT_EQ(Text(link, "Memo"), c.stored ? "m" : "") << c.url;
    }
    HTarget* link = InterfaceOf<HTarget>(store.CreateObject("Object"));
    // The name holds the first two bytes of a three-byte character. A good URL does not save it:
    // the text check covers the name too.
    EXPECT_EQ(Outcome([&] { SetLinkValues(link, Args({{"Name", "\xe3\x81"}, {"URL", "https://x/"}})); }), 10204);
    // The same refusal must come through AddLink, which shows that it passes its arguments through
    // these checks.
    EXPECT_EQ(Outcome([] { HLinkLogic::AddLink(0, Args({{"Name", "n"}, {"URL", "javascript:x"}})); }), 14005);
}

// Each refusal of each actor: the code, and the store as it was.
TEST_F(LinkLogicTest, OnlyTheOwnListsOfTheSignedInUser)
{
    const uint32_t cat = HLinkLogic::AddCategory("Own", "");
    const uint32_t link = HLinkLogic::AddLink(cat, Args({{"Name", "L"}, {"URL", "https://l/"}}));
    // Each of the other users reads their lists once, and the result is committed before the first
    // snapshot. Whatever a first read may create is then in place and cannot look like a change
    // made by a refused call.
    for (uint32_t user : {second, administrator}) {
        ActAs(user);
        HLinkLogic::GetLinks();
        HLinkLogic::GetCategories();
        HLinkLogic::GetAppLinkList();
    }
    Commit();
    // The order of these calls is tied to the code lists below: codes[i] belongs to calls[i]. A
    // new call needs a code at the same place in each actor's list.
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"ModifyCategory", [&] { HLinkLogic::ModifyCategory(cat, "X", ""); }},
        {"DeleteCategory", [&] { HLinkLogic::DeleteCategory(cat); }},
        {"AddLink", [&] { HLinkLogic::AddLink(cat, Args({{"Name", "n"}, {"URL", "https://n/"}})); }},
        {"ModifyLink", [&] { HLinkLogic::ModifyLink(link, cat, cat, Args({{"Name", "n"}})); }},
        {"MoveLinks", [&] { HLinkLogic::MoveLinks(IdArray({link}), cat, 0); }},
        {"MoveLinksTo", [&] { HLinkLogic::MoveLinks(IdArray({link}), 0, cat); }},
    };
    // User 0 is the guest and fails with 10102 whatever the call. For the two other users the
    // owner's ids simply do not exist: 15304 for a category, 15303 for a link. The administrator
    // gets the same codes as an ordinary second user. MoveLinksTo gives 15304 because the target
    // category is looked up before the links.
    const struct {
        const char* actor;
        uint32_t user;
        std::vector<int> codes;
    } actors[] = {
        {"guest", 0, {10102, 10102, 10102, 10102, 10102, 10102}},
        {"second user", second, {15304, 15304, 15304, 15303, 15303, 15304}},
        {"administrator", administrator, {15304, 15304, 15304, 15303, 15303, 15304}},
    };
    for (const auto& actor : actors) {
        ActAs(actor.user);
        for (size_t i = 0; i < std::size(calls); ++i) {
            const StoreSnapshot before(store);
            EXPECT_EQ(Outcome(calls[i].call), actor.codes[i]) << actor.actor << " " << calls[i].name;
            EXPECT_TRUE(before.Unchanged()) << actor.actor << " " << calls[i].name;
            // Ends the refused call's work, so that the next snapshot starts from the committed
            // state.
            Rollback();
        }
    }
    ActAs(0);
    // The guest's remaining calls. They name nothing that belongs to the owner, so the refusal can
    // only come from the missing sign-in.
    for (const auto& call : std::vector<std::function<void()>>{
             [] { HLinkLogic::AddCategory("n", ""); }, [] { HLinkLogic::DeleteLinks(IdArray({1})); },
             [] { HLinkLogic::DeleteAll(); }, [] { HLinkLogic::SaveLinkDraft(Args({})); }}) {
        const StoreSnapshot before(store);
        EXPECT_EQ(Outcome(call), 10102);
        EXPECT_TRUE(before.Unchanged());
    }
    // Another user's DeleteLinks and DeleteAll reach only their own lists.
    ActAs(second);
    // No exception here: the owner's link is not in this user's lists, so the id counts as missing
    // and the result is 0.
    EXPECT_EQ(HLinkLogic::DeleteLinks(IdArray({link})), 0);
    HLinkLogic::DeleteAll();
    Commit();
    ActAs(owner);
    EXPECT_EQ(Members(HLinkLogic::GetLinks()), std::set<uint32_t>{link});
    // The owner can still change the same link with the same ids, so the earlier refusals were due
    // to the actor and not to the arguments.
    HLinkLogic::ModifyLink(link, cat, 0, Args({{"Name", "own"}, {"URL", "https://own/"}}));
    Commit();
    EXPECT_EQ(Text(HLinkLogic::GetLinks()->GetByID(link), "Name"), "own");
}

// A model of the three kinds of object follows random operations; after
// every step that succeeds the store, committed and reloaded, holds what the
// model holds, read through the lists and relations.
TEST_F(LinkLogicTest, RandomOperationsFollowAModel)
{
    // A link is in plain or in apps, not in both. Names and URLs of links are not modelled; only
    // membership is compared.
    struct Model {
        std::map<uint32_t, std::string> categories;  // id -> name
        std::map<uint32_t, uint32_t> plain;           // link -> category (0: none)
        std::map<uint32_t, std::string> apps;         // link -> lower-case app id
    } model;
    // The seed is fixed and the raw generator output is used without a distribution, so the
    // numbers drawn are the same with each standard library and a failing step can be repeated.
    std::mt19937 random(26120);
    const char* appIDs[] = {"Mail", "mail", "Todo", "TODO", "report"};
    const auto lower = [](std::string text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Mostly an existing category; about one time in five, or when there is none, either 0 (no
    // category) or 999999, which stands for a missing one.
    const auto anyCategory = [&]() -> uint32_t {
        if (model.categories.empty() || random() % 5 == 0)
            return random() % 2 ? 0 : 999999;
        auto it = model.categories.begin();
        std::advance(it, random() % model.categories.size());
        return it->first;
    };
    // Draws from both kinds of links, and gives the missing id 888888 about one time in six or
    // when no link exists.
    const auto anyLink = [&]() -> uint32_t {
        std::vector<uint32_t> ids;
        for (const auto& [id, c] : model.plain)
            ids.push_back(id);
        for (const auto& [id, a] : model.apps)
            ids.push_back(id);
        if (ids.empty() || random() % 6 == 0)
            return 888888;
        return ids[random() % ids.size()];
    };
    for (int step = 0; step < 400; ++step) {
        const int kind = static_cast<int>(random() % 7);
        int expected = -1;
        int got = -1;
        if (kind == 0) {
            // Only six names, so clashes with an existing category come up soon and often.
            const std::string name = "c" + std::to_string(random() % 6);
            bool used = false;
            for (const auto& [id, n] : model.categories)
                used |= n == name;
            expected = used ? 15301 : -1;
            uint32_t id = 0;
            got = Outcome([&] { id = HLinkLogic::AddCategory(name.c_str(), ""); });
            if (got == -1)
                model.categories[id] = name;
        } else if (kind == 1) {
            const uint32_t cat = anyCategory();
            const bool asApp = random() % 3 == 0;
            const char* app = appIDs[random() % 5];
            const bool badURL = random() % 8 == 0;
            // The category matters only for a plain link, since an application link ignores it.
            // When URL and category are both bad the next statement puts 15304 back: with category
            // 999999 and a javascript URL this line yields 14005, but AddLink looks for the
            // category first.
            expected = badURL ? 14005 : (!asApp && cat != 0 && !model.categories.count(cat) ? 15304 : -1);
            if (badURL && !asApp && cat != 0 && !model.categories.count(cat))
                expected = 15304;
            uint32_t id = 0;
            const Form args = asApp ? Args({{"Name", "n"}, {"URL", badURL ? "javascript:x" : "https://x/"},
                                                   {"AppId", app}})
                                           : Args({{"Name", "n"}, {"URL", badURL ? "javascript:x" : "https://x/"}});
            got = Outcome([&] { id = HLinkLogic::AddLink(cat, args); });
            if (got == -1) {
                if (asApp)
                    model.apps[id] = lower(app);
                else
                    model.plain[id] = cat;
            }
        } else if (kind == 2 || kind == 3) {
            const uint32_t id = anyLink();
            // The old category is drawn without regard to where the link really is. It matters
            // only through its comparison with the new one.
            const uint32_t oldCat = random() % 2 ? anyCategory() : 0;
            const uint32_t newCat = random() % 2 ? anyCategory() : oldCat;
            const bool known = model.plain.count(id) || model.apps.count(id);
            const bool moves = oldCat != newCat;
            // The order of the tests is the order of the checks in MoveLinks: target category,
            // then link. With equal ids neither test applies and success is expected, even for a
            // missing link.
            if (moves && newCat != 0 && !model.categories.count(newCat))
                expected = 15304;
            else if (moves && !known)
                expected = 15303;
            got = Outcome([&] { HLinkLogic::MoveLinks(IdArray({id}), oldCat, newCat); });
            if (got == -1 && moves) {
                // A successful move makes a plain link of an application link. For a link that was
                // plain already the erase does nothing.
                model.apps.erase(id);
                model.plain[id] = newCat;
            }
        } else if (kind == 4) {
            const uint32_t id = anyLink();
            const bool known = model.plain.count(id) || model.apps.count(id);
            expected = -1;
            // Called directly, because a missing id is reported by the result and not by an
            // exception. The step counts as a success either way and goes on to the comparison.
            const int result = HLinkLogic::DeleteLinks(IdArray({id}));
            EXPECT_EQ(result, known ? 1 : 0) << step;
            model.plain.erase(id);
            model.apps.erase(id);
        } else if (kind == 5) {
            const uint32_t cat = anyCategory();
            bool holds = false;
            for (const auto& [id, c] : model.plain)
                holds |= c == cat;
            // Existence is tested first. For category 0 the loop may well find links without a
            // category, but 0 is no category, so the answer is 15304 and not 15302.
            expected = !model.categories.count(cat) ? 15304 : holds ? 15302 : -1;
            got = Outcome([&] { HLinkLogic::DeleteCategory(cat); });
            if (got == -1)
                model.categories.erase(cat);
        } else {
            const uint32_t id = anyLink();
            const bool known = model.plain.count(id) || model.apps.count(id);
            expected = known ? -1 : 15303;
            // Both categories are 0 and hence equal, so the link stays where it is. An application
            // link stays one although the arguments carry no AppId, and the model needs no update.
            got = Outcome([&] { HLinkLogic::ModifyLink(id, 0, 0, Args({{"Name", "m"}, {"URL", "http://m/"}})); });
        }
        ASSERT_EQ(got, expected) << "step " << step << " kind " << kind;
        // The model was not touched by a refused step. The rollback brings the store back to the
        // same state, so there is nothing new to compare.
        if (got != -1) {
            Rollback();
            continue;
        }
        Commit();
        std::set<uint32_t> categories;
        for (const auto& [id, n] : model.categories) {
            categories.insert(id);
            std::set<uint32_t> inCategory;
            for (const auto& [link, c] : model.plain)
                if (c == id)
                    inCategory.insert(link);
            // Checks the relation from the category's side; the comparison with GetLinks below
            // covers the list of all plain links, with or without a category.
            ASSERT_EQ(Members(Relation(HLinkLogic::GetCategory(id), "Links", RELATION_LIST)), inCategory) << step;
        }
        ASSERT_EQ(Members(HLinkLogic::GetCategories()), categories) << step;
        std::set<uint32_t> plain;
        for (const auto& [id, c] : model.plain)
            plain.insert(id);
        ASSERT_EQ(Members(HLinkLogic::GetLinks()), plain) << step;
        // Groups the links by lower-case id, as the entries do. Entries that have lost their last
        // link do not appear here and are not looked at.
        std::map<std::string, std::set<uint32_t>> byApp;
        std::set<uint32_t> appLinks;
        for (const auto& [id, a] : model.apps) {
            byApp[a].insert(id);
            appLinks.insert(id);
        }
        ASSERT_EQ(Members(HLinkLogic::GetAppLinkList()), appLinks) << step;
        for (const auto& [app, ids] : byApp)
            ASSERT_EQ(Members(Relation(HLinkLogic::FindAppEntry(app.c_str()), "Links", RELATION_LIST)), ids) << step;
    }
}

} // namespace
