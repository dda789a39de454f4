// Notes on this folder (QV/command): the command objects, through which a
// page reaches every application ("Command.Calendar.GetEvent(...)").
//
// A command object keeps no state between calls (the few that do say so),
// reads its input from its arguments and the request's parameters, calls
// one operation of its application's logic and answers one of the shared
// values: the null, true and false values, or the one result value of the
// process, which the next call overwrites, so the page copies it first.
// Each class answers a fixed table of method names, compared ignoring ASCII
// case, first match winning; an unknown name, too few arguments or an
// argument of an unusable kind answer null and change nothing. Every method
// checks by itself who may do what it does; the pages decide nothing.
//
// The folder sits above the program library: the module table (HQVCommand)
// is made by the system object through the maker that InstallCommandObjects
// binds at program start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HObject.h"

class HFileItem;
class HQVServer;
class HUploadedFile;
class HQVSystem;

class HCommandBase : public HObject {
public:
    ~HCommandBase() override = default;

    // The request's first uploaded file whose field is "File" (any case);
    // HServerException 10302 when there is none.
    static HFileItem* GetUploadedFile();
    // Every file of the request, in the order it came, for the operations
    // that pick theirs by field name.
    static std::vector<HUploadedFile*> GetUploadedFiles();
};

// The product's server and root objects, checked once and kept: 501 when
// there is none, 101 when it is not the product's.
HQVServer* GetQVServer();
HQVSystem* GetQVSystem();

// One row of a command class's method table: a call with fewer than minimum
// arguments answers null without running the handler.
template <class Command>
struct HCommandMethod {
    const char* name;
    int minimum;
    const HValue* (Command::*handler)(HArgs& args);
};

// The rows of a method table by name, ASCII case ignored: the first row of
// each name, as a walk of the table in order would find it, without the
// walk (a page makes thousands of calls, and the longest table has 85 rows).
class HCommandNameIndex {
public:
    explicit HCommandNameIndex(const std::vector<const char*>& names);
    // The row of the name; -1 for none.
    int Find(const char* name) const;

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string_view, int> m_rows;
};

// A look-up without the call: while one is alive on a thread, a command
// object's Call there runs no handler and answers null, and the dispatcher
// records in it its class's table and the row the name found. This is how
// a check sees which handler each spelling of a name reaches, through the
// very index the pages' calls use.
class HCommandLookup {
public:
    struct Row {
        std::string name;
        int minimum;
    };

    HCommandLookup();
    ~HCommandLookup();
    HCommandLookup(const HCommandLookup&) = delete;
    HCommandLookup& operator=(const HCommandLookup&) = delete;

    // The innermost look-up alive on this thread, or null.
    static HCommandLookup* Current();

    // Of the last call: its class's table, the row found (-1 for none).
    std::vector<Row> rows;
    int found = -1;
    // Calls that reached a method table.
    int calls = 0;

private:
    HCommandLookup* m_outer;
};

// The first row whose name equals method ignoring ASCII case runs; none
// answers the null value.
template <class Command, std::size_t N>
const HValue* DispatchCommand(Command& command, const HCommandMethod<Command> (&table)[N], const char* method,
                              HArgs& args)
{
    static const HCommandNameIndex index([&] {
        std::vector<const char*> names;
        for (const auto& row : table)
            names.push_back(row.name);
        return names;
    }());
    const int found = index.Find(method);
    if (HCommandLookup* lookup = HCommandLookup::Current()) [[unlikely]] {
        lookup->rows.clear();
        for (const auto& row : table)
            lookup->rows.push_back({row.name, row.minimum});
        lookup->found = found;
        ++lookup->calls;
        return &HValue::GetNullValue();
    }
    if (found < 0)
        return &HValue::GetNullValue();
    const auto& row = table[found];
    if (args.GetCount() < row.minimum)
        return &HValue::GetNullValue();
    return (command.*row.handler)(args);
}

// Argument reads: a position past the list reads as the null value.
const HValue& CommandArg(HArgs& args, int index);
// The text form, copied (numbers and dates in their text forms; an object
// reads as empty).
HBasicString<> CommandArgText(HArgs& args, int index);
int32_t CommandArgInt(HArgs& args, int index);
uint32_t CommandArgID(HArgs& args, int index);
double CommandArgDouble(HArgs& args, int index);
bool CommandArgIsEmpty(HArgs& args, int index);
// The argument's object when it is an object value, else null; the stored
// form also asks the object for its stored interface.
HObject* CommandArgObject(HArgs& args, int index);
HObject* CommandArgStoredObject(HArgs& args, int index);
// The payload of a date (tag 5), time (6) or date-and-time (7) value; null
// for any other kind, which the handler treats like a missing argument.
const HDate* CommandArgDate(HArgs& args, int index);
const HTime* CommandArgTime(HArgs& args, int index);
const HDateTime* CommandArgDateTime(HArgs& args, int index);
// The date of a date or date-and-time value, a time stamp's local date, or
// the none date.
HDate CommandArgAnyDate(HArgs& args, int index);

// The date of the numbers when it is valid; numbers that the stored fields
// would cut to another date are refused rather than wrapped.
bool MakeCheckedDate(int64_t year, int64_t month, int64_t day, HDate& out);

// The request parameter of that name (ASCII case ignored), or the null
// value when the request has none.
const HValue& RequestParameter(const char* name);
// The same read as an object id, an integer or a text (0 and empty when
// the request lacks it).
uint32_t RequestParameterID(const char* name);
int32_t RequestParameterInt(const char* name);
std::string RequestParameterText(const char* name);
// The integer value of every request parameter of that name, in request
// order (a list of user ids, for example).
std::vector<uint32_t> RequestParameterIDs(const char* name);
// The text of every request parameter of that name, in request order.
std::vector<std::string> RequestParameterTexts(const char* name);

// Copies of the values of every request parameter of that name (ASCII case
// ignored), in request order.
std::vector<HValue> RequestParameterValues(const char* name);

// Results: the shared values, or the one result value of the process set to
// the outcome (valid until the next call of any command).
const HValue* CommandNull();
const HValue* CommandTrue();
const HValue* CommandFalse();
// true, else null.
const HValue* CommandTruth(bool condition);
// true, else false.
const HValue* CommandBoolean(bool condition);
const HValue* CommandInt(int32_t number);
const HValue* CommandText(const char* text);
const HValue* CommandText(const HBasicString<>& text);
const HValue* CommandDate(const HDate& date);
const HValue* CommandTime(const HTime& time);
const HValue* CommandDateTime(const HDateTime& dateTime);
// The object, without a reference; null when there is none.
const HValue* CommandObject(HObject* object);
