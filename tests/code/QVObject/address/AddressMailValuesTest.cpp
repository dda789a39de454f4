// The mail-address text of a card, parsed back by Python's email package
// (fixtures/parse_address_header.py): names with quotes, backslashes, CR LF
// and Japanese text, and addresses with injected line breaks, must give one
// recipient per usable address and no header but To. Then the draft's
// recipient vectors.
#include "QVObject/address/AddressMailValues.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <utility>
#include <vector>

#include "PythonReference.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs ReadPairs(const picojson::value& list)
{
    Pairs pairs;
    for (const picojson::value& pair : list.get<picojson::array>())
        pairs.emplace_back(pair.get<picojson::array>()[0].get<std::string>(),
                           pair.get<picojson::array>()[1].get<std::string>());
    return pairs;
}

}  // namespace

TEST(AddressMailValues, PythonReadsOneRecipientPerAddress)
{
    const struct {
        const char* name;
        const char* mail;
        const char* text;
        Pairs recipients;
    } cases[] = {
        {"Taro", "taro@example.com", "\"Taro\" <taro@example.com>", {{"Taro", "taro@example.com"}}},
        {"Taro", " a@example.com , <b@example.com>", "\"Taro\" <a@example.com>,<b@example.com>",
         {{"Taro", "a@example.com"}, {"", "b@example.com"}}},
        {"Ta \"The Boss\" ro", "t@example.com", "\"Ta \\\"The Boss\\\" ro\" <t@example.com>",
         {{"Ta \"The Boss\" ro", "t@example.com"}}},
        {"back\\slash\\", "b@example.com", "\"back\\\\slash\\\\\" <b@example.com>", {{"back\\slash\\", "b@example.com"}}},
        {"Evil\r\nBcc: victim@example.com", "e@example.com", "\"EvilBcc: victim@example.com\" <e@example.com>",
         {{"EvilBcc: victim@example.com", "e@example.com"}}},
        {"Evil\"\r\nBcc: v@example.com\r\n\"", "e@example.com", "\"Evil\\\"Bcc: v@example.com\\\"\" <e@example.com>",
         {{"Evil\"Bcc: v@example.com\"", "e@example.com"}}},
        {"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E", "yamada@example.jp",
         "\"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\" <yamada@example.jp>",
         {{"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E", "yamada@example.jp"}}},
        {"Taro", "a@example.com\r\nBcc: evil@example.com", "\"Taro\"", {}},
        {"Taro", "a@example.com\r\n, b@example.com", "\"Taro\" <a@example.com>, <b@example.com>",
         {{"Taro", "a@example.com"}, {"", "b@example.com"}}},
        {"Taro", "\"x\" <a@example.com>, Boss <b@example.com>, c@example.com (note), d@example.com",
         "\"Taro\" <d@example.com>", {{"Taro", "d@example.com"}}},
        {"Taro", "a@example.com; b@example.com, g: c@example.com;", "\"Taro\"", {}},
        {"Taro", "<a@example.com, b@example.com>", "\"Taro\"<a@example.com>, <b@example.com>",
         {{"Taro", "a@example.com"}, {"", "b@example.com"}}},
        {"Taro", "", "\"Taro\"", {}},
        {"", "a@example.com", "\"\" <a@example.com>", {{"", "a@example.com"}}},
    };
    picojson::array values;
    std::vector<std::string> texts;
    for (const auto& c : cases) {
        HBasicString<> text;
        FormatAddressMailText(c.name, c.mail, text);
        EXPECT_STREQ(text.GetText(), c.text) << c.name << " / " << c.mail;
        texts.emplace_back(text.GetText());
        values.emplace_back(texts.back());
    }
    const std::string answer =
        RunPythonReference("parse_address_header.py", picojson::value(picojson::object{{"values", picojson::value(values)}}).serialize());
    picojson::value parsed;
    ASSERT_TRUE(picojson::parse(parsed, answer).empty()) << answer;
    const picojson::array& results = parsed.get<picojson::array>();
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) {
        const picojson::object& result = results[i].get<picojson::object>();
        EXPECT_EQ(result.at("headers").serialize(), "[\"To\"]") << texts[i];
        if (cases[i].recipients.empty())
            continue;  // the quoted name alone is no address for either reader
        EXPECT_EQ(ReadPairs(result.at("getaddresses")), cases[i].recipients) << texts[i];
        EXPECT_EQ(ReadPairs(result.at("registry")), cases[i].recipients) << texts[i];
        EXPECT_EQ(result.at("defects").get<double>(), 0) << texts[i];
    }
}

TEST(AddressMailValues, CardValue)
{
    HTarget card(nullptr);
    card.SetProperty("Name", "Hanako \"H\"");
    card.SetProperty("Mail", "h@example.com,<h2@example.com>");
    HValue value;
    FormatAddressMailValue(&card, value);
    EXPECT_EQ(value.GetTag(), HValue::kString);
    EXPECT_STREQ(value.GetString(), "\"Hanako \\\"H\\\"\" <h@example.com>,<h2@example.com>");
}

TEST(AddressMailValues, AddAddressesToVector)
{
    HValues items(nullptr);
    HVector* vector = &items;
    HValue held;
    held.SetString("held@example.com");
    vector->Add(held);
    AddAddressesToVector(vector, " a@example.com, held@example.com ,a@example.com,, \"B\" <b@example.com>,"
                                 "c@example.com\r\nBcc: evil@example.com, \r\n ");
    std::vector<std::string> texts;
    for (int32_t i = 0; i < vector->GetCount(); ++i)
        texts.emplace_back(vector->GetAt(i)->GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"held@example.com", "a@example.com", "\"B\" <b@example.com>",
                                               "c@example.comBcc: evil@example.com"}));
    AddAddressesToVector(vector, "");
    EXPECT_EQ(vector->GetCount(), 4);
}
