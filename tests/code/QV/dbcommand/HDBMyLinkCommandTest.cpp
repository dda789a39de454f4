// The command object "MyLink" on real stores: links made from the arguments
// or the request, found again instead of doubled, addresses refused as the
// list refuses them, removals by the request's ids, and who may do it.
#include <gtest/gtest.h>

#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBMyLinkCommand.h"
#include "QVObject/db/links/HDBMyLinks.h"

namespace {

// Each test drives the command through Call, which hands back the answer as text, and then reads
// the list itself through FindLinks(inner), so that answer and stored state are checked
// separately. gtest builds a new fixture object for every test, so the command member is never
// shared between tests.
class HDBMyLinkCommandTest : public DBCommandFixture {
protected:
    int32_t LinkCount()
    {
        // A missing list counts as 0, so a test can take a count before the first link is made.
        HDBMyLinks* list = FindLinks(inner);
        return list ? list->GetCount() : 0;
    }
    HValue DID() { return Int(static_cast<int32_t>(did)); }
    HDBMyLinkCommand command;
};

TEST_F(HDBMyLinkCommandTest, EveryNameInAnyCase)
{
    ExpectEveryNameInAnyCase(command, {{"AddDatabase", 1}, {"AddURL", 3}, {"Remove", 1}});
}

TEST_F(HDBMyLinkCommandTest, DatabaseLinksFromTheRequestAreMadeOnceAndTheLastIdAnswered)
{
    const uint32_t three = NewDatabase("Three")->GetID();
    const uint32_t five = NewDatabase("Five")->GetID();
    // The empty entry stands between two real ids on purpose: it must be skipped without ending
    // the reading, so three entries give two links.
    const Parameters request = {{"AddDID", Int(static_cast<int32_t>(three))},
                                {"AddDID", Text("")},
                                {"AddDID", Int(static_cast<int32_t>(five))}};
    // The empty second argument must count as no argument, leaving the request to name the
    // databases. The repeat below leaves it out altogether and expects the same answer.
    const std::string last = Call(command, "AddDatabase", request, {DID(), HValue()});
    // Fatal on failure, because the next lines dereference the list and its tail.
    ASSERT_EQ(LinkCount(), 2);
    EXPECT_EQ(last, std::to_string(FindLinks(inner)->GetTail()->GetID()));
    EXPECT_EQ(FindLinks(inner)->GetTail()->GetProperty("DID")->GetDWord(), five);
    EXPECT_EQ(Call(command, "AddDatabase", request, {DID()}), last) << "found again";
    EXPECT_EQ(LinkCount(), 2);
    // An argument names the one database to link, whatever the request holds.
    const std::string single = Call(command, "AddDatabase", request, {DID(), Int(static_cast<int32_t>(three))});
    // The request alone would answer with its last database, the tail. Getting the head's id, the
    // link to "Three", shows that the argument won.
    EXPECT_EQ(single, std::to_string(FindLinks(inner)->GetHead()->GetID()));
    EXPECT_EQ(LinkCount(), 2);
}

TEST_F(HDBMyLinkCommandTest, DatabaseIdZeroAnswersNullAndChangesNothing)
{
    // Commit before taking the counts, so that changes still pending from the setup are not blamed
    // on the calls below.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    // One argument list serves all three methods. The request carries a real database id, which
    // must not stand in for the zero passed as first argument.
    for (const char* method : {"AddDatabase", "AddURL", "Remove"})
        EXPECT_EQ(Call(command, method, {{"AddDID", DID()}}, {Int(0), Text("https://example.com"), Text("x")}),
                  "(null)")
            << method;
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBMyLinkCommandTest, AddressesAreTrimmedAndRefusedAsTheListRefusesThem)
{
    struct Case {
        const char* url;
        const char* answer;  // null: the new link's id
    } cases[] = {
        {"  https://example.com/a  ", nullptr},
        {" http:// ", "code 10204"},
        {"HTTP://", "code 10204"},
        {"javascript:alert(1)", "code 14005"},
        {"\xe3\x81", "code 10204"},
    };
    for (const Case& c : cases) {
        // Taken anew on each pass, since the accepted first case raises it from 0 to 1 and the
        // refused ones must leave it there.
        const int32_t count = LinkCount();
        const std::string answer = Call(command, "AddURL", {}, {DID(), Text(c.url), Text("Alias")});
        if (c.answer) {
            EXPECT_EQ(answer, c.answer) << c.url;
            EXPECT_EQ(LinkCount(), count) << c.url;
            continue;
        }
        ASSERT_EQ(LinkCount(), count + 1) << c.url;
        HObject* link = FindLinks(inner)->GetTail();
        EXPECT_EQ(answer, std::to_string(link->GetID()));
        // The expected address is fixed because only one case is accepted. A second accepted case
        // would need its own expected text in the table.
        EXPECT_STREQ(link->GetProperty("URL")->GetText(), "https://example.com/a");
        EXPECT_STREQ(link->GetProperty("Alias")->GetText(), "Alias");
    }
    // The alias must be UTF-8 too.
    const int32_t count = LinkCount();
    EXPECT_EQ(Call(command, "AddURL", {}, {DID(), Text("https://example.com/b"), Text("\xe3\x81")}), "code 10204");
    EXPECT_EQ(LinkCount(), count);
}

TEST_F(HDBMyLinkCommandTest, RemoveTakesEveryRequestIdAndDropsLinksToDeletedDatabases)
{
    HDBDatabase* gone = NewDatabase("Gone");
    // The id is copied while the database exists, so nothing has to touch the pointer after
    // RemoveByID.
    const uint32_t goneID = gone->GetID();
    // std::stoul throws on an answer such as "(null)" or "code 10204", so a refused addition ends
    // the test here instead of passing on a wrong id.
    const uint32_t a = std::stoul(Call(command, "AddURL", {}, {DID(), Text("https://a.example"), Text("A")}));
    const uint32_t b = std::stoul(Call(command, "AddURL", {}, {DID(), Text("https://b.example"), Text("B")}));
    const uint32_t c = std::stoul(Call(command, "AddURL", {}, {DID(), Text("https://c.example"), Text("C")}));
    Call(command, "AddDatabase", {}, {DID(), Int(static_cast<int32_t>(goneID))});
    ASSERT_EQ(LinkCount(), 4);
    databases->RemoveByID(goneID);
    // Of four links, two go by id and one because its database was deleted, which leaves b. The
    // answer is "(null)" even though links were removed, so only the list shows the effect.
    EXPECT_EQ(Call(command, "Remove", {{"MyLink", Int(static_cast<int32_t>(a))}, {"MyLink", Int(static_cast<int32_t>(c))}},
                   {DID()}),
              "(null)");
    ASSERT_EQ(LinkCount(), 1);
    EXPECT_EQ(FindLinks(inner)->GetHead()->GetID(), b);

    // An addition drops them too.
    HDBDatabase* later = NewDatabase("Later");
    const uint32_t laterID = later->GetID();
    Call(command, "AddDatabase", {}, {DID(), Int(static_cast<int32_t>(laterID))});
    ASSERT_EQ(LinkCount(), 2);
    databases->RemoveByID(laterID);
    const std::string d = Call(command, "AddURL", {}, {DID(), Text("https://d.example"), Text("D")});
    // The count is 2 before and after, as one link is dropped and one added. The ids of head and
    // tail tell that apart from nothing having happened.
    ASSERT_EQ(LinkCount(), 2);
    EXPECT_EQ(FindLinks(inner)->GetHead()->GetID(), b);
    EXPECT_EQ(std::to_string(FindLinks(inner)->GetTail()->GetID()), d);

    // Also when the database asked for is linked already.
    const uint32_t kept = NewDatabase("Kept")->GetID();
    const std::string keptLink = Call(command, "AddDatabase", {}, {DID(), Int(static_cast<int32_t>(kept))});
    const uint32_t lastID = NewDatabase("Last")->GetID();
    Call(command, "AddDatabase", {}, {DID(), Int(static_cast<int32_t>(lastID))});
    ASSERT_EQ(LinkCount(), 4);
    databases->RemoveByID(lastID);
    // The list holds b, d, kept and last. This call adds nothing and answers with the existing
    // link, yet it must still drop the one to the deleted database, so 4 becomes 3 and kept moves
    // to the tail.
    EXPECT_EQ(Call(command, "AddDatabase", {}, {DID(), Int(static_cast<int32_t>(kept))}), keptLink);
    EXPECT_EQ(LinkCount(), 3);
    EXPECT_EQ(FindLinks(inner)->GetTail()->GetProperty("DID")->GetDWord(), kept);
}

TEST_F(HDBMyLinkCommandTest, GuestsAndUsersWithoutTheDesignRightChangeNothing)
{
    const uint32_t other = NewDatabase("Other")->GetID();
    const uint32_t link = std::stoul(Call(command, "AddURL", {}, {DID(), Text("https://a.example"), Text("A")}));
    // The calls name a database and a link that exist, so a refusal cannot come from a bad id.
    // AddDatabase appears twice to cover both the argument and the request as source.
    const struct {
        const char* method;
        Parameters request;
        std::vector<HValue> arguments;
    } calls[] = {
        {"AddDatabase", {}, {DID(), Int(static_cast<int32_t>(other))}},
        {"AddDatabase", {{"AddDID", Int(static_cast<int32_t>(other))}}, {DID()}},
        {"AddURL", {}, {DID(), Text("https://b.example"), Text("B")}},
        {"Remove", {{"MyLink", Int(static_cast<int32_t>(link))}}, {DID()}},
    };
    for (const auto& call : calls) {
        ExpectDesignRightTable({{call.method, [&] {
                                     const std::string answer = Call(command, call.method, call.request, call.arguments);
                                     // Call reports a refusal as text, and this turns it into a
                                     // thrown number: "code 14005" loses its five-character prefix
                                     // and is thrown as the int 14005. Other answers return
                                     // normally.
                                     if (answer.rfind("code ", 0) == 0)
                                         throw std::stoi(answer.substr(5));
                                 }}});
        // Here the answer is passed on as text, without the conversion to an exception used above.
        ExpectFormPostRequired(call.method, [&] { return Call(command, call.method, call.request, call.arguments); });
    }
}

} // namespace
