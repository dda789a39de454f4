// The user list search: the notice address and the custom field values as
// searchable properties, item conditions over the "Items" record, the
// getter's reset, and random user lists searched by text and by conditions
// over every operator, paged through first, middle and last pages, against
// a brute-force model of the hit set (the conditions judged by the Python
// model of the detailed search).
#include "QVObject/admin/HUserSearch.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../common/OneStoreTestSystem.h"
#include "../common/RandomConditionValues.h"
#include "../common/SearchValueJson.h"
#include "ScopedTimeZone.h"
#include "ScratchDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "ValueMakers.h"
#include "objects/model/HCollectionItem.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/access/HUsers.h"

namespace {

using IdVector = std::vector<uint32_t>;

// Builds a store in which "Users" holds the users and Config/UserList/Items holds the definitions
// of the custom fields. A user's own custom values sit in a record called "Items" on the user,
// keyed by the id of the definition, so a test adds definitions first and then fills records with
// the ids it got back.
class UserSearch : public ::testing::Test {
protected:
    UserSearch()
    {
        EXPECT_TRUE(store.Create((scratch.Path() + "/quaden.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        users = AddRootChild<HContainerList>(store, "Users", HUsers::kClassName);
        auto* config = AddRootChild(store, "Config");
        auto* userList = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(config->SetObject("UserList", userList), 1);
        definitions = dynamic_cast<HContainerList*>(store.CreateObject("List"));
        EXPECT_EQ(userList->SetObject("Items", definitions), 1);
    }
    ~UserSearch() override { store.Close(nullptr); }

    // The returned id is the key for SetValue on a user's record and also the item to name in a
    // condition.
    uint32_t AddDefinition(const char* type)
    {
        auto* definition = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(definitions->AddTail(definition), 1);
        definition->SetProperty("Type", type);
        return definition->GetID();
    }
    HTarget* AddUser(const char* name, const char* mail)
    {
        auto* user = dynamic_cast<HTarget*>(store.CreateObject("User"));
        EXPECT_EQ(users->AddTail(user), 1);
        user->SetProperty("Name", name);
        // An empty mail leaves the property unset instead of storing an empty text, so the user
        // has no address at all.
        if (*mail)
            user->SetProperty("Mail", mail);
        return user;
    }
    // The flag selects which address gets the notices, and the "Smart" child carries the phone's
    // address. Passing nullptr leaves the child out, which gives a user whose flag may point at an
    // address that does not exist.
    static void SetSmart(HTarget* user, int32_t notifySmart, const char* smartMail)
    {
        user->SetProperty("NotifySmart", IntegerValue(notifySmart));
        if (smartMail) {
            auto* smart = dynamic_cast<HTarget*>(user->GetStore()->CreateObject("Object"));
            EXPECT_EQ(user->SetObject("Smart", smart), 1);
            smart->SetProperty("Mail", smartMail);
        }
    }
    static HRecord* Items(HTarget* user)
    {
        // The record is created on the first call and reused later. Calling this without setting a
        // value leaves an empty record, which is a different state from having no record.
        if (!user->GetObject("Items")) {
            EXPECT_EQ(user->SetObject("Items", user->GetStore()->CreateObject("Record")), 1);
        }
        return InterfaceOf<HRecord>(user->GetObject("Items"));
    }
    // The process's search over the users, searching the text in fields.
    HUserSearch* TextSearch(const char* text, std::initializer_list<const char*> fields, int32_t rows = 0)
    {
        // The getter has to come first because it clears the text and fields of the shared search;
        // anything set earlier would be lost. It does not clear Rows, so Rows is set on every
        // call, even when it is 0, to keep a page size from an earlier test from leaking in.
        HUserSearch* search = GetUserSearch(users);
        for (const char* field : fields)
            search->GetSearchItems().Add(TextValue(field));
        search->SetProperty("SearchText", TextValue(text));
        search->SetProperty("Rows", IntegerValue(rows));
        return search;
    }
    static IdVector Page(HUserSearch* search)
    {
        IdVector ids;
        // Asking for the iterator is what runs the search, so the tests read HID, PID and NID only
        // after this helper has returned.
        for (HIterator* it = search->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }

    // The declaration order matters: the system refers to the store, and the store's file lies in
    // the scratch folder, so destruction in reverse order removes the folder last.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    OneStoreTestSystem system{store};
    HContainerList* users = nullptr;
    HContainerList* definitions = nullptr;
};

} // namespace

TEST_F(UserSearch, NotifyMailIsTheAddressTheNoticesGoTo)
{
    HTarget* own = AddUser("own", "own@example.jp");
    SetSmart(own, 0, "own-phone@example.jp");
    HTarget* phone = AddUser("phone", "desk@example.jp");
    SetSmart(phone, 1, "phone@example.jp");
    HTarget* noPhone = AddUser("nophone", "nophone@example.jp");
    SetSmart(noPhone, 1, nullptr);
    // With the flag at 0 the user's own Mail counts and the phone's address is not found; with the
    // flag at 1 it is the other way round, so "desk" finds nobody. "PHONE@" shows that case is
    // ignored, and "example.jp" returns the hits in list order.
    const struct {
        const char* text;
        IdVector found;
    } cases[] = {
        {"own@", {own->GetID()}},
        {"own-phone", {}},
        {"PHONE@", {phone->GetID()}},
        {"desk", {}},
        // Notices of a user without the phone's child go nowhere.
        {"nophone", {}},
        {"example.jp", {own->GetID(), phone->GetID()}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page(TextSearch(c.text, {"NotifyMail"})), c.found) << c.text;
    // "Mail" itself is the stored address.
    EXPECT_EQ(Page(TextSearch("desk", {"Mail"})), IdVector{phone->GetID()});
}

TEST_F(UserSearch, ItemsSearchesTheCustomFieldsButNotFiles)
{
    const uint32_t text = AddDefinition("Text");
    // The type is deliberately in lower case here, while the random test uses "File"; values of
    // both must stay out of the text search.
    const uint32_t file = AddDefinition("file");
    const uint32_t select = AddDefinition("Select");
    HTarget* a = AddUser("a", "");
    Items(a)->SetValue(text, TextValue("Sales Tokyo"));
    Items(a)->SetValue(file, TextValue("photo-report.jpg"));
    HTarget* b = AddUser("b", "");
    // A number is searched by its text form, so the word "2023" finds it.
    Items(b)->SetValue(select, IntegerValue(2023));
    AddUser("c", "")->SetProperty("Items", "report 2023 tokyo");  // a property, never the custom fields

    EXPECT_EQ(Page(TextSearch("tokyo", {"Items"})), IdVector{a->GetID()});
    EXPECT_EQ(Page(TextSearch("report", {"Items"})), IdVector{});
    EXPECT_EQ(Page(TextSearch("2023", {"Items"})), IdVector{b->GetID()});
    // Both words must be found, but they need not come from the same field. Here the custom field
    // supplies both and Name adds nothing.
    EXPECT_EQ(Page(TextSearch("sales tokyo", {"Items", "Name"})), IdVector{a->GetID()});
    // Without definitions nothing is searched.
    definitions->RemoveAll();
    EXPECT_EQ(Page(TextSearch("tokyo", {"Items"})), IdVector{});
}

TEST_F(UserSearch, ItemConditionsJudgeTheItemsRecordAndItsEmptyValue)
{
    const uint32_t item = AddDefinition("Text");
    HTarget* filled = AddUser("filled", "");
    // The condition further down gives "1" as text, and it still matches this stored integer.
    Items(filled)->SetValue(item, IntegerValue(1));
    HTarget* emptyRecord = AddUser("empty", "");
    Items(emptyRecord);
    HTarget* noRecord = AddUser("none", "");
    HUserSearch* search = GetUserSearch(users);
    // Operator 12: the flag is not set, which an empty value is not.
    ASSERT_TRUE(search->AddCondition(IntegerValue(static_cast<int32_t>(item)), TextValue(""), 12));
    EXPECT_EQ(Page(search), (IdVector{emptyRecord->GetID(), noRecord->GetID()}));
    // Fetching the search again drops the first condition. Had it stayed, joining the two by "and"
    // would match nobody and joining them by "or" would match all three users.
    search = GetUserSearch(users);
    ASSERT_TRUE(search->AddCondition(IntegerValue(static_cast<int32_t>(item)), TextValue("1"), 3));
    EXPECT_EQ(Page(search), IdVector{filled->GetID()});
}

TEST_F(UserSearch, TheGetterResetsAndRefusesNonCollections)
{
    AddUser("alpha", "");
    HUserSearch* search = TextSearch("alpha", {"Name"}, 5);
    EXPECT_EQ(Page(search).size(), 1u);
    // The refused call still resets the search. The pointer from the call before refers to the
    // same process-wide object, so the cleared state can be checked through it.
    EXPECT_EQ(GetUserSearch(users->GetObject("missing")), nullptr);
    // The reset left no text, fields or Content: nothing is searched.
    EXPECT_EQ(search->GetContent(), nullptr);
    EXPECT_TRUE(search->GetSearchText().IsEmpty());
    EXPECT_FALSE(search->HasSearchFields());
    // Rows survives the reset, so a caller that wants another page size must set it.
    EXPECT_EQ(search->GetProperty("Rows")->GetInt(), 5);
}

TEST_F(UserSearch, OnlyTheLoggedInUserStaysLoaded)
{
    const uint32_t me = AddUser("me", "")->GetID();
    const uint32_t other = AddUser("other", "")->GetID();
    // The users must be on disk before the store is closed, because the test goes on with what the
    // reopened store loads.
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    store.Close(nullptr);
    ASSERT_TRUE(store.Open((scratch.Path() + "/quaden.odbx").c_str(), 3, nullptr, 10, nullptr)) << store.GetErrorText();
    // The list pointer from the constructor belonged to the closed store and has to be fetched
    // again.
    users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
    system.loginUser = users->GetByID(me);
    ASSERT_NE(system.loginUser, nullptr);
    // A text that matches nobody makes the search look at both users and keep neither as a hit.
    EXPECT_TRUE(Page(TextSearch("nobody", {"Name"})).empty());
    std::map<uint32_t, HPersist*> loaded;
    // The entries are walked directly and asked only for what is already loaded. Fetching the
    // users through GetByID would load them and spoil the check.
    for (auto* position = users->GetMembers().GetHeadPosition(); position; position = position->pNext) {
        HCollectionItem* item = HContainerList::MemberList::ItemAt(position);
        loaded[item->GetID()] = item->GetLoadedObject();
    }
    // The session's user is the object the list holds; what the walk
    // loaded for nothing went again.
    EXPECT_EQ(loaded[me], system.loginUser);
    EXPECT_EQ(loaded[other], nullptr);
    EXPECT_EQ(std::string(system.loginUser->GetProperty("Name")->GetString()), "me");
}

namespace {

// A user as the model sees it.
struct ModelUser {
    uint32_t id = 0;
    // A missing key means the user has no such value. Custom fields use the decimal id as key, and
    // file fields are included because conditions may judge them.
    std::map<std::string, HValue> fields;  // Name, Mail, NotifyMail, and the item ids
    // File fields are left out here, since the text search skips them although conditions do not.
    std::vector<std::string> itemTexts;    // the values of the non-file custom fields
};

// "ab" and "AB" differ only in case, and the digit words can also turn up inside random numbers,
// so both case folding and number text get exercised.
const char* const kWords[] = {"ab", "AB", "cd", "tokyo", "00", "7", "2024"};

std::string RandomText(RandomConditionValues& random)
{
    std::string text;
    // One to three words are joined without a space, giving texts such as "cd007", so a hit is
    // often in the middle of a text instead of at a word's start.
    for (size_t n = 1 + random.Pick(3); n > 0; --n)
        text += kWords[random.Pick(std::size(kWords))];
    return text;
}

bool Contains(const HValue& value, const std::string& word)
{
    std::string haystack = value.IsEmpty() ? "" : value.GetString();
    std::string needle = word;
    // Only ASCII letters are folded, which is enough for the words used here.
    auto lower = [](std::string& s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    };
    lower(haystack);
    lower(needle);
    // An empty word must not count as found; find would otherwise report it at position 0 of every
    // text.
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

// Every word must occur in at least one of the fields, but different words may be found in
// different fields: "ab" in Name and "7" in Mail is a hit for the two together. With no fields or
// no words the result is no hit.
bool ModelTextHit(const ModelUser& user, const std::vector<std::string>& fields, const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        bool found = false;
        for (const std::string& field : fields) {
            if (field == "Items") {
                for (const std::string& text : user.itemTexts)
                    found = found || Contains(TextValue(text.c_str()), word);
            } else {
                auto value = user.fields.find(field);
                found = found || (value != user.fields.end() && Contains(value->second, word));
            }
        }
        if (!found)
            return false;
    }
    return !words.empty();
}

// The pages a list search of rows gives over the hits, walked from HID 0
// by NID, then the last page: {HID, PID, NID, ids} each.
struct ModelPage {
    int32_t hid, pid, nid;
    IdVector ids;
};

// For the hits 11 to 15 and two rows the walk gives {11, 12}, {13, 14} and {15}, the second with
// HID 13, PID 11 and NID 15. The last page is then counted back from the end: {14, 15} with HID
// 14, PID 12 and NID 0. It can therefore overlap the walked pages, and callers rely on it being
// the final element.
std::vector<ModelPage> ModelPages(const IdVector& hits, size_t rows)
{
    std::vector<ModelPage> pages;
    // An index past the end gives 0, which is how "no next page" is expressed in NID.
    auto at = [&](size_t i) { return i < hits.size() ? static_cast<int32_t>(hits[i]) : 0; };
    for (size_t start = 0; start < hits.size(); start += rows) {
        const size_t end = std::min(hits.size(), start + rows);
        pages.push_back({at(start), start == 0 ? 0 : at(start - std::min(start, rows)), at(end),
                         IdVector(hits.begin() + static_cast<long>(start), hits.begin() + static_cast<long>(end))});
    }
    if (hits.empty())
        pages.push_back({0, 0, 0, {}});
    const size_t last = hits.size() > rows ? hits.size() - rows : 0;
    // When fewer than a full page of hits lies before the last page, PID stops at the first hit:
    // three hits and two rows start the last page at index 1, and PID is the hit at index 0.
    pages.push_back({at(last), last == 0 ? 0 : at(last - std::min(last, rows)), 0,
                     IdVector(hits.begin() + static_cast<long>(last), hits.end())});
    return pages;
}

} // namespace

TEST_F(UserSearch, RandomSearchesAndPagesAgreeWithTheModel)
{
    // A fixed zone keeps date values from being judged differently on machines with other local
    // times.
    ScopedTimeZone zone("Asia/Tokyo");
    RandomConditionValues random(5000);
    std::vector<uint32_t> itemIDs;
    // Runs parallel to itemIDs: the same index gives a definition's id and whether it is a file.
    std::vector<bool> isFile;
    for (const char* type : {"Text", "File", "Number", "Date"}) {
        itemIDs.push_back(AddDefinition(type));
        isFile.push_back(std::string(type) == "File");
    }
    std::vector<ModelUser> model;
    picojson::array described;
    for (int n = 0; n < 60; ++n) {
        // The reference is valid only until the next emplace_back, so everything about this user
        // is filled in within the one pass.
        ModelUser& user = model.emplace_back();
        const std::string name = RandomText(random);
        const std::string mail = random.Pick(4) ? RandomText(random) + "@x" : "";
        HTarget* stored = AddUser(name.c_str(), mail.c_str());
        user.id = stored->GetID();
        user.fields["Name"] = TextValue(name.c_str());
        if (!mail.empty())
            user.fields["Mail"] = TextValue(mail.c_str());
        const int32_t notifySmart = static_cast<int32_t>(random.Pick(2));
        const std::string phone = RandomText(random) + "@phone";
        const bool hasSmart = random.Pick(3) != 0;
        SetSmart(stored, notifySmart, hasSmart ? phone.c_str() : nullptr);
        // Restates the notice rule for the model: flag 0 needs a Mail, any other flag needs the
        // phone's child. In the remaining cases the key is left out, so the user has no notice
        // address.
        if (notifySmart == 0 && !mail.empty())
            user.fields["NotifyMail"] = TextValue(mail.c_str());
        else if (notifySmart != 0 && hasSmart)
            user.fields["NotifyMail"] = TextValue(phone.c_str());
        if (random.Pick(5)) {
            HRecord* items = Items(stored);
            for (size_t i = 0; i < itemIDs.size(); ++i) {
                // Texts of words for the text search, random values for the conditions.
                const HValue value = random.Pick(2) ? TextValue(RandomText(random).c_str()) : random.Value();
                // An empty value is skipped in the store and in the model alike, so both see the
                // field as absent.
                if (value.IsEmpty())
                    continue;
                items->SetValue(itemIDs[i], value);
                user.fields[std::to_string(itemIDs[i])] = value;
                if (!isFile[i])
                    user.itemTexts.push_back(value.GetString());
            }
        }
        picojson::object fields;
        for (const auto& [field, value] : user.fields)
            fields[field] = Describe(value);
        described.emplace_back(fields);
    }
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();

    // Text searches: one or two words over a random choice of fields.
    const char* const kFields[] = {"Name", "Mail", "NotifyMail", "Items"};
    struct Trial {
        // Hits are in the order of the user list, because the pages are cut from them by position.
        IdVector hits;
        // Called anew for every page, since each page starts from a freshly reset search. The
        // lambdas stored here capture by value because the loop variables they use are gone by the
        // time they run.
        std::function<void(HUserSearch*)> prepare;
    };
    std::vector<Trial> trials;
    for (int t = 0; t < 40; ++t) {
        std::vector<std::string> fields;
        // Each field is taken with an even chance, so the choice may be empty; the model then
        // expects no hits.
        for (const char* field : kFields)
            if (random.Pick(2))
                fields.push_back(field);
        std::vector<std::string> words{kWords[random.Pick(std::size(kWords))]};
        if (random.Pick(2))
            words.push_back(kWords[random.Pick(std::size(kWords))]);
        IdVector hits;
        for (const ModelUser& user : model)
            if (ModelTextHit(user, fields, words))
                hits.push_back(user.id);
        const std::string text = words.size() == 1 ? words[0] : words[0] + " " + words[1];
        trials.push_back({hits, [fields, text](HUserSearch* search) {
                              for (const std::string& field : fields)
                                  search->GetSearchItems().Add(TextValue(field.c_str()));
                              search->SetProperty("SearchText", TextValue(text.c_str()));
                          }});
    }
    // Condition searches over the properties and the items, every operator.
    picojson::array searches;
    // The condition sets, the and flags, the searches and later the verdicts all share the index
    // t, so an entry must be added to each of the first three in every pass.
    std::vector<std::vector<std::tuple<HValue, std::string, int32_t>>> conditionSets;
    std::vector<int32_t> ands;
    for (int t = 0; t < 120; ++t) {
        picojson::array conditions;
        auto& set = conditionSets.emplace_back();
        for (size_t n = 1 + random.Pick(2); n > 0; --n) {
            // Values 0 to 2 pick Name, Mail or NotifyMail and higher ones a custom field: 4 is
            // itemIDs[1], the file. "Items" as a whole is never picked. The model names a custom
            // field by its decimal id, while the search takes the id as an integer.
            const size_t field = random.Pick(3 + itemIDs.size());
            const std::string modelItem = field < 3 ? kFields[field] : std::to_string(itemIDs[field - 3]);
            const HValue item = field < 3 ? TextValue(kFields[field]) : IntegerValue(static_cast<int32_t>(itemIDs[field - 3]));
            const std::string text = random.ConditionText();
            const int32_t op = random.Operator();
            set.emplace_back(item, text, op);
            conditions.push_back(ModelCondition(modelItem, text, op));
        }
        ands.push_back(static_cast<int32_t>(random.Pick(2)));
        searches.emplace_back(picojson::object{{"and", picojson::value(static_cast<double>(ands.back()))},
                                               {"conditions", picojson::value(conditions)},
                                               {"objects", picojson::value(described)}});
    }
    // All the searches go to the model in one run. Each answer is a string whose first character
    // tells whether the conditions were accepted, followed by one character per user in the order
    // of the model vector: "1010" is accepted with only the second user as a hit.
    const std::vector<std::string> verdicts = RunDetailedSearchModel(searches);
    // Stops the test here, because the loop below indexes the answers by t.
    ASSERT_EQ(verdicts.size(), conditionSets.size()) << "the model did not answer";
    for (size_t t = 0; t < conditionSets.size(); ++t) {
        if (verdicts[t][0] != '1')
            continue;  // refused conditions are the detailed search's own tests
        IdVector hits;
        for (size_t i = 0; i < model.size(); ++i)
            if (verdicts[t][1 + i] == '1')
                hits.push_back(model[i].id);
        trials.push_back({hits, [set = conditionSets[t], all = ands[t]](HUserSearch* search) {
                              // The flag and the conditions have to be set after the reset and
                              // before the first iteration.
                              search->SetAndFlag(all);
                              for (const auto& [item, text, op] : set)
                                  ASSERT_TRUE(search->AddCondition(item, TextValue(text.c_str()), op));
                          }});
    }
    // The 40 text searches are certain, so this asks for more than 60 accepted condition searches
    // and fails if the model refuses too many.
    ASSERT_GT(trials.size(), 100u);

    size_t nonEmpty = 0;
    auto runTrial = [&](const Trial& trial, size_t t) {
        // One to seven rows, drawn anew on each run, so a repeated trial is usually cut into
        // different pages.
        const size_t rows = 1 + random.Pick(7);
        // The list also contains the last page, so that one is entered by its HID here and through
        // kLastPage further down.
        for (const ModelPage& expected : ModelPages(trial.hits, rows)) {
            HUserSearch* search = GetUserSearch(users);
            trial.prepare(search);
            search->SetProperty("Rows", IntegerValue(static_cast<int32_t>(rows)));
            search->SetProperty("HID", IntegerValue(expected.hid));
            // A failed assertion leaves only this lambda, so the remaining trials still run.
            ASSERT_EQ(Page(search), expected.ids) << "trial " << t << " rows " << rows << " HID " << expected.hid;
            EXPECT_EQ(search->GetProperty("PID")->GetInt(), expected.pid) << "trial " << t;
            EXPECT_EQ(search->GetProperty("NID")->GetInt(), expected.nid) << "trial " << t;
        }
        // The last page asked for by HID -1.
        const ModelPage expected = ModelPages(trial.hits, rows).back();
        HUserSearch* search = GetUserSearch(users);
        trial.prepare(search);
        search->SetProperty("Rows", IntegerValue(static_cast<int32_t>(rows)));
        search->SetProperty("HID", IntegerValue(HListSearch::kLastPage));
        ASSERT_EQ(Page(search), expected.ids) << "trial " << t << " last page";
        // A search that does not run (no fields) leaves HID as it was set.
        if (!expected.ids.empty()) {
            // After the search has run, the request for the last page has been replaced by the id
            // of the first hit on it.
            EXPECT_EQ(search->GetProperty("HID")->GetInt(), expected.hid);
        }
        EXPECT_EQ(search->GetProperty("PID")->GetInt(), expected.pid);
        nonEmpty += !trial.hits.empty();
    };
    for (size_t t = 0; t < trials.size(); ++t)
        runTrial(trials[t], t);
    // The same searches once more in the same process give the same pages.
    for (size_t t = 0; t < 10; ++t)
        runTrial(trials[t], t);
    // Guards against agreement that means little because nearly every search found nothing.
    EXPECT_GT(nonEmpty, trials.size() / 3);
}
