// The command object "Totaling": its method table in any letter case, the
// edit form read with its levels packed, adding, changing, copying and
// deleting from the form with the design right and the form key, totaling
// runs that count only what the acting user may read, and the two drawing
// helpers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DBTotalsCommandSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBTotalingCGIParameter.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// Drives one command object through Call and checks both sides of every step: the text it answers
// ("code n" for a refusal, "(null)" for no value, "(object)" for an object) and what is then
// stored, read back through FindTotalings(Inner()). Users, records and the fields title and amount
// come from the base fixture. Form builds a request that Add accepts, Added turns the answer into
// an id, and Run and Keys make two totaling trees comparable.
class HDBTotalingCommandTest : public DBTotalsCommandTest {
protected:
    // The edit form of a totaling of the amount by title.
    Parameters Form(const char* name, const char* type = "Total")
    {
        // Field ids travel as texts, the way a form sends them, so the command has to convert
        // them. Only group level 1 is filled, with its graph switched on; SettingChecks relies on
        // exactly that when it asks which levels show a graph.
        return {{"DID", Id(did)},
                {"Name", Str(name)},
                {"Type", Str(type)},
                {"FID", Str(std::to_string(amount).c_str())},
                {"SubFID1", Str(std::to_string(title).c_str())},
                {"Graph1", Str("1")},
                {"SID", Str("r")}};
    }
    int32_t Count()
    {
        // The list may not exist before the first totaling is added, and that counts as 0.
        HDBTotalings* list = FindTotalings(Inner());
        return list ? list->GetCount() : 0;
    }
    // Use this only once a totaling has been added, since the list itself is not checked here. An
    // id the list does not hold gives null.
    HDBTotaling* Totaling(uint32_t id) { return FindTotalings(Inner())->GetTotaling(id); }
    // Returns the id of the new totaling, which Add answers as a plain number in text.
    uint32_t Added(const char* name, const char* type = "Total")
    {
        const std::string answer = Call(command, "Add", Form(name, type));
        // Reported before the conversion below: std::stoul throws on a text like "code 13840", and
        // without this line the refusal itself would not appear in the failure. EXPECT is used
        // because the ASSERT macros need a function returning void.
        EXPECT_EQ(answer.find("code"), std::string::npos) << answer;
        return static_cast<uint32_t>(std::stoul(answer));
    }
    // Lists the keys of the first level only, in tree order, so comparing two results also
    // compares how the groups are sorted.
    static std::vector<std::string> Keys(HDBTotalingTree& tree)
    {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < tree.GetChildCount(); ++i) {
            const HValue& key = tree.GetChild(i)->GetKey();
            // A group with an empty key becomes an empty text, which keeps the positions of the
            // other keys.
            keys.emplace_back(key.IsEmpty() ? "" : key.GetString());
        }
        return keys;
    }
    // The arguments are positional: database, totaling, a text, query id, a text, the sorting "r",
    // order and access right. The form stays empty, so everything the run uses comes from this
    // list.
    HDBTotalingTree* Run(const std::vector<HValue>& arguments)
    {
        HObject* object = nullptr;
        EXPECT_EQ(Call(command, "Totaling", {}, arguments, &object), "(object)");
        // Null when the answer is no totaling tree; the cast also accepts a null object, so check
        // the result before using it where a refusal is possible.
        return dynamic_cast<HDBTotalingTree*>(object);
    }

    HDBTotalingCommand command;
};

TEST_F(HDBTotalingCommandTest, EveryMethodNameInAnyCaseReachesItsMethod)
{
    const uint32_t id = Added("Sales");
    // The order matters: the answers below are picked by position in this list, so a name put in
    // the middle shifts the indexes 3, 8 and 11.
    const std::vector<const char*> names = {"Add", "Modify", "Copy", "Delete", "CheckField", "EnableAccess",
                                            "CheckAlive", "IsViewingGraph", "GraphWidth", "Totaling",
                                            "TaskTotaling", "RandomColor"};
    std::vector<DispatchRow> expected;
    for (const char* name : names)
        expected.push_back({name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // All the methods get the same three numbers. GraphWidth reads them as 3 / 6 * 300 = 150,
    // RandomColor takes the first as its index, and a method that has no use for them must still
    // answer.
    const std::vector<std::string> answers =
        GuestAnswersInAnyCase(command, names, {{"DID", Id(did)}, {"TID", Id(id)}}, {Int(3), Int(6), Int(300)});
    // What each method answers a guest shows that it was reached.
    EXPECT_EQ(answers[0], "code 10102") << "Add";
    EXPECT_EQ(answers[3], "code 10102") << "Delete";
    EXPECT_EQ(answers[8], "150") << "GraphWidth";
    EXPECT_EQ(answers[11], "#948514") << "RandomColor";
    // The guest's calls went through Add, Copy and Delete as well, and the one totaling made at
    // the start is still the only one.
    EXPECT_EQ(Count(), 1);
}

TEST_F(HDBTotalingCommandTest, TheFormPacksItsGroupLevels)
{
    const std::string titleText = std::to_string(title), amountText = std::to_string(amount);
    // Level 2 has no field but does carry a graph flag and the format "ymd", while level 3 is
    // complete. Packing therefore has to move a level as a whole: the format "ym" at level 2
    // proves it, since the graph flag is 1 in both places and would not show a mix-up.
    Parameters form = {{"Name", Str("Packed")}, {"Type", Str("Count")}, {"FID", Str("0")},
                       {"SubFID1", Str(titleText.c_str())}, {"Graph1", Str("0")},
                       {"DateFormatSubFID1", Str("")},
                       {"SubFID2", Str("")}, {"Graph2", Str("1")}, {"DateFormatSubFID2", Str("ymd")},
                       {"SubFID3", Str(amountText.c_str())}, {"Graph3", Str("1")},
                       {"DateFormatSubFID3", Str("ym")},
                       {"HSubFID1", Str("CTime")}, {"DateFormatHSubFID1", Str("y")},
                       {"CrossTable", Str("1")}, {"SID", Str("s")}, {"Order", Str("1")}};
    // Puts the values straight into the request, so the reader is tested on its own before the
    // command uses it.
    for (const auto& [name, value] : form)
        GetRequestArgs().Add(name.c_str())->GetValue() = value;
    {
        const HDBVantoTotalingCGIParameter reader;
        EXPECT_STREQ(reader.GetSubFID(1).GetString(), titleText.c_str());
        EXPECT_STREQ(reader.GetSubFID(2).GetString(), amountText.c_str()) << "the third field moves up";
        EXPECT_EQ(reader.GetGraph(2), 1);
        EXPECT_STREQ(reader.GetDateFormatSubFID(2).GetString(), "ym");
        // The level that moved up must not stay behind as a second copy, so level 3 reads as empty
        // with graph 0.
        EXPECT_TRUE(reader.GetSubFID(3).IsEmpty());
        EXPECT_EQ(reader.GetGraph(3), 0);
        // Levels run from 1 to 3. Just below, just above and negative must all give the empty
        // answer and not a neighbouring level.
        for (int32_t outside : {0, 4, -1}) {
            EXPECT_TRUE(reader.GetSubFID(outside).IsEmpty()) << outside;
            EXPECT_EQ(reader.GetGraph(outside), 0) << outside;
            EXPECT_TRUE(reader.GetDateFormatSubFID(outside).IsEmpty()) << outside;
        }
        // A group level here can be a name such as "CTime" and not only a field number, so it is
        // compared as text.
        EXPECT_STREQ(reader.GetHSubFID(1).GetString(), "CTime");
        EXPECT_TRUE(reader.GetHSubFID(2).IsEmpty());
        EXPECT_STREQ(reader.GetDateFormatHSubFID(1).GetString(), "y");
        EXPECT_EQ(reader.GetCrossTable(), 1);
        EXPECT_EQ(reader.GetOrder(), 1);
        EXPECT_EQ(reader.GetSID(), "s");
        EXPECT_EQ(reader.GetName(), "Packed");
        EXPECT_EQ(reader.GetType(), "Count");
    }
    // Removes until nothing of that name is left, which also covers a name that is present more
    // than once.
    for (const auto& [name, value] : form)
        while (GetRequestArgs().Remove(name.c_str())) {
        }
    // The reader needed no database, but the command does.
    form.push_back({"DID", Id(did)});
    const std::string id = Call(command, "Add", form);
    ASSERT_EQ(id.find("code"), std::string::npos) << id;
    HDBTotaling* stored = Totaling(static_cast<uint32_t>(std::stoul(id)));
    // The stored totaling must show the same packed levels as the reader, with the field ids now
    // read as numbers.
    EXPECT_EQ(stored->GetSubFID(1).GetDWord(), title);
    EXPECT_EQ(stored->GetSubFID(2).GetDWord(), amount);
    EXPECT_TRUE(stored->GetSubFID(3).IsEmpty());
    EXPECT_EQ(stored->GetGraph(2), 1);
    EXPECT_EQ(stored->GetCrossTable(), 1);
    EXPECT_EQ(stored->GetSID(), "s");
}

TEST_F(HDBTotalingCommandTest, AddModifyCopyAndDeleteFromTheForm)
{
    const uint32_t sales = Added("Sales");
    EXPECT_EQ(Totaling(sales)->GetName(), "Sales");
    EXPECT_EQ(Totaling(sales)->GetFID(), amount);
    EXPECT_EQ(Totaling(sales)->GetSubFID(1).GetDWord(), title);
    // The refusal must come before anything is stored, which the unchanged count confirms.
    EXPECT_EQ(Call(command, "Add", Form("Sales")), "code 13840") << "a name used twice";
    EXPECT_EQ(Count(), 1);

    Parameters modify = Form("Volume", "Count");
    // TID has to stay the last entry, because the unknown id is tried further down by overwriting
    // modify.back().
    modify.push_back({"TID", Id(sales)});
    // Modify answers the id it was given: the totaling is changed in place and not replaced by a
    // new one.
    EXPECT_EQ(Call(command, "Modify", modify), std::to_string(sales));
    EXPECT_EQ(Totaling(sales)->GetName(), "Volume");
    EXPECT_EQ(Totaling(sales)->GetType(), "Count");
    modify.back().second = Int(999999);
    EXPECT_EQ(Call(command, "Modify", modify), "code 501");

    const std::string copy = Call(command, "Copy", {{"DID", Id(did)}, {"TID", Id(sales)}});
    ASSERT_EQ(copy.find("code"), std::string::npos) << copy;
    // The copy is made after the renaming, so its name is built from "Volume" and not from
    // "Sales", with a number added to keep it apart from the original.
    EXPECT_EQ(Totaling(static_cast<uint32_t>(std::stoul(copy)))->GetName(), "Volume - 1");
    EXPECT_EQ(Call(command, "Copy", {{"DID", Id(did)}, {"TID", Int(999999)}}), "code 501");
    EXPECT_EQ(Count(), 2);

    EXPECT_EQ(Call(command, "Delete", {{"DID", Id(did)}, {"TID", Id(sales)}}), "(null)");
    // The copy outlives the totaling it was made from.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(FindTotalings(Inner())->GetTotaling(sales), nullptr);
}

TEST_F(HDBTotalingCommandTest, ChangesNeedTheDesignRightAndTheFormKey)
{
    const uint32_t sales = Added("Sales");
    // These forms have the same shape as the ones accepted in the test above, so a refusal is due
    // to the right or the key and not to a missing value.
    ExpectChangesRefused(command, {
        {"Add", Form("Other")},
        {"Modify", [&] {
             // TID has to be appended to a finished form, hence the lambda that is called on the
             // spot.
             Parameters p = Form("Renamed");
             p.push_back({"TID", Id(sales)});
             return p;
         }()},
        {"Copy", {{"DID", Id(did)}, {"TID", Id(sales)}}},
        {"Delete", {{"DID", Id(did)}, {"TID", Id(sales)}}},
    });
    As(owner);
    // The count shows an Add, Copy or Delete that slipped through, the name below a Modify.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Totaling(sales)->GetName(), "Sales");
}

TEST_F(HDBTotalingCommandTest, ARunCountsWhatTheActingUserMayRead)
{
    InsertOrders(30);
    const uint32_t sales = Added("Sales");
    // A query id given as a text and no keyword: all records.
    HDBTotalingTree* all = Run({Id(did), Id(sales), Str(""), Str("7"), Str(""), Str("r"), Int(0), Int(0)});
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetRecordCount(), 30);
    // The 30 orders share three titles, and title is the only group level.
    EXPECT_EQ(all->GetChildCount(), 3);

    // The order argument 0 is the ascending flag of the run, and an access
    // right of 0 is right 1.
    for (int32_t order : {0, 1}) {
        HDBTotalingTree* byCommand = Run({Id(did), Id(sales), Str(""), Int(0), Str(""), Str("r"), Int(order), Int(0)});
        HDBTotalingSource source;
        // The flag is the reverse of the argument: order 0 must equal a direct run with ascending
        // set to true, order 1 one with false.
        HDBTotalingTree* direct = RunTotaling(did, sales, source, "r", order == 0);
        EXPECT_EQ(Keys(*byCommand), Keys(*direct)) << "order " << order;
        HDBTotalingTree* right1 = Run({Id(did), Id(sales), Str(""), Int(0), Str(""), Str("r"), Int(order), Int(1)});
        EXPECT_EQ(Keys(*right1), Keys(*byCommand)) << "order " << order;
        EXPECT_EQ(right1->GetRecordCount(), byCommand->GetRecordCount());
    }
    // Keeps the loop above meaningful: if both orders gave the same sequence on these records, a
    // swapped flag would go unnoticed.
    EXPECT_NE(Keys(*Run({Id(did), Id(sales), Str(""), Int(0), Str(""), Str("r"), Int(0), Int(0)})),
              Keys(*Run({Id(did), Id(sales), Str(""), Int(0), Str(""), Str("r"), Int(1), Int(0)})))
        << "the two orders differ on these totals";

    // Only creators read their records: each counts his own, a guest none.
    HDBAccess* setting = FindAccess(Inner());
    // Clear first, then grant: in the other order the creators would lose their right again and
    // everyone but the administrator would count 0.
    setting->SetAllBits(0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    // Half of the 30 orders were created by the second user. The owner still counts all of them
    // because he administers the database.
    const struct {
        const char* name;
        HObject* user;
        int32_t records;
    } actors[] = {{"owner, who administers it", owner, 30},
                  {"second", second, 15},
                  {"member", member, 0},
                  {"guest", nullptr, 0}};
    for (const auto& actor : actors) {
        As(actor.user);
        HDBTotalingTree* tree = Run({Id(did), Id(sales), Str(""), Int(0), Str(""), Str("r"), Int(0), Int(0)});
        ASSERT_NE(tree, nullptr) << actor.name;
        EXPECT_EQ(tree->GetRecordCount(), actor.records) << actor.name;
    }
    // The loop ends as a guest. Going back to the owner makes sure the refusal below is about the
    // unknown id and not about rights.
    As(owner);
    EXPECT_EQ(Call(command, "Totaling", {}, {Id(did), Int(999999)}), "code 501") << "an unknown totaling";
}

TEST_F(HDBTotalingCommandTest, SettingChecks)
{
    const uint32_t sales = Added("Sales");
    const uint32_t counted = Added("Counted", "Count");
    // An unknown totaling is treated differently by each method: IsViewingGraph gives no value,
    // CheckAlive says 0, and only EnableAccess refuses with a code. CheckField takes a type
    // instead of an id, and no value means it has no objection. For IsViewingGraph the levels 0
    // and 4 lie outside 1 to 3, and level 2 is simply not used.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"IsViewingGraph", {Id(sales), Int(1)}, "1"},
        {"IsViewingGraph", {Id(sales), Int(2)}, "(null)"},
        {"IsViewingGraph", {Id(sales), Int(0)}, "(null)"},
        {"IsViewingGraph", {Id(sales), Int(4)}, "(null)"},
        {"IsViewingGraph", {Int(999999), Int(1)}, "(null)"},
        {"CheckAlive", {Id(sales)}, "1"},
        {"CheckAlive", {Int(999999)}, "0"},
        {"EnableAccess", {Id(sales)}, "1"},
        {"EnableAccess", {Int(999999)}, "code 501"},
        {"CheckField", {Str("Total")}, "(null)"},
        {"CheckField", {Str("Count")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(command, c.method, {{"DID", Id(did)}}, c.arguments), c.answer) << c.method;
    // The value field gone: a count needs none.
    InterfaceOf<HCollection>(Inner()->GetObject("Fields"))->Remove(Field(amount));
    // Sales adds up the amount field, so it is dead without it. Counted was sent the same FID in
    // its form, yet stays alive because its type is Count.
    EXPECT_EQ(Call(command, "CheckAlive", {{"DID", Id(did)}}, {Id(sales)}), "0");
    EXPECT_EQ(Call(command, "CheckAlive", {{"DID", Id(did)}}, {Id(counted)}), "1");
    // A totaling that exists but has lost its field gives 0, unlike the unknown id above, which
    // gives a code.
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", Id(did)}}, {Id(sales)}), "0");
    EXPECT_EQ(Call(command, "CheckField", {{"DID", Id(did)}}, {Str("Total")}), "code 13841")
        << "no field left to total";
}

TEST_F(HDBTotalingCommandTest, GraphWidthAndSeriesColours)
{
    // The width is value / maximum * width with the fraction cut off: 5 / 20 * 300 = 75, and 7 / 3
    // * 10 = 23.3 gives 23, so a value above the maximum is not held to the full width. A value or
    // maximum of zero or less gives no bar, and neither does 1 / 1000 * 300 = 0.3, which cuts down
    // to 0.
    const struct {
        double value, maximum, width;
        const char* answer;
    } widths[] = {
        {5, 20, 300, "75"}, {5, 0, 300, "(null)"}, {0, 20, 300, "(null)"}, {-5, 20, 300, "(null)"},
        {1, 1000, 300, "(null)"}, {7, 3, 10, "23"}, {5, -20, 300, "(null)"},
    };
    for (const auto& w : widths)
        EXPECT_EQ(Call(command, "GraphWidth", {}, {HValue().SetReal(w.value), HValue().SetReal(w.maximum),
                                                   HValue().SetReal(w.width)}),
                  w.answer)
            << w.value << "/" << w.maximum << "*" << w.width;
    EXPECT_EQ(Call(command, "GraphWidth", {}, {Str("5"), Str("20"), Str("300")}), "75") << "numbers sent as texts";
    // The expected colours are those of Python's float product.
    const struct {
        // Negative indexes give black, while 0 is an ordinary index with a colour of its own.
        int32_t index;
        const char* colour;
    } colours[] = {{0, "#a52145"}, {-1, "#000000"}, {1, "#4a428a"}, {2, "#ef63cf"}, {-2, "#000000"}, {500, "#2a1c41"}};
    for (const auto& c : colours)
        EXPECT_EQ(Call(command, "RandomColor", {}, {Int(c.index)}), c.colour) << c.index;
    // One colour per series: the first hundred indexes are all different.
    std::set<std::string> seen;
    for (int32_t index = 0; index < 100; ++index)
        seen.insert(Call(command, "RandomColor", {}, {Int(index)}));
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(Call(command, "RandomColor"), "#a52145") << "a missing index reads as 0";
}

} // namespace
