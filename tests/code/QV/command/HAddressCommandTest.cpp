// The command object "Address" called as the address book pages call it:
// every name in any letter case, a person card made from the draft and
// found again by its mail address, groups filled from a dashed id list,
// private cards kept from other users, publication only from the posted
// form, and the bulk deletions' and the forms' own refusals.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QVObject/address/AddressDrafts.h"
#include "QVObject/address/AddressGroups.h"
#include "QVObject/address/AddressStore.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Adds the address book's store to the base fixture and three ways to make a call: Address runs
// one method as a given actor, AsHanako runs it as a second ordinary user, and Person goes through
// the draft calls to make a card. Each gives back the answer as text, so a refusal such as "code
// 10103" and a result such as an ID are compared in the same way.
class AddressCommand : public CommandFixture {
protected:
    // The base SetUp has to come first, as the store is created below the scratch directory that
    // it prepares. A failed ASSERT here keeps the test body from running, so no test works on a
    // missing store.
    void SetUp() override
    {
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/address.odbx").c_str(), 3, nullptr));
        // The store gets one object under the name "Address" as its root. Commit must come before
        // Close, or the root would not be in the file that the requests open.
        ASSERT_EQ(store.SetObject("Address", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    std::string Address(Actor actor, const char* method, const Parameters& parameters = {},
                        const std::vector<HValue>& arguments = {})
    {
        return Answer(actor, "Address", method, parameters, arguments);
    }
    // The same as hanako, a second ordinary user, from a posted form.
    std::string AsHanako(const char* method, const Parameters& parameters = {},
                         const std::vector<HValue>& arguments = {})
    {
        return InHanakosRequest([&] { return Call("Address", method, parameters, arguments); });
    }
    // Runs the given function in a posted request logged in as hanako and returns what it
    // answered, or "code N" if the request ended with a code other than 0. The callback may make
    // several calls, which then share one request.
    std::string InHanakosRequest(const std::function<std::string()>& read)
    {
        // Notes left by an earlier request would otherwise be read below as part of this answer.
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs["hanako"]);
            system.formPost = true;
            // The host is a local object, so its pointer is taken back with SetScriptHost(nullptr)
            // before the lambda returns and the object is gone.
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        // The last character, which ends the note, is cut off. With no notes at all, size() - 1
        // wraps to the largest size_t, and substr then returns the empty text instead of throwing.
        return code ? "code " + std::to_string(code) : Notes().substr(0, Notes().size() - 1);
    }
    // A person card of the shared book made by the actor from the draft.
    std::string Person(Actor actor, const char* last, const char* mail, bool isPrivate)
    {
        // The three draft calls run in one request and in this order: start a draft, fill it,
        // store it as a card. The answer of AddFromDraft is the new card's ID as text. On a
        // refusal it is "code N", which std::atoi turns into 0, so callers check for a number
        // above 0 before they use it.
        return InRequest(actor, [&] {
            Call("Address", "InitDraft");
            Call("Address", "UpdateDraft",
                 {{"LastName", TextValue(last)},
                  {"FirstName", TextValue("Taro")},
                  {"LastYomi", TextValue("やまだ")},
                  {"FirstYomi", TextValue("たろう")},
                  {"Mail", TextValue(mail)},
                  {"BID", IntegerValue(0)},
                  {"Private", IntegerValue(isPrivate ? 1 : 0)},
                  {"CompanyID", IntegerValue(0)}});
            return Call("Address", "AddFromDraft", {{"NoCompany", IntegerValue(1)}});
        });
    }
    // std::stoi throws on text that does not start with a number, such as "code 10103", so an ID
    // has to be checked before it is passed here.
    Parameters Card(const std::string& id) { return {{"ID", IntegerValue(std::stoi(id))}}; }
};

} // namespace

TEST_F(AddressCommand, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    // The number beside a name is the count of arguments below which the call answers null. A 0
    // means only that the count is not checked this way: DeleteAll stands here with 0 and still
    // refuses a call without its argument, with code 301, as a later test shows.
    ExpectEveryNameInAnyCase("Address", {
        {"ModifyPerson", 0},          {"ModifyCompany", 0},        {"ChangeCompany", 0},
        {"Delete", 0},                {"DeleteCompany", 0},        {"ChangeGroup", 0},
        {"ChangeGroups", 0},          {"OpenToPublic", 0},         {"DeleteAll", 0},
        {"DeleteMulti", 0},           {"DeleteAllPersonal", 0},    {"AddGroup", 0},
        {"ModifyGroup", 0},           {"DeleteGroup", 0},          {"AddCompanyItem", 0},
        {"ModifyCompanyItem", 0},     {"DeleteCompanyItem", 0},    {"ModifyCompanyFixedItem", 0},
        {"AddPersonItem", 0},         {"ModifyPersonItem", 0},     {"DeletePersonItem", 0},
        {"ModifyPersonFixedItem", 0}, {"AddUserItem", 0},          {"ModifyUserItem", 0},
        {"DeleteUserItem", 0},        {"ModifyUser", 0},           {"ImportCSV", 0},
        {"ImportCompanyCSV", 0},      {"SetPersonalView", 0},      {"SetPersonalUserView", 0},
        {"SetPersonalInfo", 2},       {"SetPersonalArgument", 0},  {"InitMailDraft", 0},
        {"InitMailDraftAddress", 3},  {"GetAddressByMail", 1},     {"FormatMailAddress", 1},
        {"AccessRead", 0},            {"SetCompanyUsers", 0},      {"AddQuery", 0},
        {"ModifyQuery", 0},           {"DeleteQuery", 0},          {"IsManager", 1},
        {"AccessManager", 0},         {"IsBookManager", 0},        {"NormalizeCompanyName", 1},
        {"InitDraft", 0},             {"UpdateDraft", 0},          {"GetDraftPerson", 0},
        {"GetDraftCompany", 0},       {"AddFromDraft", 0},         {"ClearCompanyDraft", 0},
        {"InitDraftCompany", 0},      {"UpdateDraftCompany", 0},   {"AddFromDraftCompany", 0},
        {"GetGeneralItem", 0},        {"AddressBookAdd", 0},       {"AddressBookModify", 0},
        {"AddressBookDelete", 0},     {"SetAddressBookAccessManager", 0}, {"IsBookReadAccess", 2},
        {"MovePersons", 0},           {"MoveCompanies", 0},
    });
}

TEST_F(AddressCommand, APersonMadeFromTheDraftIsFoundByItsMailAndGrouped)
{
    // Both cards have the same first name and the same readings, so only the last name and the
    // mail address tell them apart. A lookup by anything but the mail could return the wrong one.
    const std::string first = Person(kUser, "山田", "yamada@example.com", false);
    const std::string second = Person(kUser, "山本", "yamamoto@example.com", false);
    ASSERT_GT(std::atoi(first.c_str()), 0) << first;
    ASSERT_GT(std::atoi(second.c_str()), 0) << second;
    // The address is looked up out of a full mail header form: the name before it and the angle
    // brackets must not hinder the match. An unknown address answers "0", not null.
    EXPECT_EQ(Address(kUser, "GetAddressByMail", {}, {TextValue("Yamada <yamada@example.com>")}), first);
    EXPECT_EQ(Address(kUser, "GetAddressByMail", {}, {TextValue("nobody@example.com")}), "0");
    EXPECT_EQ(Address(kUser, "AccessRead", Card(first)), "(null)");

    // Both join a group from one dashed list with empty runs.
    const std::string group = Address(kUser, "AddGroup", {{"BID", IntegerValue(0)}, {"Name", TextValue("Friends")}});
    ASSERT_GT(std::atoi(group.c_str()), 0) << group;
    // With card IDs 5 and 6 the list reads "5--6-", which splits into 5, nothing, 6, nothing. The
    // empty pieces have to be skipped, and the 6 after the double dash must still be reached.
    EXPECT_EQ(Address(kUser, "ChangeGroups",
                      {{"BID", IntegerValue(0)},
                       {"Group", IntegerValue(std::stoi(group))},
                       {"AItem", TextValue((first + "--" + second + "-").c_str())},
                       {"DItem", TextValue("")}}),
              "(null)");
    // Reads the group in a request of its own, after the one that changed it has ended, so the
    // check sees what was stored and not what the changing request held in memory. The 0 is the
    // shared book's ID.
    const auto groupOf = [&](const std::string& id) {
        return InRequest(kUser, [&] {
            HObject* person = InterfaceOf<HCollection>(GetAddressPersonCards())->GetByID(std::stoul(id));
            return std::to_string(FindAddressPersonGroup(0, person));
        });
    };
    EXPECT_EQ(groupOf(first), group);
    EXPECT_EQ(groupOf(second), group);
    // The group exists and was accepted just before, so the missing BID is what brings the
    // refusal. A missing book is not taken as book 0.
    EXPECT_EQ(Address(kUser, "ChangeGroups", {{"Group", IntegerValue(std::stoi(group))}}), "code 15120")
        << "no book given";
}

TEST_F(AddressCommand, APrivateCardIsItsOwnersAndGoesPublicOnlyFromThePostedForm)
{
    const std::string card = Person(kUser, "田中", "tanaka@example.com", true);
    ASSERT_GT(std::atoi(card.c_str()), 0) << card;
    // The code tells the reasons apart: 15101 is a logged-in user who may not read this card,
    // 10102 a guest, and 10103 further down a user who may read or not but may not change it.
    EXPECT_EQ(AsHanako("AccessRead", Card(card)), "code 15101");
    EXPECT_EQ(Address(kGuest, "AccessRead", Card(card)), "code 10102");
    EXPECT_EQ(AsHanako("GetAddressByMail", {}), "(null)");

    // Taken after the card was made, so any difference found later comes from the refused calls in
    // between.
    const auto before = StoreRows();
    EXPECT_EQ(AsHanako("OpenToPublic", Card(card)), "code 10103");
    EXPECT_EQ(AsHanako("Delete", Card(card)), "code 10103");
    EXPECT_EQ(Address(kGuest, "OpenToPublic", Card(card)), "code 10102");
    // These two are stopped by how the request arrives, with 14011, before the right to the card
    // counts: one is a post without the session's key, the other a plain link.
    EXPECT_EQ(From(kPostWithoutKey, [&] { Call("Address", "OpenToPublic", Card(card)); }), 14011);
    EXPECT_EQ(From(kLink, [&] { Call("Address", "OpenToPublic", Card(card)); }), 14011);
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";

    // The owner's successful call comes after the stores were compared, since it does change them.
    // The same AccessRead by hanako that gave 15101 above now answers null.
    EXPECT_EQ(Address(kUser, "OpenToPublic", Card(card)), "(null)");
    EXPECT_EQ(AsHanako("AccessRead", Card(card)), "(null)") << "shared now";
}

TEST_F(AddressCommand, BulkDeletionsAndFormsRefuseWhatTheyCannotDo)
{
    // Two separate conditions are shown in turn: with a book but no argument the answer is 301,
    // and with the argument but no book it is 15120. The argument names the request parameter that
    // takes the result.
    EXPECT_EQ(Address(kAdmin, "DeleteAll", {{"BID", IntegerValue(0)}}), "code 301") << "no parameter name";
    EXPECT_EQ(Address(kAdmin, "DeleteAll", {}, {TextValue("More")}), "code 15120") << "no book";
    EXPECT_EQ(Address(kAdmin, "DeleteMulti", {{"BID", IntegerValue(-1)}}, {TextValue("More")}), "code 15120");
    EXPECT_EQ(Address(kAdmin, "AddressBookAdd", {{"Name", TextValue("")}}), "code 10204");
    // A name of two spaces is not empty as text but is refused as if no name were given.
    EXPECT_EQ(Address(kUser, "AddQuery", {{"BID", IntegerValue(0)}, {"Name", TextValue("  ")}}), "code 10204");
    // The refusal comes while the draft is being filled, so a private card for book 3 does not get
    // as far as AddFromDraft.
    EXPECT_EQ(Address(kUser, "UpdateDraft", {{"BID", IntegerValue(3)}, {"Private", IntegerValue(1)}}),
              "code 15123");
    // The answer of a deletion goes into the parameter it names.
    const std::string card = Person(kUser, "佐藤", "sato@example.com", false);
    ASSERT_GT(std::atoi(card.c_str()), 0) << card;
    // The first 0 is the method's own answer and the second is the value it left in the parameter
    // "More". Both are read in the same request, because the parameter belongs to that request's
    // arguments and is gone with it.
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            const std::string answer =
                                Call("Address", "DeleteAll", {{"BID", IntegerValue(0)}}, {TextValue("More")});
                            return answer + " " + GetRequestArgs().GetValue("More").GetString();
                        }),
              "0 0");
    // Asked in a new request, this shows that the 0 above meant a finished deletion: the mail
    // address no longer finds a card.
    EXPECT_EQ(Address(kUser, "GetAddressByMail", {}, {TextValue("sato@example.com")}), "0");
    // Two arguments are one fewer than the three this method needs, so the call answers null and
    // does not fail.
    EXPECT_EQ(Address(kUser, "InitMailDraftAddress", {}, {TextValue("a@example.com"), TextValue("")}), "(null)");
}

// Who may act on whose cards and books: once the administrator named taro
// the only manager of the shared book and of an added one, a guest and
// hanako are refused on taro's private card and on what only a manager or
// the administrator may change, and nothing of it reaches a store; taro or
// the administrator then succeed.
TEST_F(AddressCommand, CardsBooksAndSettingsRefuseWhoMayNotActOnThem)
{
    const HValue taroID = IntegerValue(static_cast<int32_t>(userIDs["taro"]));
    // This has to come before the refusals are collected: they rest on hanako not being a manager
    // of the shared book, and on taro being one.
    ASSERT_EQ(Address(kAdmin, "SetAddressBookAccessManager",
                      {{"BID", IntegerValue(0)}, {"Authorize", IntegerValue(1)}, {"Managers", taroID}}),
              "(null)");
    const std::string card = Person(kUser, "田中", "tanaka@example.com", true);
    ASSERT_GT(std::atoi(card.c_str()), 0) << card;
    ASSERT_EQ(Address(kAdmin, "AddressBookAdd", {{"Name", TextValue("Team")}}), "(null)");
    // AddressBookAdd answers null and not the new ID, so the ID is read from the collection in a
    // further request. The first book found is the right one because this test has added only one.
    // "none" stands for an empty collection and stops the test below.
    const std::string book = InRequest(kAdmin, [] {
        HIterator* walk = InterfaceOf<HCollection>(GetAddressBooks())->GetIterator();
        return walk->HasNext() ? std::to_string(walk->GetNext()->GetID()) : std::string("none");
    });
    ASSERT_NE(book, "none");
    ASSERT_EQ(Address(kAdmin, "SetAddressBookAccessManager",
                      {{"BID", IntegerValue(std::stoi(book))}, {"Authorize", IntegerValue(1)}, {"Managers", taroID}}),
              "(null)");
    const HValue cardID = IntegerValue(std::stoi(card));
    const HValue bookID = IntegerValue(std::stoi(book));
    // In an order in which each call of the owner can succeed.
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        // Only hanako's code differs from case to case. A guest is expected to get 10102 for all
        // of them, so that code is not part of the table.
        const char* hanako;  // the answer to hanako, who has no right
        Actor owner;         // taro for his card, else the administrator
    } cases[] = {
        {"ModifyPerson",
         {{"ID", cardID}, {"LastName", TextValue("田中")}, {"FirstName", TextValue("Ken")},
          {"LastYomi", TextValue("たなか")}, {"FirstYomi", TextValue("けん")}},
         {},
         "code 10103",
         kUser},
        {"ChangeCompany", {{"ID", cardID}, {"CompanyID", IntegerValue(0)}}, {}, "code 10103", kUser},
        {"ChangeGroup", {{"ID", cardID}, {"Group", IntegerValue(0)}}, {}, "code 10103", kUser},
        {"AccessRead", {{"ID", cardID}}, {}, "code 15101", kUser},
        {"OpenToPublic", {{"ID", cardID}}, {}, "code 10103", kUser},
        {"AddressBookModify", {{"BID", bookID}, {"Name", TextValue("Ours")}}, {}, "code 15103", kAdmin},
        {"SetAddressBookAccessManager", {{"BID", IntegerValue(0)}, {"Authorize", IntegerValue(1)}, {"Managers", taroID}},
         {}, "code 10104", kAdmin},
        {"AddQuery", {{"BID", IntegerValue(0)}, {"Name", TextValue("q")}}, {}, "code 15103", kAdmin},
        {"AddCompanyItem", {{"Name", TextValue("Rank")}, {"Type", TextValue("Text")}}, {}, "code 10103", kAdmin},
        {"AddPersonItem", {{"Name", TextValue("Rank")}, {"Type", TextValue("Text")}}, {}, "code 10103", kAdmin},
        {"ModifyCompanyFixedItem", {{"Item", TextValue("Sign")}, {"Disable", IntegerValue(1)}}, {}, "code 10103", kAdmin},
        {"AddressBookAdd", {{"Name", TextValue("Mine")}}, {}, "code 10103", kAdmin},
        {"Delete", {{"ID", cardID}}, {}, "code 10103", kAdmin},
        {"DeleteMulti", {{"BID", bookID}}, {TextValue("More")}, "code 15103", kAdmin},
        {"AddressBookDelete", {{"BID", bookID}}, {TextValue("More")}, "code 15103", kAdmin},
        {"DeleteAll", {{"BID", IntegerValue(0)}}, {TextValue("More")}, "code 15103", kAdmin},
    };
    const auto before = StoreRows();
    // Collected first: a failed check fails every later request's child.
    std::string refused, expected;
    for (const auto& c : cases) {
        // Each method gives one line with hanako's answer and then the guest's, for example
        // "Delete: code 10103, code 10102". Comparing the joined text once shows all wrong lines
        // together.
        refused += std::string(c.method) + ": " + AsHanako(c.method, c.parameters, c.arguments) + ", " +
                   Address(kGuest, c.method, c.parameters, c.arguments) + "\n";
        expected += std::string(c.method) + ": " + c.hanako + ", code 10102\n";
    }
    EXPECT_EQ(refused, expected);
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    // Nor is hanako's own draft filled from taro's private card.
    EXPECT_EQ(InHanakosRequest([&] {
                  // The call is not expected to answer with a code; what counts is that the
                  // draft's last name stays blank. The brackets make a blank name visible as "[]"
                  // and tell it from a request that noted nothing.
                  Call("Address", "InitDraft", {}, {cardID});
                  return std::string("[") + GetPersonDraft()->GetProperty("LastName")->GetString() + "]";
              }),
              "[]");

    std::string done;
    // Unlike the loop above, this one depends on the order of the table. The calls on the card
    // need it before "Delete" takes it away, and "DeleteMulti" needs the added book before
    // "AddressBookDelete" removes it.
    for (const auto& c : cases) {
        const std::string answer = Address(c.owner, c.method, c.parameters, c.arguments);
        // rfind with position 0 tests only the start of the text, so this asks whether the answer
        // begins with "code". Null and new IDs both count as success, which is why no exact answer
        // is compared.
        if (answer.rfind("code", 0) == 0)
            done += std::string(c.method) + ": " + answer + "\n";
    }
    EXPECT_EQ(done, "") << "refused to taro or the administrator";
}

// What changes rights, publication or settings, or deletes shared cards and
// books, needs the session's own form: a link or a form of another site
// sent by the administrator's browser changes nothing.
TEST_F(AddressCommand, RightsSettingsAndDeletionsNeedTheSessionsForm)
{
    const std::string card = Person(kUser, "佐藤", "sato@example.com", false);
    ASSERT_GT(std::atoi(card.c_str()), 0) << card;
    ASSERT_EQ(Address(kAdmin, "AddressBookAdd", {{"Name", TextValue("Team")}}), "(null)");
    const std::string book = InRequest(kAdmin, [] {
        HIterator* walk = InterfaceOf<HCollection>(GetAddressBooks())->GetIterator();
        return walk->HasNext() ? std::to_string(walk->GetNext()->GetID()) : std::string("none");
    });
    ASSERT_NE(book, "none");
    // The item, the card and the book really exist, so the deletions below have something to
    // delete. Without them, unchanged stores would prove nothing.
    const std::string item =
        Address(kAdmin, "AddPersonItem", {{"Name", TextValue("Rank")}, {"Type", TextValue("Text")}});
    ASSERT_GT(std::atoi(item.c_str()), 0) << item;
    const HValue bookID = IntegerValue(std::stoi(book));
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    } cases[] = {
        {"SetAddressBookAccessManager", {{"BID", bookID}, {"Authorize", IntegerValue(1)}}, {}},
        {"SetAddressBookAccessManager", {{"BID", IntegerValue(0)}, {"Authorize", IntegerValue(1)}}, {}},
        {"AddressBookDelete", {{"BID", bookID}}, {TextValue("More")}},
        {"DeleteAll", {{"BID", IntegerValue(-1)}}, {TextValue("More")}},
        {"DeleteMulti", {{"BID", IntegerValue(0)}}, {TextValue("More")}},
        {"Delete", {{"ID", IntegerValue(std::stoi(card))}}, {}},
        {"DeletePersonItem", {{"ID", IntegerValue(std::stoi(item))}}, {}},
        {"ModifyPersonFixedItem", {{"Item", TextValue("Tel")}, {"Disable", IntegerValue(1)}}, {}},
        {"ModifyCompanyFixedItem", {{"Item", TextValue("Sign")}, {"Disable", IntegerValue(1)}}, {}},
        {"AddCompanyItem", {{"Name", TextValue("Rank")}, {"Type", TextValue("Text")}}, {}},
    };
    const auto before = StoreRows();
    std::string answers, expected;
    for (const auto& c : cases) {
        // Ten cases in three kinds of request make 30 lines, all expected to end in 14011. No call
        // may take effect, so the order of the cases does not matter here, and "AddressBookDelete"
        // can stand before others that need their data.
        for (const Request request : {kLink, kPostWithoutKey, kPostWithWrongKey}) {
            answers += std::string(c.method) + " from " + kRequestNames[request] + ": " +
                       std::to_string(From(request, [&] { Call("Address", c.method, c.parameters, c.arguments); })) +
                       "\n";
            expected += std::string(c.method) + " from " + kRequestNames[request] + ": 14011\n";
        }
    }
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(StoreRows(), before) << "a forged request changed a store";
}
