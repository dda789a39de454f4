// The totals page of a database behind a real lighttpd: taro adds records
// through the record form, defines a totaling with a cross table and a graph
// on the design page, and reads their results on the totals page. Every
// number shown is compared with a model that totals the records read back
// from the store. A user without the read right and a guest see none.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DBRecordPagesInstallation.h"

namespace dbrecord_pages {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class DBTotalPage : public DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        DBRecordPagesInstallation::SetUp();
        std::vector<Step> adds;
        for (const auto& [title, price, size] : kOrders)
            adds.push_back(AddStep(title, price, size));
        AsTaro(adds);
        const std::string stored = Records(did, {"Title", "Price", "Size"});
        std::istringstream lines(stored);
        for (std::string line; std::getline(lines, line);) {
            StoredOrder order;
            std::istringstream words(line.substr(line.find(' ') + 1));
            for (std::string pair; words >> pair;) {
                const std::string name = pair.substr(0, pair.find('=')), value = pair.substr(pair.find('=') + 1);
                if (name == "Title")
                    order.title = value;
                else if (name == "Price")
                    order.price = std::stod(value);
                else if (name == "Size")
                    order.size = value;
            }
            stored_.push_back(order);
        }
        ASSERT_EQ(stored_.size(), std::size(kOrders)) << stored;
    }

    struct Order {
        const char* title;
        const char* price;
        const char* size;
    };
    static constexpr Order kOrders[] = {{"Kyoto", "1200", "M"}, {"Osaka", "300", "S"}, {"Kyoto", "100", "L"},
                                        {"Nara", "50", "M"},    {"Osaka", "700", "M"}, {"Kyoto", "25", "M"},
                                        {"Ube<b>", "5", "S"}};
    struct StoredOrder {
        std::string title, size;
        double price = 0;
    };
    std::vector<StoredOrder> stored_;

    // A record's text as a page shows it: never as markup.
    static std::string Shown(const std::string& text)
    {
        std::string out;
        for (char c : text)
            out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        return out;
    }
    static std::string Whole(double x)
    {
        std::ostringstream out;
        out << static_cast<long long>(x);
        return out.str();
    }

    // A design page form, posted with that page's ticket; the id the page
    // lists for the name.
    std::string Defined(const std::string& doValue, const std::string& fields, const std::string& what,
                        const std::string& name)
    {
        const auto answers =
            AsTaro({DBPost("page=DBDesign&rw=dio&" + D() + "&Do=" + doValue + "&Name=" + name + fields,
                           "DBDesign&" + D())});
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty())
            return "";
        const std::string id = Between(answers[0].body, what + " [", "] " + name);
        EXPECT_NE(id, "") << answers[0].body;
        return id;
    }

    // A totaling of the prices by town and a graph of them by size; their ids.
    std::pair<std::string, std::string> SumsByTownAndBySize()
    {
        return {Defined("TotalingAdd", "&Type=Total&FID=" + F("Price") + "&SubFID1=" + F("Title") + "&SID=s",
                        "totaling", "ByTown"),
                Defined("GraphAdd", "&GT=bar&GFID1=" + F("Size") + "&TType1=Total&TFID1=" + F("Price") + "&SID=s",
                        "graph", "BySize")};
    }

    // The rows of the page's table of that id, each as its cells' texts.
    static Rows Table(const std::string& body, const std::string& id)
    {
        Rows rows;
        const std::string table = Between(body, "<table id=\"" + id + "\">", "</table>");
        for (size_t at = table.find("<tr"); at != std::string::npos; at = table.find("<tr", at + 1)) {
            const std::string row = table.substr(at, table.find("</tr>", at) - at);
            std::vector<std::string> cells;
            for (size_t cell = row.find("<t", 1); cell != std::string::npos; cell = row.find("<t", cell + 1)) {
                const size_t from = row.find('>', cell) + 1;
                cells.push_back(row.substr(from, row.find("</t", from) - from));
                cell = row.find("</t", from);
            }
            rows.push_back(cells);
        }
        return rows;
    }
};

TEST_F(DBTotalPage, ATotalingItsCrossTableAndAGraphShowTheNumbersOfTheRecords)
{
    const std::string total = Defined("TotalingAdd",
                                      "&Type=Total&FID=" + F("Price") + "&SubFID1=" + F("Title") +
                                          "&Graph1=1&SID=s&CrossTable=1&HSubFID1=" + F("Size"),
                                      "totaling", "ByTown");
    const std::string graph = Defined("GraphAdd",
                                      "&GT=bar&GFID1=" + F("Size") + "&TType1=Count&TFID1=0&TType2=Max&TFID2=" +
                                          F("Price") + "&SID=s",
                                      "graph", "BySize");
    ASSERT_NE(total, "");
    ASSERT_NE(graph, "");

    // The model: sums by town, by town and size, counts and largest prices by size.
    std::map<std::string, double> byTown, bySize, largest;
    std::map<std::pair<std::string, std::string>, double> cell;
    std::map<std::string, int> count;
    double all = 0;
    for (const StoredOrder& o : stored_) {
        byTown[o.title] += o.price;
        cell[{o.title, o.size}] += o.price;
        bySize[o.size] += o.price;
        ++count[o.size];
        largest[o.size] = std::max(largest[o.size], o.price);
        all += o.price;
    }

    // Reached from the record list.
    auto answers = AsTaro({DBGet("DBRecordList&" + D()), DBGet("DBTotal&" + D()),
                           DBGet("DBTotal&" + D() + "&TID=" + total), DBGet("DBTotal&" + D() + "&GRID=" + graph)});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[0], "href=\"db.cgi?page=DBTotal&amp;" + D() + "\"")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "TID=" + total + "\">ByTown</a>")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "GRID=" + graph + "\">BySize</a>")) << answers[1].body;

    // The tree: one row a town, then the whole.
    Rows expected;
    for (const auto& [town, sum] : byTown)
        expected.push_back({Shown(town), "", "", Whole(sum)});
    expected.push_back({"合計", "", "", Whole(all)});
    EXPECT_EQ(Table(answers[2].body, "totaling"), expected) << answers[2].body;

    // The cross table: towns down, sizes across (in key order), a blank
    // cell where a town has no order of that size.
    Rows cross{{""}};
    for (const auto& [size, sum] : bySize)
        cross[0].push_back(size);
    cross[0].push_back("合計");
    for (const auto& [town, sum] : byTown) {
        std::vector<std::string> row{Shown(town)};
        for (const auto& [size, unused] : bySize)
            row.push_back(cell.count({town, size}) ? Whole(cell[{town, size}]) : "");
        row.push_back(Whole(sum));
        cross.push_back(row);
    }
    std::vector<std::string> columns{"合計"};
    for (const auto& [size, sum] : bySize)
        columns.push_back(Whole(sum));
    columns.push_back(Whole(all));
    cross.push_back(columns);
    EXPECT_EQ(Table(answers[2].body, "cross"), cross) << answers[2].body;

    // The graph: a row a size with its count and its largest price.
    Rows bars{{"", "Count", "Max"}};
    for (const auto& [size, n] : count)
        bars.push_back({size, std::to_string(n), Whole(largest[size])});
    EXPECT_EQ(Table(answers[3].body, "graph"), bars) << answers[3].body;

    // An unknown totaling shows nothing.
    answers = AsTaro({DBGet("DBTotal&" + D() + "&TID=999")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Shows(answers[0], "id=\"unavailable\"")) << answers[0].body;
    EXPECT_EQ(Table(answers[0].body, "totaling"), Rows{}) << answers[0].body;
}

// With the records kept to taro, hanako gets the read refusal and a guest
// the login page; neither sees a number.
TEST_F(DBTotalPage, WhoMayNotReadTheRecordsSeesNoNumber)
{
    const auto [total, graph] = SumsByTownAndBySize();
    ASSERT_NE(total, "");
    ASSERT_NE(graph, "");
    KeepRecordsToTaro();
    // Kyoto's orders come to 1325; those of size M to 1975.
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"DBTotal&" + D() + "&TID=" + total, "<td>Kyoto</td><td></td><td></td><td class=\"value\">1325<"},
        {"DBTotal&" + D() + "&GRID=" + graph, "<td class=\"value\">1975<"}};
    for (const auto& [page, shownToTaro] : pages) {
        const auto other = Browse({Login("hanako", "hana-pw"), DBGet(page)});
        ASSERT_EQ(other.size(), 2u);
        EXPECT_TRUE(Shows(other[1], "Error code: 13722")) << page << ": " << other[1].body;
        const auto guest = Browse({DBGet(page)});
        ASSERT_EQ(guest.size(), 1u);
        EXPECT_TRUE(guest[0].location.find("Login") != std::string::npos || Shows(guest[0], "name=\"_Account\""))
            << page << ": " << guest[0].status << " " << guest[0].location << guest[0].body;
        for (const BrowserAnswer& answer : {other[1], guest[0]}) {
            EXPECT_FALSE(Shows(answer, "Kyoto")) << page;
            EXPECT_FALSE(Shows(answer, "1325")) << page;
            EXPECT_FALSE(Shows(answer, "1975")) << page;
            EXPECT_FALSE(Shows(answer, "class=\"value\"")) << page;
        }
        const auto owner = AsTaro({DBGet(page)});
        ASSERT_EQ(owner.size(), 1u);
        EXPECT_TRUE(Shows(owner[0], shownToTaro)) << page << ": " << owner[0].body;
    }
}

// A totaling and a graph of a field only taro may read are not shown to
// hanako, who may read the records: she sees that they are unavailable and
// no number.
TEST_F(DBTotalPage, ATotalingOfAFieldOthersMayNotReadIsNotShownToThem)
{
    const auto [total, graph] = SumsByTownAndBySize();
    ASSERT_NE(total, "");
    ASSERT_NE(graph, "");
    KeepFieldToTaro("Price");
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"DBTotal&" + D() + "&TID=" + total, "class=\"value\">1325<"},
        {"DBTotal&" + D() + "&GRID=" + graph, "class=\"value\">1975<"}};
    for (const auto& [page, shownToTaro] : pages) {
        const auto other = Browse({Login("hanako", "hana-pw"), DBGet(page)});
        ASSERT_EQ(other.size(), 2u);
        EXPECT_TRUE(Shows(other[1], "<p id=\"unavailable\">")) << page << ": " << other[1].body;
        EXPECT_FALSE(Shows(other[1], "class=\"value\"")) << page << ": " << other[1].body;
        const auto owner = AsTaro({DBGet(page)});
        ASSERT_EQ(owner.size(), 1u);
        EXPECT_TRUE(Shows(owner[0], shownToTaro)) << page << ": " << owner[0].body;
    }
}

} // namespace
} // namespace dbrecord_pages
