// The Address service through lighttpd: personal cards added, changed,
// synced and removed, personal groups and their members, the faults of the
// lists, another user's cards refused with the store unchanged, and the
// module switch. The stored state is read by Python's sqlite3 module.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "papi/InstallationSnapshot.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"
#include "papi/StoreSetUp.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Each test starts with the module file present and a store just made, sends SOAP requests through
// Ask, and then checks two things: the answer's error code, cause and body, and what the store
// file holds. Answers alone are not enough, since a refused request must also leave nothing
// behind. Tests that expect no write at all compare FileBytes of the store before and after.
class AddressService : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        // The base class goes first, and the module folder, the module file and the store are then
        // laid into the installation that Home() names.
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // The file has no content; its presence is what switches the module on. TheModuleMustBeOn
        // deletes it and gets 19109.
        std::ofstream(Home() + "/tx5/module/Address") << "";
        store_setup::MakeEmptyStore(StorePath(), "Address");
    }
    void TearDown() override
    {
        // Removing a file that is already gone only returns false, so this also works after
        // TheModuleMustBeOn has deleted it. The base class is torn down last, the reverse of
        // SetUp.
        std::filesystem::remove(Home() + "/tx5/module/Address");
        LoginThroughLighttpd::TearDown();
    }
    static std::string StorePath() { return Home() + "/tx5/data/address.odbx"; }

    // Sends one action and returns its answer. Any user name other than "hanako" is sent as taro,
    // so a third user needs a branch of its own here. Attributes must begin with a space, because
    // they are pasted directly behind the element name.
    BrowserAnswer Ask(const std::string& action, const std::string& parameters, const std::string& attributes = "",
                      const std::string& user = "hanako")
    {
        ForgetFailedLogins();
        Envelope envelope = user == "hanako" ? AsUser("hanako", "hana-pw", action) : AsUser("taro", "secret1", action);
        envelope.service = "address";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // The 12 is the length of the parameters start tag with both its brackets, which is
        // replaced by one carrying the attributes. With empty attributes the text stays the same.
        // If the envelope wrote that tag differently, find would return npos and replace would
        // throw std::out_of_range.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiAddress")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    // How many stored objects hold each text (Python's reading of the file).
    static std::vector<int> Stored(const std::vector<std::string>& texts)
    {
        // The counts come back in the order of the texts, so a test compares them with a vector of
        // the same length. The tests put digits into most names to keep a count from including
        // unrelated text.
        return service_answers::StoredTexts(StorePath(), texts);
    }
    // The item is the wrapping element, add_card or modify_card, and the attributes need their
    // leading space. An empty post leaves the element out altogether instead of sending it empty,
    // which is how the round trip shows that a missing field is cleared. The values are inserted
    // without escaping, so they must be valid XML text already.
    static std::string Card(const std::string& item, const std::string& attributes, const std::string& last,
                            const std::string& post)
    {
        return "<" + item + "><card" + attributes + "><personal_name><part>" + last +
               "</part><part>Hanako</part></personal_name><personal_reading><part>やまだ</part><part>はなこ</part>"
               "</personal_reading>" + (post.empty() ? "" : "<post>" + post + "</post>") +
               "<email>hanako@example.com</email></card></" + item + ">";
    }
    static std::vector<std::string> Keys(const std::string& body, const std::string& element)
    {
        return service_answers::Keys(body, element);
    }
    // Adds a card to the personal book, whose id is -1, and returns its key. Anything but exactly
    // one key in the answer gives an empty string; callers that go on to use the key assert that
    // it is not empty.
    std::string AddCard(const std::string& last, const std::string& post, const std::string& user = "hanako")
    {
        const BrowserAnswer added = Ask("AddressAddCards", Card("add_card", " book_id=\"-1\"", last, post), "", user);
        EXPECT_EQ(added.error, "") << added.body;
        const auto keys = Keys(added.body, "card");
        return keys.size() == 1 ? keys[0] : "";
    }
};

// A card made, found by the sync, changed (a field left out is emptied),
// and removed: every step read back from the store.
TEST_F(AddressService, PersonalCardsRoundTrip)
{
    const std::string id = AddCard("Yamada7781", "Sales7781");
    ASSERT_NE(id, "");
    EXPECT_EQ(Stored({"Yamada7781", "Sales7781"}), (std::vector<int>{1, 1}));

    // The caller lists the cards it holds, and the answer says what to do to catch up. The new
    // card was not listed, so it comes back as "add"; 999 is listed but unknown, so it comes back
    // as "remove" with the version that was sent.
    const BrowserAnswer versions = Ask("AddressGetPersonalCardVersions", "<card_item id=\"999\" version=\"4\"/>");
    EXPECT_EQ(versions.error, "") << versions.body;
    EXPECT_NE(versions.body.find("<card_item id=\"" + id + "\" version=\""), std::string::npos) << versions.body;
    EXPECT_NE(versions.body.find("operation=\"add\""), std::string::npos) << versions.body;
    EXPECT_NE(versions.body.find("<card_item id=\"999\" version=\"4\" operation=\"remove\"/>"), std::string::npos);

    const BrowserAnswer byId = Ask("AddressGetPersonalCardsById", "<card_id>" + id + "</card_id>");
    EXPECT_EQ(Keys(byId.body, "card"), std::vector<std::string>{id}) << byId.body;

    // The same id is sent with a new last name and no post. The key must stay the same, and the
    // counts 0, 1, 0 show the old name replaced, the new one stored once and the post emptied.
    const BrowserAnswer modified =
        Ask("AddressModifyCards", Card("modify_card", " book_id=\"-1\" id=\"" + id + "\"", "Tanaka7781", ""));
    EXPECT_EQ(modified.error, "") << modified.body;
    EXPECT_EQ(Keys(modified.body, "card"), std::vector<std::string>{id}) << modified.body;
    EXPECT_EQ(Stored({"Yamada7781", "Tanaka7781", "Sales7781"}), (std::vector<int>{0, 1, 0}));

    const BrowserAnswer removed = Ask("AddressRemovePersonalCards", "<card_id>" + id + "</card_id>");
    EXPECT_EQ(removed.error, "") << removed.body;
    EXPECT_NE(removed.body.find("<returns/>"), std::string::npos) << removed.body;
    EXPECT_EQ(Stored({"Tanaka7781"}), std::vector<int>{0});
    // The removed card is now listed by the caller, so it must be answered like the unknown 999
    // above: "remove", with the sent version 1 unchanged.
    const BrowserAnswer after = Ask("AddressGetPersonalCardVersions", "<card_item id=\"" + id + "\" version=\"1\"/>");
    EXPECT_NE(after.body.find("<card_item id=\"" + id + "\" version=\"1\" operation=\"remove\"/>"),
              std::string::npos)
        << after.body;
}

// A picture sent with the card is stored as its file and comes back by
// download byte for byte; another card's id with that file, another user,
// and a file id the card does not hold are refused.
TEST_F(AddressService, ThePictureOfACardIsStoredAndDownloaded)
{
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    // The image element and the file element are tied by the shared id "f1"; the file stands
    // beside the card, inside add_card. Card() has no place for either, so the item is written out
    // here.
    const std::string item = "<add_card><card book_id=\"-1\"><personal_name><part>Picture8801</part><part>Hanako"
                             "</part></personal_name><personal_reading><part>やまだ</part><part>はなこ</part>"
                             "</personal_reading><image name=\"me.png\" file_id=\"f1\" mime_type=\"image/png\"/>"
                             "</card><file id=\"f1\"><content>" + png + "</content></file></add_card>";
    const BrowserAnswer added = Ask("AddressAddCards", item);
    ASSERT_EQ(added.error, "") << added.body;
    const auto keys = Keys(added.body, "card");
    ASSERT_EQ(keys.size(), 1u) << added.body;
    // A second card of the same user without a picture, needed below to show that a file is only
    // served under the card that owns it.
    const std::string other = AddCard("Nopicture8801", "");
    std::string fileID;
    // The answer to the add does not give the test the file's id, so it is taken from the name of
    // the stored file, found by its parent folder "Address". The module switch is also called
    // Address, but it is itself a file and its parent is "module", so it does not match. Only one
    // picture has been stored at this point, so the order of the walk does not matter.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5")) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "Address")
            fileID = entry.path().filename().string();
    }
    ASSERT_NE(fileID, "") << "no stored picture";
    // The download id is the card key and the file id joined by a hyphen: card 3 with file 7 would
    // be asked for as "3-7".
    const BrowserAnswer download = Ask("AddressFileDownload", "", " file_id=\"" + keys[0] + "-" + fileID + "\"");
    EXPECT_EQ(download.error, "") << download.body;
    EXPECT_EQ(ElementText(download.body, "content"), png) << download.body;

    // The first three ids are well formed but lead to nothing this user may have: the wrong card,
    // the wrong user, an unknown file. They give 15101 without a cause. The last two have the
    // wrong form, one lacking the hyphen part and one with a letter after the number, and give
    // 19105 naming file_id.
    const struct {
        std::string fileID;
        const char* user;
        const char* error;
        const char* cause;
    } refused[] = {
        {other + "-" + fileID, "hanako", "15101", ""},
        {keys[0] + "-" + fileID, "taro", "15101", ""},
        {keys[0] + "-4242", "hanako", "15101", ""},
        {keys[0], "hanako", "19105", "file_id"},
        {keys[0] + "-" + fileID + "x", "hanako", "19105", "file_id"},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask("AddressFileDownload", "", " file_id=\"" + c.fileID + "\"", c.user);
        EXPECT_EQ(answer.error, c.error) << c.fileID << " " << c.user << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.fileID;
    }
    // A file id that is not a plain token never reaches the expression.
    const std::string quoted = "<add_card><card book_id=\"-1\"><personal_name><part>Quoted8801</part></personal_name>"
                               "<personal_reading><part>やまだ</part></personal_reading><image name=\"a.png\" "
                               "file_id=\"x' or '1'='1\" mime_type=\"image/png\"/></card></add_card>";
    // The whole item is refused, not just its picture: the count of 0 below shows that the card
    // was not stored without its image.
    const BrowserAnswer injected = Ask("AddressAddCards", quoted);
    EXPECT_EQ(injected.error, "19106") << injected.body;
    EXPECT_EQ(ElementText(injected.body, "cause"), "file_id");
    EXPECT_EQ(Stored({"Quoted8801"}), std::vector<int>{0});
}

TEST_F(AddressService, FaultsOfTheLists)
{
    // In this table 19105 comes with the name of the element or attribute that is missing or
    // malformed, while the other codes leave the cause empty. The group ids show the difference:
    // "0-" and "0-77x" cannot be read and give 19105, while "0-77" is well formed but names no
    // group and gives 501. Book -1 alone succeeds, but together with the unknown book 3 the whole
    // request fails with 15121.
    const struct {
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* error;
        const char* cause;
    } cases[] = {
        {"AddressAddCards", "", "", "19105", "add_card"},
        {"AddressAddCards", Card("add_card", "", "Nobook", ""), "", "19105", "book_id"},
        {"AddressAddCards", Card("add_card", " book_id=\"5\"", "Book5card", ""), "", "15122", ""},
        {"AddressModifyCards", "", "", "19105", "book_id"},
        {"AddressModifyCards", Card("modify_card", " book_id=\"-1\"", "Noid", ""), "", "19105", "book_id"},
        {"AddressModifyCards", Card("modify_card", " book_id=\"-1\" id=\"4242\"", "Unknown", ""), "", "15122", ""},
        {"AddressRemovePersonalCards", "", "", "19105", "card_id"},
        {"AddressRemovePersonalCards", "<card_id>4242</card_id>", "", "15122", ""},
        {"AddressGetPersonalCardsById", "<card_id>4242</card_id>", "", "15101", ""},
        {"AddressGetPersonalCardsById", "", "", "19105", "card_id"},
        {"AddressGetPersonalBooksById", "<book_id>-1</book_id>", "", "", ""},
        {"AddressGetPersonalBooksById", "<book_id>-1</book_id><book_id>3</book_id>", "", "15121", ""},
        {"AddressGetPersonalBooksById", "", "", "19105", "book_id"},
        {"AddressGetPersonalCardVersions", "<card_item id=\"3\"/>", "", "19105", "version"},
        {"AddressGetPersonalCardVersions", "<card_item version=\"3\"/>", "", "19105", "id"},
        {"AddressGetMyAddressGroupsById", "<my_address_group_id>0-</my_address_group_id>", "", "19105",
         "my_address_group_id"},
        {"AddressGetMyAddressGroupsById", "<my_address_group_id>0-77x</my_address_group_id>", "", "19105",
         "my_address_group_id"},
        {"AddressGetMyAddressGroupsById", "<my_address_group_id>0-77</my_address_group_id>", "", "501", ""},
        {"AddressModifyMyAddressGroup", "<my_address_group name=\"x\"/>", "", "19105", "my_address_group"},
        {"AddressRemoveMyAddressGroups", "", "", "19105", "my_address_group_id"},
        {"AddressSearchCards", "", " book_id=\"-1\" case_sensitive=\"true\"", "19105", "text"},
        {"AddressSearchCards", "", " case_sensitive=\"true\" text=\"a\"", "19105", "book_id"},
    };
    const std::string stored = FileBytes(StorePath());
    // The rows share one store, but none depends on an earlier one, because each is either refused
    // or only reads.
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters, c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.action << " " << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << " " << c.parameters;
    }
    // These are the last names in the four rows that send a card, so a card stored in spite of its
    // fault would show up here.
    EXPECT_EQ(Stored({"Nobook", "Book5card", "Noid", "Unknown"}), (std::vector<int>{0, 0, 0, 0}));
}

// The search is handed to the page as sent; a quote and brackets in the
// text come back escaped in the answer's attribute.
TEST_F(AddressService, TheSearchIsPassedOn)
{
    const BrowserAnswer answer =
        Ask("AddressSearchCards", "", " book_id=\"-1\" case_sensitive=\"true\" text=\"a&lt;b&quot;c\"");
    EXPECT_EQ(answer.error, "") << answer.body;
    // The flag sent as "true" comes back as "1". The match is on plain text, so the order of the
    // attributes counts as well.
    EXPECT_NE(answer.body.find("<search book_id=\"-1\" case_sensitive=\"1\" text=\"a&lt;b&quot;c\"/>"),
              std::string::npos)
        << answer.body;
    // Even with no card stored, the personal book is offered, with version 0, to a caller that
    // lists no books.
    const BrowserAnswer book = Ask("AddressGetPersonalBookVersions", "");
    EXPECT_NE(book.body.find("<book_item id=\"-1\" version=\"0\" operation=\"add\"/>"), std::string::npos)
        << book.body;
}

// Groups: made in the root (book 0), renamed, filled, emptied and removed;
// a member list with a card that lacks its type, or one the caller may
// not read, changes nothing.
TEST_F(AddressService, PersonalGroupsAndTheirCards)
{
    const std::string card = AddCard("Groupcard5521", "");
    ASSERT_NE(card, "");
    const BrowserAnswer added = Ask("AddressAddMyAddressGroups",
                                    "<my_address_group name=\"Friends5521\"/><my_address_group name=\"Work5521\"/>");
    ASSERT_EQ(added.error, "") << added.body;
    // The keys follow the order of the request: keys[0] is Friends5521, which the rename below
    // relies on, and keys[1] is Work5521.
    const auto keys = Keys(added.body, "my_address_group");
    ASSERT_EQ(keys.size(), 2u) << added.body;
    // A group key is the book and the group's number joined by a hyphen, so one made in book 0
    // begins with "0-".
    EXPECT_EQ(keys[0].substr(0, 2), "0-");
    EXPECT_EQ(Stored({"Friends5521", "Work5521"}), (std::vector<int>{1, 1}));

    const BrowserAnswer versions = Ask("AddressGetMyAddressGroupVersions",
                                       "<my_address_group_item id=\"0-999\" version=\"2\"/>");
    EXPECT_NE(versions.body.find("<my_address_group_item id=\"" + keys[0] + "\""), std::string::npos)
        << versions.body;
    EXPECT_NE(versions.body.find("<my_address_group_item id=\"0-999\" version=\"2\" operation=\"remove\"/>"),
              std::string::npos);

    const BrowserAnswer renamed =
        Ask("AddressModifyMyAddressGroup", "<my_address_group id=\"" + keys[0] + "\" name=\"Family5521\"/>");
    EXPECT_EQ(renamed.error, "") << renamed.body;
    EXPECT_EQ(Stored({"Friends5521", "Family5521"}), (std::vector<int>{0, 1}));

    // Sends a member list for one group. An empty cards string sends the group without any card
    // element, which is accepted and is used below to empty the second group.
    auto members = [&](const std::string& key, const std::string& cards) {
        return Ask("AddressModifyCardsInMyAddressGroup", "<my_address_group id=\"" + key + "\">" + cards +
                                                             "</my_address_group>");
    };
    const std::string member = "<card key=\"" + card + "\" type=\"personal\"/>";
    ASSERT_EQ(members(keys[0], member).error, "");
    // Taken after the group has been filled, so the two refused lists that follow have a stored
    // member they could damage.
    const std::string before = FileBytes(StorePath());
    EXPECT_EQ(members(keys[0], "<card key=\"" + card + "\"/>").error, "19105");
    EXPECT_EQ(members(keys[0], "<card key=\"4242\" type=\"personal\"/>").error, "15101");
    EXPECT_EQ(FileBytes(StorePath()), before);

    // The same card goes into the second group while it is still in the first; membership of one
    // group does not exclude another.
    ASSERT_EQ(members(keys[1], member).error, "");
    const BrowserAnswer byId = Ask("AddressGetMyAddressGroupsById", "<my_address_group_id>" + keys[0] +
                                                                        "</my_address_group_id>");
    EXPECT_EQ(Keys(byId.body, "my_address_group"), std::vector<std::string>{keys[0]}) << byId.body;
    ASSERT_EQ(members(keys[1], "").error, "");

    const BrowserAnswer removed = Ask("AddressRemoveMyAddressGroups", "<my_address_group_id>" + keys[0] +
                                                                          "</my_address_group_id>");
    EXPECT_EQ(removed.error, "") << removed.body;
    // Only the first group was named, so the second, Work5521, must still be stored once.
    EXPECT_EQ(Stored({"Family5521", "Work5521"}), (std::vector<int>{0, 1}));
    // A removed group answers 501, the same as a group that never existed.
    EXPECT_EQ(Ask("AddressGetMyAddressGroupsById", "<my_address_group_id>" + keys[0] + "</my_address_group_id>")
                  .error,
              "501");
}

// Another user's private card: taro neither reads, changes, removes nor
// groups it, and the store is byte for byte as it was.
TEST_F(AddressService, AnotherUsersCardIsRefused)
{
    const std::string id = AddCard("Private3309", "Desk3309");
    ASSERT_NE(id, "");
    // Taro gets a group of his own so that the grouping case below can only fail because of the
    // card, not because of the group.
    const BrowserAnswer group = Ask("AddressAddMyAddressGroups", "<my_address_group name=\"Taros\"/>", "", "taro");
    const auto keys = Keys(group.body, "my_address_group");
    ASSERT_EQ(keys.size(), 1u) << group.body;
    // Must come after the group has been made, since making it writes to the store and would show
    // up as a difference.
    const std::string stored = FileBytes(StorePath());
    // The codes are the ones an unknown card id gets from the same actions in the other tests:
    // 15101 for reading and grouping, 15122 for changing and removing. Taro's answers therefore do
    // not reveal that the card exists.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
    } cases[] = {
        {"AddressGetPersonalCardsById", "<card_id>" + id + "</card_id>", "15101"},
        {"AddressModifyCards", Card("modify_card", " book_id=\"-1\" id=\"" + id + "\"", "Taken3309", ""), "15122"},
        {"AddressRemovePersonalCards", "<card_id>" + id + "</card_id>", "15122"},
        {"AddressModifyCardsInMyAddressGroup",
         "<my_address_group id=\"" + keys[0] + "\"><card key=\"" + id + "\" type=\"personal\"/></my_address_group>",
         "15101"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters, "", "taro");
        EXPECT_EQ(answer.error, c.error) << c.action << "\n" << answer.body;
    }
    EXPECT_EQ(FileBytes(StorePath()), stored);
    // Taro lists no cards, so any card_item here would be an "add" offering him hanako's card.
    const BrowserAnswer versions = Ask("AddressGetPersonalCardVersions", "", "", "taro");
    EXPECT_EQ(versions.error, "") << versions.body;
    EXPECT_EQ(versions.body.find("<card_item"), std::string::npos) << versions.body;
    EXPECT_EQ(Stored({"Private3309", "Taken3309"}), (std::vector<int>{1, 0}));
}

TEST_F(AddressService, TheModuleMustBeOn)
{
    // The store made in SetUp is left in place, so the refusal can only come from the missing
    // module file.
    std::filesystem::remove(Home() + "/tx5/module/Address");
    EXPECT_EQ(Ask("AddressGetPersonalCardVersions", "").error, "19109");
}

// The two actions that only open the Address store for writing answer an
// empty result, whatever they are sent, and change no card.
TEST_F(AddressService, CopyAndSharedRemovalChangeNoCard)
{
    const std::string id = AddCard("Kept3310", "Desk3310");
    ASSERT_NE(id, "");
    const std::string stored = FileBytes(StorePath());
    for (const char* action : {"AddressCopyPersonalCardsToOtherBook", "AddressRemoveSharedCards"}) {
        // Each action is tried with an empty list and with the id of an existing card, so that the
        // unchanged store is not just the result of having nothing to act on.
        for (const std::string& parameters : {std::string(), "<card_id>" + id + "</card_id>"}) {
            const BrowserAnswer answer = Ask(action, parameters);
            EXPECT_EQ(answer.error, "") << action << "\n" << answer.body;
            EXPECT_NE(answer.body.find(std::string(action) + "Response"), std::string::npos) << answer.body;
            EXPECT_EQ(FileBytes(StorePath()), stored) << action;
        }
    }
    const BrowserAnswer versions = Ask("AddressGetPersonalCardVersions", "");
    // Keys finds nothing in these elements, because a card_item names its card by id; the next
    // line therefore looks for the id itself.
    EXPECT_EQ(Keys(versions.body, "card_item").size(), 0u);
    EXPECT_NE(versions.body.find("id=\"" + id + "\""), std::string::npos) << versions.body;
}

// With the installation's upload limit at 1 MiB, a picture over it is
// refused with the upload fault before anything is stored; the same card
// with a small picture is taken.
TEST_F(AddressService, APictureOverTheUploadLimitIsRefused)
{
    // The settings are changed for this test only and written back by its last line. The checks in
    // between are all EXPECT, because a failing ASSERT would leave the function before that line
    // and keep the lower limit in place.
    const std::string settings = Home() + "/qv.ini";
    std::stringstream text;
    text << std::ifstream(settings).rdbuf();
    const std::string original = text.str();
    // The stream is a temporary, so the file is written and closed before the next request. If the
    // settings did not contain exactly this line, the replacement would change nothing and the
    // large picture would no longer be refused for its size.
    std::ofstream(settings) << std::regex_replace(original, std::regex("UploadMaxFileSize=10M\n"),
                                                  "UploadMaxFileSize=1M\n");
    auto card = [](const std::string& last, const std::string& content) {
        return "<add_card><card book_id=\"-1\"><personal_name><part>" + last +
               "</part><part>Hanako</part></personal_name><personal_reading><part>やまだ</part><part>はなこ</part>"
               "</personal_reading><image name=\"big.png\" file_id=\"f1\" "
               "mime_type=\"image/png\"/></card><file id=\"f1\"><content>" + content + "</content></file></add_card>";
    };
    // 'A' digits stand for zero bytes, three for every four.
    const std::string over((1024 * 1024 + 3) / 3 * 4, 'A');
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    // Taken after the settings were rewritten, so that change is not counted. It covers the
    // installation and not only the store, so a file left over from the refused upload would be
    // noticed too.
    const auto before = installation_snapshot::Snapshot(Home());
    // The content is (1048576 + 3) / 3 * 4 = 349526 * 4 = 1398104 digits, which decode to 1048578
    // bytes, two more than the limit of 1048576. The body is cut to 400 characters in the messages
    // to keep a failure readable.
    const BrowserAnswer refused = Ask("AddressAddCards", card("Big8802", over));
    EXPECT_EQ(refused.error, "10602") << refused.body.substr(0, 400);
    EXPECT_NE(refused.body.find("<soap:Fault>"), std::string::npos) << refused.body.substr(0, 400);
    EXPECT_EQ(installation_snapshot::Changed(before, installation_snapshot::Snapshot(Home())), "");
    EXPECT_EQ(Stored({"Big8802"}), std::vector<int>{0});
    // Apart from the name, only the content differs from the refused card, so the size alone
    // decides between the two results.
    const BrowserAnswer taken = Ask("AddressAddCards", card("Fits8802", png));
    EXPECT_EQ(taken.error, "") << taken.body.substr(0, 400);
    EXPECT_EQ(Stored({"Fits8802"}), std::vector<int>{1});
    std::ofstream(settings) << original;
}

}  // namespace
