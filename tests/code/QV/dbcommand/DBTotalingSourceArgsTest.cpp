// The record source of the totaling and graph runs, as a page passes it in
// the arguments 2 to 7: the first given of a draft key, a query id (not
// given as a text) and a keyword decides; the access right 0 is right 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QV/dbcommand/DBTotalingSourceArgs.h"

namespace {

HValue SourceText(const char* text)
{
    return HValue().SetString(text);
}

HValue SourceInt(int32_t number)
{
    return HValue().SetInt(number);
}

TEST(DBTotalingSourceArgsTest, TheFirstSourceGivenIsTheOneTotaled)
{
    const struct {
        const char* what;
        std::vector<HValue> arguments;  // from argument 2 on
        std::string draftKey;           // "-" for none
        uint32_t queryID;
        std::string keyword;            // "-" for none
        uint32_t access;
    } cases[] = {
        {"nothing: every record", {}, "-", 0, "-", 1},
        {"a draft key wins", {SourceText("k1"), SourceInt(7), SourceText("word")}, "k1", 0, "-", 1},
        {"a query id", {SourceText(""), SourceInt(7), SourceText("word")}, "-", 7, "-", 1},
        {"a query id given as a text counts as none", {SourceText(""), SourceText("7"), SourceText("")}, "-", 0, "-",
         1},
        {"then the keyword", {SourceText(""), SourceText("7"), SourceText("word")}, "-", 0, "word", 1},
        {"an empty query, then the keyword", {HValue(), HValue(), SourceText("word")}, "-", 0, "word", 1},
        {"the access right as given",
         {HValue(), HValue(), HValue(), SourceText("s"), SourceInt(0), SourceInt(2)}, "-", 0, "-", 2},
        {"access 0 is right 1", {HValue(), HValue(), HValue(), SourceText("s"), SourceInt(0), SourceInt(0)}, "-", 0,
         "-", 1},
    };
    for (const auto& c : cases) {
        HArgs args;
        args.Add(SourceInt(1));
        args.Add(SourceInt(2));
        for (const HValue& value : c.arguments)
            args.Add(value);
        const DBTotalingSourceArgs source(args, 2);
        const HDBTotalingSource& got = source.Get();
        EXPECT_EQ(got.draftKey ? std::string(got.draftKey) : "-", c.draftKey) << c.what;
        EXPECT_EQ(got.queryID, c.queryID) << c.what;
        EXPECT_EQ(got.keyword ? std::string(got.keyword) : "-", c.keyword) << c.what;
        EXPECT_EQ(got.access, c.access) << c.what;
    }
}

}  // namespace
