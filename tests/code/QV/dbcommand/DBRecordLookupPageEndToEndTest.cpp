// The record form's lookup button behind a real lighttpd: taro's orders
// look up a customer's name by its code from a second database. The
// button brings the form back with the looked-up value and the related
// record's number and saves nothing; saving then stores the value. A code
// no customer has looks up nothing. The stores are read after each step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DBRecordPagesInstallation.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace dbrecord_pages {
namespace {

class DBRecordLookupPage : public DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        DBRecordPagesInstallation::SetUp();
        if (HasFatalFailure())
            return;
        MakeCustomers();
        // The relation on the design page: the order's title is a
        // customer's code, and its memo takes the customer's name.
        const auto made = AsTaro({DBPost("page=DBDesign&rw=dio&" + D() + "&Do=RelationAdd&RDID=" + C() +
                                             "&Count=1&Name=Customer&FID=" + F("Title") + "&RFID=" + code +
                                             "&lfid1=" + F("Memo") + "&rlfid1=" + name,
                                         "DBDesign&" + D() + "&RDID=" + C())});
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(made[0].error, "") << made[0].body.substr(0, 400);
        relation = Between(made[0].body, "<p id=\"done\">[RelationAdd] [", "]");
        ASSERT_NE(relation, "") << made[0].body;
    }

    // taro's second database with two customers.
    void MakeCustomers()
    {
        WritePage("DBTestCustomers", "'$did = $Command.Database.Add\n<p id=\"did\">$did</p>\n");
        const auto made = AsTaro({Posted("page=DBTestCustomers&rw=di&ID=0&Name=Customers&UnitOption=&Cols=2&All=0&" +
                                             m_ids["taro"] + "=15&Type1=String&Name1=Code&Type2=String&Name2=Name",
                                         "?page=Form")});
        ASSERT_EQ(made.size(), 1u);
        customers = std::stoul(Between(made[0].body, "<p id=\"did\">", "<"));
        ASSERT_NE(customers, 0u) << made[0].body;
        std::istringstream ids(ReadStore(StorePath(customers), [](HObject* inner) {
            std::string text;
            HCollection* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
            for (HIterator* it = fields->GetIterator(); it->HasNext();)
                if (HObject* field = it->GetNext())
                    text += std::string(field->GetProperty("Name")->GetString()) + " " + std::to_string(field->GetID()) + "\n";
            return text;
        }));
        for (std::string field, id; ids >> field >> id;)
            (field == "Code" ? code : name) = id;
        ASSERT_FALSE(code.empty() || name.empty());
        const std::string form = "DBRecordForm&DID=" + C();
        const auto added = AsTaro({DBPost("page=DBRecordForm&rw=in&DID=" + C() + "&mode=&Do=Add&" + code + "=C-1&" + name +
                                              "=Kyoto+Trading",
                                          form),
                                   DBPost("page=DBRecordForm&rw=in&DID=" + C() + "&mode=&Do=Add&" + code + "=C-2&" + name +
                                              "=Nara+Goods",
                                          form)});
        ASSERT_EQ(added.size(), 2u);
        ASSERT_TRUE(Shows(added[1], "id=\"saved\"")) << added[1].body.substr(0, 400);
    }
    std::string C() const { return std::to_string(customers); }
    // The record form posted with the typed title and the lookup button.
    Step LookupStep(const std::string& title)
    {
        return DBPost("page=DBRecordForm&rw=in&" + D() + "&mode=&Do=Add&" + F("Title") + "=" + title + "&RL" + relation +
                          "=Look+up",
                      "DBRecordForm&" + D());
    }

    // The record numbers a record list shows, in its order.
    static std::string Listed(const BrowserAnswer& answer)
    {
        std::string numbers;
        const std::string row = "<tr class=\"record\"><td><a href=\"";
        for (size_t at = answer.body.find(row); at != std::string::npos; at = answer.body.find(row, at + 1)) {
            const size_t from = answer.body.find("\">", at + row.size()) + 2;
            numbers += (numbers.empty() ? "" : ",") + answer.body.substr(from, answer.body.find('<', from) - from);
        }
        return numbers;
    }
    static std::string Unescaped(std::string link)
    {
        for (size_t at = link.find("&amp;"); at != std::string::npos; at = link.find("&amp;", at + 1))
            link.replace(at, 5, "&");
        return link;
    }

    uint32_t customers = 0;
    std::string code, name, relation;
};

TEST_F(DBRecordLookupPage, TheLookupButtonFillsTheFormAndSavingStoresTheValue)
{
    auto answers = AsTaro({DBGet("DBRecordForm&" + D()), LookupStep("C-2"), LookupStep("C-9")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[0], "name=\"RL" + relation + "\"")) << answers[0].body;
    // The memo takes the name of customer C-2 (record 2); nothing is saved.
    EXPECT_EQ(answers[1].error, "") << answers[1].body.substr(0, 400);
    EXPECT_TRUE(Shows(answers[1], "<p id=\"related\">Looked up from record 2</p>")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "Nara Goods")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[1], "id=\"saved\"")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "<p id=\"related\">No record to look up from</p>")) << answers[2].body;
    EXPECT_FALSE(Shows(answers[2], "Nara Goods")) << answers[2].body;
    EXPECT_EQ(Records(did, {"Title", "Memo"}), "");

    // Saved as the form came back.
    answers = AsTaro({DBPost("page=DBRecordForm&rw=in&" + D() + "&mode=&Do=Add&" + F("Title") + "=C-2&" + F("Memo") +
                                 "=Nara+Goods",
                             "DBRecordForm&" + D())});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Shows(answers[0], "id=\"saved\"")) << answers[0].body.substr(0, 400);
    EXPECT_EQ(Records(did, {"Title", "Memo"}), "1 Title=C-2 Memo=Nara Goods\n");
}

// From an order, the link of its relation lists the customers whose code
// is the order's title; from the record form, the search by a typed text
// lists those whose code holds it.
TEST_F(DBRecordLookupPage, TheRelatedRecordsOfARecordAndOfATypedKeyAreListed)
{
    const auto saved = AsTaro({AddStep("C-2", "10", "S"), AddStep("C-7", "10", "S")});
    ASSERT_EQ(saved.size(), 2u);
    auto answers = AsTaro({DBGet("DBRecordView&" + D() + "&RID=1"), DBGet("DBRecordView&" + D() + "&RID=2"),
                           DBGet("DBRecordForm&" + D())});
    ASSERT_EQ(answers.size(), 3u);
    const std::string first = Unescaped(Between(answers[0].body, "<a class=\"related\" href=\"", "\""));
    const std::string second = Unescaped(Between(answers[1].body, "<a class=\"related\" href=\"", "\""));
    ASSERT_NE(first, "") << answers[0].body;
    EXPECT_NE(first.find("SrcRID=1"), std::string::npos) << first;
    EXPECT_TRUE(Shows(answers[2], "<form class=\"searchlookup\"")) << answers[2].body;
    const std::string search = "DBRecordList&Do=SearchLookup&DID=" + C() + "&SrcDID=" + std::to_string(did) +
                               "&RLID=" + relation + "&FID=" + code + "&Text=";
    answers = AsTaro({{"GET", first}, {"GET", second}, DBGet(search + "C-"), DBGet(search + "2"), DBGet(search + "X")});
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(Listed(answers[0]), "2") << answers[0].body;
    EXPECT_TRUE(Shows(answers[0], "Nara Goods")) << answers[0].body;
    EXPECT_EQ(Listed(answers[1]), "") << "no customer C-7\n" << answers[1].body;
    EXPECT_EQ(Listed(answers[2]), "1,2") << answers[2].body;
    EXPECT_EQ(Listed(answers[3]), "2") << answers[3].body;
    EXPECT_EQ(Listed(answers[4]), "") << answers[4].body;
}

// The relation form kept in the user's draft while a lookup pair is
// dropped (a page of the test's own): pairs 1 and 3 stay, the third now
// numbered 2, and a later request reads them back from the draft.
TEST_F(DBRecordLookupPage, ARelationFormKeptInADraftDropsOneLookupPair)
{
    WritePage("DBTestRelationDraft", "'if $SSID\n'else\n'$SSID = $Command.Relation.MakeDraft $Drop\n'endif\n"
                                     "'$x = $System.AddParameter \"SSID\" $SSID\n'set $d = $Command.DB.GetDraft\n"
                                     "<p id=\"draft\">$SSID|$d.Name|$d.RDID|$d.Count|$d.lfid1=$d.rlfid1|"
                                     "$d.lfid2=$d.rlfid2|$d.lfid3</p>\n");
    const auto made = AsTaro({DBPost("page=DBTestRelationDraft&rw=dio&" + D() + "&Drop=2&Name=Customer&RDID=" + C() +
                                         "&FID=" + F("Title") + "&RFID=" + code +
                                         "&Count=3&lfid1=11&rlfid1=21&lfid2=12&rlfid2=22&lfid3=13&rlfid3=23",
                                     "DBRecordList&" + D())});
    ASSERT_EQ(made.size(), 1u);
    const std::string shown = Between(made[0].body, "<p id=\"draft\">", "</p>");
    const std::string key = shown.substr(0, shown.find('|'));
    ASSERT_FALSE(key.empty()) << made[0].body;
    const std::string expected = key + "|Customer|" + C() + "|2|11=21|13=23|";
    EXPECT_EQ(shown, expected);
    const auto again = AsTaro({DBGet("DBTestRelationDraft&" + D() + "&SSID=" + key)});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(Between(again[0].body, "<p id=\"draft\">", "</p>"), expected) << again[0].body;
}

// With the customers kept to taro, hanako, who may add orders, looks up
// nothing: the form shows no customer's name.
TEST_F(DBRecordLookupPage, ALookupShowsNothingOfRecordsTheUserMayNotRead)
{
    WritePage("DBTestCustomerAccess", "'$x = $Command.Database.SetAccess $DID $Who\n<p id=\"set\">set</p>\n");
    const std::string access = "page=DBTestCustomerAccess&rw=in&DID=" + C();
    const auto kept = AsTaro({Posted(access + "&Who=" + m_ids["taro"] + "&Read=1&Write=1&Create=1&Delete=1", "?page=Form"),
                              Posted(access + "&Who=All&Read=0&Write=0&Create=0&Delete=0", "?page=Form")});
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_TRUE(Shows(kept[1], "<p id=\"set\">")) << kept[1].body;
    const auto other = Browse({Login("hanako", "hana-pw"), LookupStep("C-2")});
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1].error, "") << other[1].body.substr(0, 400);
    EXPECT_TRUE(Shows(other[1], "<p id=\"related\">No record to look up from</p>")) << other[1].body;
    EXPECT_FALSE(Shows(other[1], "Nara Goods")) << other[1].body;
    const auto owner = AsTaro({LookupStep("C-2")});
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_TRUE(Shows(owner[0], "Nara Goods")) << owner[0].body;
    EXPECT_EQ(Records(did, {"Title"}), "");
}

} // namespace
} // namespace dbrecord_pages
