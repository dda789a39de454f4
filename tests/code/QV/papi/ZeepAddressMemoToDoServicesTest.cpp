// The Address service as a real client uses it: Python's zeep reads the
// installation's WSDL, adds, syncs, changes and groups a personal card, then
// removes it; every answer passes the WSDL's schema (xmllint) and the store
// is read back by Python's sqlite3 module after each write.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "papi/ZeepCalls.h"

using namespace browser_tests;
using namespace zeep_calls;

namespace {

class ZeepAddress : public ZeepClientTest {
protected:
    void SetUp() override
    {
        ZeepClientTest::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/Address") << "";
        std::filesystem::remove(StorePath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(StorePath().c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Address", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    void TearDown() override
    {
        std::filesystem::remove(Home() + "/tx5/module/Address");
        ZeepClientTest::TearDown();
    }
    static std::string StorePath() { return Home() + "/tx5/data/address.odbx"; }
    static std::vector<int> Stored(const std::vector<std::string>& texts)
    {
        std::string input = StorePath() + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::string check;
        output >> check;
        EXPECT_EQ(check, "ok");
        std::vector<int> counts;
        for (int count; output >> count;)
            counts.push_back(count);
        return counts;
    }
    // One call as hanako; its answer must be a result valid under the schema.
    static picojson::object Hanako(const std::string& operation, const picojson::object& parameters)
    {
        Call call{"AddressService", "AddressPort", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {"hanako", "hana-pw"};
        const auto answers = Run({call});
        if (answers.size() != 1)
            return {};
        const std::string text = picojson::value(answers[0]).serialize();
        EXPECT_EQ(answers[0].count("result"), 1u) << operation << " " << text;
        if (answers[0].count("schema"))
            EXPECT_EQ(answers[0].at("schema").to_str(), "valid") << operation << " " << text;
        return answers[0];
    }
    static picojson::value Text(const std::string& text) { return picojson::value(text); }
    static picojson::object CardItem(const std::string& last, const std::string& post, const std::string& id = "")
    {
        picojson::object name, reading, card;
        name["part"] = picojson::value(picojson::array{Text(last), Text("Hanako")});
        reading["part"] = picojson::value(picojson::array{Text("やまだ"), Text("はなこ")});
        card["personal_name"] = picojson::value(name);
        card["personal_reading"] = picojson::value(reading);
        if (!post.empty())
            card["post"] = Text(post);
        card["book_id"] = picojson::value(-1.0);
        if (!id.empty())
            card["id"] = picojson::value(std::stod(id));
        picojson::object item;
        item["card"] = picojson::value(card);
        return item;
    }
    static std::string FirstKey(const picojson::object& answer, const char* element)
    {
        if (!answer.count("result"))
            return "";
        const picojson::value& result = answer.at("result");
        const picojson::value& list = result.is<picojson::object>() ? result.get(element) : result;
        if (!list.is<picojson::array>() || list.get<picojson::array>().empty())
            return "";
        const picojson::value& key = list.get<picojson::array>()[0].get("key");
        return key.is<double>() ? std::to_string(static_cast<long>(key.get<double>())) : key.to_str();
    }
};

TEST_F(ZeepAddress, APersonalCardThroughItsLife)
{
    picojson::object add;
    add["add_card"] = picojson::value(picojson::array{picojson::value(CardItem("Zeepcard4410", "Post4410"))});
    const std::string id = FirstKey(Hanako("AddressAddCards", add), "card");
    ASSERT_NE(id, "");
    EXPECT_EQ(Stored({"Zeepcard4410", "Post4410"}), (std::vector<int>{1, 1}));

    const picojson::object versions = Hanako("AddressGetPersonalCardVersions", {});
    const std::string listed = picojson::value(versions).serialize();
    EXPECT_NE(listed.find("\"id\":\"" + id + "\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"operation\":\"add\""), std::string::npos) << listed;

    picojson::object modify;
    modify["modify_card"] =
        picojson::value(picojson::array{picojson::value(CardItem("Zeepcard4411", "", id))});
    EXPECT_EQ(FirstKey(Hanako("AddressModifyCards", modify), "card"), id);
    EXPECT_EQ(Stored({"Zeepcard4410", "Zeepcard4411", "Post4410"}), (std::vector<int>{0, 1, 0}));

    picojson::object group, groups;
    group["name"] = Text("Zeepgroup4410");
    groups["my_address_group"] = picojson::value(picojson::array{picojson::value(group)});
    const std::string key = FirstKey(Hanako("AddressAddMyAddressGroups", groups), "my_address_group");
    EXPECT_EQ(key.substr(0, 2), "0-") << key;
    EXPECT_EQ(Stored({"Zeepgroup4410"}), std::vector<int>{1});

    picojson::object member, filled, fill;
    member["key"] = picojson::value(std::stod(id));
    member["type"] = Text("personal");
    filled["id"] = Text(key);
    filled["card"] = picojson::value(picojson::array{picojson::value(member)});
    fill["my_address_group"] = picojson::value(picojson::array{picojson::value(filled)});
    EXPECT_EQ(FirstKey(Hanako("AddressModifyCardsInMyAddressGroup", fill), "my_address_group"), key);

    picojson::object search;
    search["book_id"] = picojson::value(-1.0);
    search["case_sensitive"] = picojson::value(false);
    search["text"] = Text("Zeep");
    const std::string found = picojson::value(Hanako("AddressSearchCards", search)).serialize();
    EXPECT_NE(found.find("\"text\":\"Zeep\""), std::string::npos) << found;

    picojson::object remove;
    remove["card_id"] = picojson::value(picojson::array{picojson::value(std::stod(id))});
    Hanako("AddressRemovePersonalCards", remove);
    EXPECT_EQ(Stored({"Zeepcard4411"}), std::vector<int>{0});
}

// A refusal keeps its code for zeep, and nothing is stored.
TEST_F(ZeepAddress, ACardOfASharedBookIsRefused)
{
    picojson::object item = CardItem("Sharedcard4412", "");
    item["card"].get<picojson::object>()["book_id"] = picojson::value(5.0);
    picojson::object add;
    add["add_card"] = picojson::value(picojson::array{picojson::value(item)});
    Call call{"AddressService", "AddressPort", "AddressAddCards"};
    call.parameters["parameters"] = picojson::value(add);
    call.credentials = {"hanako", "hana-pw"};
    const auto answers = Run({call});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].count("fault") ? answers[0].at("fault").to_str() : "", "15122")
        << picojson::value(answers[0]).serialize();
    EXPECT_EQ(Stored({"Sharedcard4412"}), std::vector<int>{0});
}

}  // namespace
