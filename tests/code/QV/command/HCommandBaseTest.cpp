// What every command object shares: dispatch by a method table, argument
// reads where a missing argument is the null value, results in the shared
// values, and the checked lookups of the product's objects and uploads.
#include "QV/command/HCommandBase.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandDispatchCheck.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "objects/model/SharedValues.h"

namespace {

// A command class as the application commands are written: a table of
// handlers, each recording that it ran.
class DemoCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override
    {
        // A row holds a name, the least number of arguments and a handler. The first row whose
        // name matches in any case is taken, so the last row, which differs from "Count" only in
        // case, must never run. With no match or too few arguments the answer is the null value.
        static const HCommandMethod<DemoCommand> table[] = {
            {"GetEvent", 1, &DemoCommand::GetEvent},
            {"Count", 0, &DemoCommand::Count},
            {"Join", 2, &DemoCommand::Join},
            {"count", 0, &DemoCommand::Never},
        };
        return DispatchCommand(*this, table, method, args);
    }

    // The handlers that ran, in order. Empty means that the dispatch ended before it reached one.
    std::vector<std::string> ran;

private:
    const HValue* GetEvent(HArgs& args)
    {
        ran.push_back("GetEvent");
        return CommandInt(CommandArgInt(args, 0));
    }
    const HValue* Count(HArgs&)
    {
        ran.push_back("Count");
        return CommandInt(static_cast<int32_t>(ran.size()));
    }
    const HValue* Join(HArgs& args)
    {
        ran.push_back("Join");
        const std::string joined = std::string(CommandArgText(args, 0).GetText()) + CommandArgText(args, 1).GetText();
        // The local string ends with this method, but callers read the answer afterwards, so the
        // shared result must hold its own copy of the text.
        return CommandText(joined.c_str());
    }
    const HValue* Never(HArgs&)
    {
        ran.push_back("Never");
        return CommandNull();
    }
};

// An argument list as a page's call builds it.
struct Args : HArgs {
    explicit Args(const std::vector<HValue>& values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

TEST(CommandDispatch, NamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    struct Case {
        const char* method;
        std::vector<HValue> arguments;
        const char* ran;  // null: no handler runs
        bool nullAnswer;
    } cases[] = {
        {"GetEvent", {IntegerValue(7)}, "GetEvent", false},
        {"getevent", {IntegerValue(7)}, "GetEvent", false},
        {"GETEVENT", {IntegerValue(7)}, "GetEvent", false},
        {"gEtEvEnT", {IntegerValue(7)}, "GetEvent", false},
        {"GetEvent", {}, nullptr, true},
        {"Join", {TextValue("a")}, nullptr, true},
        {"join", {TextValue("a"), TextValue("b")}, "Join", false},
        // The first of two equal names wins; the later row is never reached.
        {"COUNT", {}, "Count", false},
        {"Get Event", {IntegerValue(7)}, nullptr, true},
        {" GetEvent", {IntegerValue(7)}, nullptr, true},
        {"GetEvents", {IntegerValue(7)}, nullptr, true},
        {"", {}, nullptr, true},
        {nullptr, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh command, so the record holds the handlers of that row alone.
        DemoCommand command;
        Args args(c.arguments);
        const HValue* answer = command.Call(c.method, args);
        const std::string label = c.method ? c.method : "(null)";
        if (c.ran)
            EXPECT_EQ(command.ran, std::vector<std::string>{c.ran}) << label;
        else
            EXPECT_TRUE(command.ran.empty()) << label;
        // The null answer is recognised by the address of the one shared null value. A test for
        // emptiness would be weaker, since a handler's own result might be empty too.
        EXPECT_EQ(answer == &HValue::GetNullValue(), c.nullAnswer) << label;
    }
}

// A class whose Call mends the name before the table sees it: the
// dispatch check must notice.
class SkewedDemoCommand : public DemoCommand {
public:
    const HValue* Call(const char* method, HArgs& args) override
    {
        // Dropping the first letter turns "GetEvent" into "etEvent", which no row has. A null or
        // empty name is passed on as it is, because one step further would leave the string.
        return DemoCommand::Call(method && *method ? method + 1 : method, args);
    }
};

TEST(CommandDispatch, ALookupFindsTheRowAndRunsNoHandler)
{
    struct Case {
        const char* method;
        int row;
    } cases[] = {
        {"GetEvent", 0}, {"getevent", 0}, {"COUNT", 1}, {"count", 1}, {"jOIN", 2},
        {"GetEvents", -1}, {"Count ", -1}, {"", -1}, {nullptr, -1},
    };
    DemoCommand command;
    for (const Case& c : cases) {
        // Merely being in scope makes the look-up current. A dispatch then notes the row, the call
        // and the table here and answers null instead of running the handler. A new one per case
        // keeps the call count at 1.
        HCommandLookup lookup;
        EXPECT_EQ(HCommandLookup::Current(), &lookup);
        // Two arguments meet the highest minimum in the table, the 2 of "Join", so a row cannot be
        // missed for want of arguments.
        Args args({IntegerValue(7), TextValue("a")});
        EXPECT_EQ(command.Call(c.method, args), &HValue::GetNullValue());
        EXPECT_EQ(lookup.found, c.row) << (c.method ? c.method : "(null)");
        EXPECT_EQ(lookup.calls, 1);
        // The look-up gets the whole table, including the second "count" that dispatch never
        // reaches. This must be an ASSERT, since the lines below index into the rows.
        ASSERT_EQ(lookup.rows.size(), 4u);
        EXPECT_EQ(lookup.rows[2].name, "Join");
        EXPECT_EQ(lookup.rows[2].minimum, 2);
    }
    EXPECT_TRUE(command.ran.empty());
    EXPECT_EQ(HCommandLookup::Current(), nullptr);

    // An inner look-up takes the calls until it ends; then calls run again.
    {
        HCommandLookup outer;
        {
            HCommandLookup inner;
            Args args({});
            command.Call("Count", args);
            EXPECT_EQ(inner.calls, 1);
        }
        // The call was not passed on to the outer look-up's count, and the end of the inner one
        // made the outer current again.
        EXPECT_EQ(outer.calls, 0);
        EXPECT_EQ(HCommandLookup::Current(), &outer);
    }
    Args args({});
    EXPECT_NE(command.Call("Count", args), &HValue::GetNullValue());
    EXPECT_EQ(command.ran, std::vector<std::string>{"Count"});
}

// The failures the dispatch check reports for the command, their messages
// joined.
std::vector<std::string> DispatchCheckFailures(HObject& command, const std::vector<DispatchRow>& expected)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Inside this scope a failed expectation goes into the results instead of failing the
        // running test. The scope must close before the caller's own assertions, or their failures
        // would be swallowed as well.
        ExpectEveryRowFoundInAnyCase(command, expected);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(CommandDispatch, TheDispatchCheckPassesATrueTableAndCatchesAMendedName)
{
    DemoCommand command;
    // This call is not intercepted, so a complaint about a correct table fails the test itself.
    // The list names three methods although the table has four rows, the second "count" being a
    // repeat.
    ExpectEveryRowFoundInAnyCase(command, {{"GetEvent", 1}, {"Count", 0}, {"Join", 2}});
    EXPECT_TRUE(command.ran.empty());

    // The table demands 2 arguments for "Join" and the list claims 1, which must give exactly one
    // failure, about the minimum.
    std::vector<std::string> failures = DispatchCheckFailures(command, {{"Join", 1}});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("minimum"), std::string::npos) << failures[0];
    failures = DispatchCheckFailures(command, {{"GetEvents", 1}});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("GetEvents is no method"), std::string::npos) << failures[0];

    SkewedDemoCommand skewed;
    // Nothing is expected by name, so the failures must come from the table's own rows. "Join"
    // arrives as "oin" and is not found, and so on for all four rows. The lower bound leaves open
    // how many spellings are tried for each row.
    failures = DispatchCheckFailures(skewed, {});
    EXPECT_GE(failures.size(), 4u);
    EXPECT_TRUE(skewed.ran.empty());
}

TEST(CommandDispatch, TheSharedResultIsOverwrittenByTheNextCall)
{
    DemoCommand command;
    Args first({IntegerValue(41)});
    const HValue* answer = command.Call("GetEvent", first);
    ASSERT_EQ(answer->GetInt(), 41);
    Args second({TextValue("x"), TextValue("y")});
    const HValue* next = command.Call("Join", second);
    // Integer and text results share one value, so both calls return the same address. The first
    // pointer now reads "xy" and its 41 is gone; an answer has to be used or copied before the
    // next call.
    EXPECT_EQ(next, answer);
    EXPECT_STREQ(answer->GetString(), "xy");
    // A copy taken before the next call keeps its value.
    HValue kept = *command.Call("GetEvent", first);
    command.Call("Join", second);
    EXPECT_EQ(kept.GetInt(), 41);
}

class NotStored : public HObject {};
class Stored : public HObject {
public:
    // This answer to kind 1 is all that sets the class apart from NotStored, so it is what decides
    // whether CommandArgStoredObject accepts an object.
    void* GetInterface(int kind) override { return kind == 1 ? this : nullptr; }
};

TEST(CommandArguments, MissingArgumentsReadAsTheNullValue)
{
    Args args({IntegerValue(3), TextValue("12abc"), RealValue(2.75)});
    // An index past the end and a negative one are both allowed and give the shared null value,
    // which then reads as 0, as empty text or as empty.
    EXPECT_EQ(&CommandArg(args, 5), &HValue::GetNullValue());
    EXPECT_EQ(&CommandArg(args, -1), &HValue::GetNullValue());
    EXPECT_EQ(CommandArgInt(args, 5), 0);
    EXPECT_STREQ(CommandArgText(args, 5).GetText(), "");
    EXPECT_TRUE(CommandArgIsEmpty(args, 5));
    // Text is read as a number up to the first character that does not fit, so "12abc" gives 12. A
    // real is cut, not rounded: 2.75 gives 2.
    EXPECT_EQ(CommandArgInt(args, 1), 12);
    EXPECT_EQ(CommandArgInt(args, 2), 2);
    EXPECT_DOUBLE_EQ(CommandArgDouble(args, 2), 2.75);
    EXPECT_STREQ(CommandArgText(args, 0).GetText(), "3");
    Args negative({IntegerValue(-1)});
    // An id is the same 32 bits read as unsigned, so -1 becomes the largest id.
    EXPECT_EQ(CommandArgID(negative, 0), 0xFFFFFFFFu);
}

TEST(CommandArguments, ADemandedKindTreatsAnyOtherAsMissing)
{
    HValue date;
    date.SetDate(HDate{2024, 3, 14});
    HValue dateTime = ParsedValue("dt.2024.3.14.10.30.0");
    HValue time;
    time.SetTime(HTime{10, 30, 0, 0});
    // Arguments 3 and 4 only look like dates: one is text in the written form of a date, the other
    // a plain number. The strict readers go by the value's kind and convert neither, and index 7
    // is past the end.
    Args args({date, dateTime, time, TextValue("da.2024.3.14"), IntegerValue(20240314)});
    ASSERT_NE(CommandArgDate(args, 0), nullptr);
    EXPECT_EQ(CommandArgDate(args, 0)->day, 14);
    EXPECT_EQ(CommandArgDate(args, 1), nullptr);
    EXPECT_NE(CommandArgDateTime(args, 1), nullptr);
    EXPECT_EQ(CommandArgDateTime(args, 0), nullptr);
    EXPECT_NE(CommandArgTime(args, 2), nullptr);
    for (int index : {3, 4, 7}) {
        EXPECT_EQ(CommandArgDate(args, index), nullptr) << index;
        EXPECT_EQ(CommandArgDateTime(args, index), nullptr) << index;
        EXPECT_EQ(CommandArgTime(args, index), nullptr) << index;
    }
    // The loose date reads a date-and-time's date too.
    EXPECT_EQ(CommandArgAnyDate(args, 1).day, 14);
    EXPECT_FALSE(CommandArgAnyDate(args, 4).IsValid());
}

TEST(CommandArguments, ObjectsAndStoredObjects)
{
    NotStored plain;
    Stored stored;
    HValue plainValue, storedValue;
    plainValue.SetObject(&plain);
    storedValue.SetObject(&stored);
    Args args({plainValue, storedValue, IntegerValue(1)});
    EXPECT_EQ(CommandArgObject(args, 0), &plain);
    EXPECT_EQ(CommandArgStoredObject(args, 0), nullptr);
    EXPECT_EQ(CommandArgStoredObject(args, 1), &stored);
    EXPECT_EQ(CommandArgObject(args, 2), nullptr);
    EXPECT_EQ(CommandArgObject(args, 3), nullptr);
    EXPECT_STREQ(CommandArgText(args, 0).GetText(), "");
}

TEST(CommandResults, SharedValuesAndResultForms)
{
    EXPECT_EQ(CommandTrue()->GetInt(), 1);
    EXPECT_EQ(CommandFalse()->GetTag(), HValue::kInteger);
    EXPECT_EQ(CommandFalse()->GetInt(), 0);
    // The two differ only for false: CommandTruth answers the null value, CommandBoolean the
    // shared integer 0. A caller that tells null from 0 depends on which is used.
    EXPECT_EQ(CommandTruth(false), CommandNull());
    EXPECT_EQ(CommandBoolean(false), CommandFalse());
    EXPECT_EQ(CommandBoolean(true), CommandTrue());
    EXPECT_EQ(CommandDate(HDate{2024, 2, 29})->GetTag(), HValue::kDate);
    EXPECT_EQ(CommandTime(HTime{23, 59, 0, 0})->GetTag(), HValue::kTime);
    // A null text still gives a value of the string kind, not the null value. The cast gives the
    // null pointer a type, which selects the text form.
    EXPECT_EQ(CommandText(static_cast<const char*>(nullptr))->GetTag(), HValue::kString);
    Stored object;
    const HValue* answer = CommandObject(&object);
    EXPECT_EQ(answer->GetObject(), &object);
    // No object: the result becomes the null value itself.
    answer = CommandObject(nullptr);
    EXPECT_TRUE(answer->IsEmpty());
    EXPECT_EQ(answer->GetTag(), HValue::kEmpty);
}

TEST(CommandLookups, TheProductObjectsAreCheckedByClass)
{
    // Locals are destroyed in reverse order, so the directory outlives the server and the system
    // declared after it.
    ScratchDirectory scratch;
    HGeneralServerLayer server;
    HQVSystem system;
    EXPECT_EQ(GetQVSystem(), &system);
    // The generic server layer is not the product's server.
    EXPECT_EQ(ThrownCode<HServerException>([] { GetQVServer(); }), 101);
}

TEST(CommandLookups, TheUploadedFileIsTheFieldFileInAnyCase)
{
    // The upload list is shared by the whole process, so it is emptied before the test and again
    // at the end, and no field passes from one test to another.
    GetMultiPart().DeleteAll();
    EXPECT_EQ(ThrownCode<HServerException>([] { HCommandBase::GetUploadedFile(); }), 10302);
    // An upload under another field name does not count: the code stays 10302, just as with no
    // upload at all.
    GetMultiPart().Add("Image");
    EXPECT_EQ(ThrownCode<HServerException>([] { HCommandBase::GetUploadedFile(); }), 10302);
    HFileItem* file = GetMultiPart().Add("file");
    EXPECT_EQ(HCommandBase::GetUploadedFile(), file);
    GetMultiPart().DeleteAll();
}

TEST(CommandLookups, TheSystemObjectAnswersTheModuleTable)
{
    ScratchDirectory scratch;
    HGeneralServerLayer server;
    HQVSystem system;
    HObject* table = system.GetObject("command");
    ASSERT_NE(table, nullptr);
    // Both spellings must give the same object, not merely an equal one.
    EXPECT_EQ(system.GetObject("Command"), table);
    EXPECT_NE(table->GetObject("String"), nullptr);
}

} // namespace
