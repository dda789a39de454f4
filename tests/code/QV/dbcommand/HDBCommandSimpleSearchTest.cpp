// The "DB" command's simple task search: the member draft filled from the
// page's texts and dates for the request's database, only for its readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBCommandTestSupport.h"
#include "QV/dbcommand/HDBCommand.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

// Runs the "DB" command's simple search over the task database of the base fixture. A test sets
// the request's "DID", calls the method with seven arguments and reads the resulting draft back as
// one line of text, so that whole conditions can be compared at once.
class HDBCommandSimpleSearchTest : public DBCommandTestOf<DBTaskTest> {
protected:
    HObject& Command() override { return command; }
    // A day of November 2023 as a date value. The expectation catches a day the calendar lacks, so
    // a mistyped test date is not mistaken for an empty one.
    static HValue DayValue(int day)
    {
        HDate date = HDate::None();
        EXPECT_TRUE(date.Set(2023, 11, day));
        return HValue().SetDate(date);
    }
    // Puts the arguments into the order the method takes: worker, a blank, status, a blank, the
    // two dates and the started flag.
    std::vector<HValue> Arguments(const char* worker, const char* status, HValue from, HValue to, int started)
    {
        return {TextValue(worker), TextValue(""), TextValue(status), TextValue(""), from, to, IntegerValue(started)};
    }
    // "fid:text:expr" of each condition of the member draft's first group.
    std::string FirstGroup()
    {
        // Calls with blank texts and dates, so a condition in the result can only be left over
        // from an earlier call.
        HArgs args;
        for (const HValue& value : Arguments("", "", HValue(), HValue(), 0))
            args.Add(value);
        const HValue* draft = command.Call("GetSimpleSearchDraft", args);
        return Conditions(draft->GetObject());
    }
    static std::string Conditions(HObject* draft)
    {
        std::string out;
        auto* group = InterfaceOf<HCollection>(draft ? draft->GetObject("Conditions") : nullptr);
        // A missing draft or group ends the loop at once and gives "", the same text as a group
        // without conditions.
        for (HIterator* walk = group ? group->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* item = walk->GetNext();
            // Each text is copied at once: the next read may reuse it.
            for (const char* name : {"FID", "Text", "Expr"}) {
                const std::string text = item->GetProperty(name)->GetString();
                // The name becomes a std::string because comparing two char pointers would compare
                // addresses, not letters.
                out += text + (std::string(name) == "Expr" ? ";" : ":");
            }
        }
        return out;
    }

    HDBCommand command;
};

TEST_F(HDBCommandSimpleSearchTest, TheDraftHoldsTheTaskSearchOfTheRequestsDatabase)
{
    SetParameters({{"DID", IdValue(did)}});
    HArgs args;
    for (const HValue& value : Arguments("no", "", DayValue(3), HValue(), 0))
        args.Add(value);
    const HValue* answer = command.Call("GetSimpleSearchDraft", args);
    ASSERT_EQ(answer->GetTag(), HValue::kObject);
    const std::string w = std::to_string(ids.worker), d = std::to_string(ids.deadline);
    // The worker "no" becomes an EQ condition with an empty text, hence the two colons in a row.
    // The from date gives the AE condition on the deadline; the empty to date and status add
    // nothing.
    EXPECT_EQ(Conditions(answer->GetObject()), w + "::EQ;" + d + ":2023/11/3:AE;");
    // The next call starts from an empty draft.
    EXPECT_EQ(FirstGroup(), "");
    // Too few arguments: null.
    EXPECT_EQ(Call("GetSimpleSearchDraft", {TextValue("no"), TextValue(""), TextValue(""), TextValue(""),
                                            HValue(), HValue()}),
              "(null)");
}

TEST_F(HDBCommandSimpleSearchTest, OnlyTheDatabasesReadersSearchIt)
{
    SetParameters({{"DID", IdValue(did)}});
    // Closes the database to others. The signed-in user then gets 10103 and the guest 10102, while
    // the owner still receives the draft.
    Grant(inner, 0);
    const std::vector<HValue> arguments = Arguments("no", "", HValue(), HValue(), 0);
    As(second);
    EXPECT_EQ(Call("GetSimpleSearchDraft", arguments), "code 10103");
    As(nullptr);
    EXPECT_EQ(Call("GetSimpleSearchDraft", arguments), "code 10102");
    As(owner);
    EXPECT_EQ(Call("GetSimpleSearchDraft", arguments), "(object)");
}
