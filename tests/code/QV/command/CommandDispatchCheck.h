// Which row of a command object's method table each spelling of a name
// reaches, asked through the dispatcher's own index (HCommandLookup), so no
// handler runs and nothing is touched. The expected rows come from a small
// model of the rule (ASCII case ignored, exact otherwise, the first row of
// a name wins), not from the index under test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "QV/command/HCommandBase.h"
#include "objects/model/HArgs.h"
#include "objects/model/HObject.h"

// A method the tests expect in a class's table, with its minimum argument
// count (a negative minimum is not compared).
struct DispatchRow {
    const char* name;
    int minimum;
};

namespace command_dispatch_check {

inline std::string AsciiCase(const std::string& text, bool upper, bool alternate = false)
{
    std::string out(text);
    bool up = upper;
    for (char& c : out) {
        if (up && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!up && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (alternate)
            up = !up;
    }
    return out;
}

// The row of the table that the name reaches, and the table itself.
inline int LookUpRow(HObject& command, const char* name, std::vector<HCommandLookup::Row>* table = nullptr)
{
    HCommandLookup lookup;
    HArgs args;
    const HValue* answer = command.Call(name, args);
    EXPECT_EQ(lookup.calls, 1) << (name ? name : "(null)") << ": the call reached no method table";
    EXPECT_EQ(answer, &HValue::GetNullValue()) << (name ? name : "(null)");
    if (table)
        *table = lookup.rows;
    return lookup.found;
}

} // namespace command_dispatch_check

// Every row of the command's table is found by its own, lower, upper and
// mixed spellings (the first row of that name); near misses (a letter
// dropped, a space before or after, a letter added, a non-ASCII look-alike)
// find only a row of exactly that name, if the table has one; the empty,
// missing and overlong names find none. Each expected row is in the table
// with its minimum.
inline void ExpectEveryRowFoundInAnyCase(HObject& command, const std::vector<DispatchRow>& expected = {})
{
    using namespace command_dispatch_check;
    std::vector<HCommandLookup::Row> table;
    LookUpRow(command, "", &table);
    ASSERT_FALSE(table.empty()) << "no method table";
    std::map<std::string, int> model;
    for (size_t row = 0; row < table.size(); ++row)
        model.emplace(AsciiCase(table[row].name, false), static_cast<int>(row));
    auto modelRow = [&](const std::string& spelling) {
        const auto found = model.find(AsciiCase(spelling, false));
        return found == model.end() ? -1 : found->second;
    };
    for (const HCommandLookup::Row& row : table) {
        const std::string& name = row.name;
        const int first = modelRow(name);
        for (const std::string& spelling : {name, AsciiCase(name, false), AsciiCase(name, true),
                                            AsciiCase(name, true, true), AsciiCase(name, false, true)})
            EXPECT_EQ(LookUpRow(command, spelling.c_str()), first) << spelling;
        std::vector<std::string> misses = {name + " ", " " + name, name + "s", name.substr(1),
                                           name.substr(0, name.size() - 1), name.substr(0, name.size() / 2),
                                           name.substr(0, name.size() / 2) + name.substr(name.size() / 2 + 1)};
        // "I" and "K" have non-ASCII letters that Unicode case folding
        // would take for them.
        for (const auto& [ascii, other] : {std::pair<char, const char*>{'i', "\xC4\xB1"}, {'I', "\xC4\xB0"},
                                            {'k', "\xE2\x84\xAA"}, {'K', "\xE2\x84\xAA"}}) {
            const size_t at = name.find(ascii);
            if (at != std::string::npos)
                misses.push_back(name.substr(0, at) + other + name.substr(at + 1));
        }
        for (const std::string& miss : misses)
            EXPECT_EQ(LookUpRow(command, miss.c_str()), modelRow(miss)) << "\"" << miss << "\"";
    }
    EXPECT_EQ(LookUpRow(command, nullptr), -1);
    EXPECT_EQ(LookUpRow(command, ""), -1);
    EXPECT_EQ(LookUpRow(command, std::string(200, 'a').c_str()), -1);
    for (const DispatchRow& row : expected) {
        const int found = LookUpRow(command, row.name);
        EXPECT_GE(found, 0) << row.name << " is no method of the table";
        if (found >= 0 && row.minimum >= 0) {
            EXPECT_EQ(table[static_cast<size_t>(found)].minimum, row.minimum) << row.name;
        }
    }
}

