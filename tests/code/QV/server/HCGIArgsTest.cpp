// The request parameter list, its lookups and the id value vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HValueVector.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"

namespace {

// Appends without looking for the name, so repeated calls build the duplicate entries that the
// lookups are tested with.
void AddInt(HCGIArgs& args, const char* name, int32_t number)
{
    args.Add(name)->GetValue().SetInt(number);
}

void AddText(HCGIArgs& args, const char* name, const char* text)
{
    args.Add(name)->GetValue().SetString(text);
}

} // namespace

TEST(HCGIArgs, FirstMatchWithoutRegardToCase)
{
    HCGIArgs args;
    AddInt(args, "a", 1);
    AddInt(args, "A", 2);
    EXPECT_EQ(args.GetValue("A").GetInt(), 1);
    // A missing name yields an empty value whose text is "", so callers can read the result
    // without checking first.
    EXPECT_EQ(args.GetValue("missing").GetTag(), HValue::kEmpty);
    EXPECT_STREQ(args.GetValue("missing").GetString(), "");
    // Only the first match goes: "a" with 1 is removed, and "A" with 2 is then what a lookup of
    // "a" finds.
    EXPECT_EQ(args.Remove("A"), 1);
    EXPECT_EQ(args.GetValue("a").GetInt(), 2);
    EXPECT_EQ(args.Remove("b"), 0);
    EXPECT_EQ(args.FindOrAdd("a")->GetValue().GetInt(), 2);
    // Adds an empty "b", which with the remaining "A" makes the count of 2 below.
    EXPECT_EQ(args.FindOrAdd("b")->GetValue().GetTag(), HValue::kEmpty);
    EXPECT_EQ(args.GetCount(), 2);
}

TEST(HCGIArgs, SameNameWalk)
{
    HCGIArgs args;
    AddInt(args, "id", 1);
    AddInt(args, "other", 9);
    AddInt(args, "ID", 2);
    // The name and the place of the walk are kept in the list itself, so the name must be set
    // before the first FindNextNamed. "ID" matches "id", and "other" is passed over.
    args.SetFindName("id");
    std::vector<int> seen;
    while (args.FindNextNamed())
        seen.push_back(args.GetNextNamed()->GetValue().GetInt());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // Asking past the last match throws, so each GetNextNamed needs a successful FindNextNamed
    // before it.
    EXPECT_THROW(args.GetNextNamed(), HInvalidArgumentException);
    args.SetFindName(nullptr);
    EXPECT_EQ(args.FindNextNamed(), 0);
}

TEST(HCGIArgs, ArgumentLookups)
{
    HCGIArgs args;
    AddInt(args, "id", 5);
    AddText(args, "id", "x");
    AddInt(args, "Id", 7);
    AddText(args, "12", "on");
    AddText(args, "13", "");
    AddText(args, "1a", "on");
    HDWordArray ids;
    // The "id" entry holding "x" is no id and is skipped, leaving 5 and 7 in list order.
    GetArgumentIDs("ID", args, ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids.GetAt(0), 5u);
    EXPECT_EQ(ids.GetAt(1), 7u);
    EXPECT_EQ(FindDWord(ids, 7), 1);
    EXPECT_EQ(FindDWord(ids, 8), -1);

    // Without the flag the integers are listed as strings too, giving three; with it only "x"
    // remains.
    HStringList all, textsOnly;
    GetArgumentStrings("id", args, all, false);
    GetArgumentStrings("id", args, textsOnly, true);
    EXPECT_EQ(all.GetCount(), 3);
    EXPECT_EQ(textsOnly.GetCount(), 1);

    HDWordArray numeric;
    // Here the names are the ids: "12" counts, "13" does not because its value is empty, and "1a"
    // is not a whole number.
    GetNumericArgIDs(args, numeric);
    ASSERT_EQ(numeric.GetSize(), 1);
    EXPECT_EQ(numeric.GetAt(0), 12u);

    const int32_t plain[] = {4, 8, 8};
    // With duplicates the first index is returned, and -1 when nothing matches.
    EXPECT_EQ(FindInt(plain, 3, 8), 1);
    EXPECT_EQ(FindInt(plain, 3, 5), -1);
    EXPECT_TRUE(IsPasswordArgName("RETYPE"));
    // A name that merely begins with a password word does not match.
    EXPECT_FALSE(IsPasswordArgName("Passwords"));
}

TEST(HValueVector, WalksItsIds)
{
    HValueVector vector;
    EXPECT_TRUE(vector.IsEmpty());
    HValue value;
    vector.Add(value.SetInt(3));
    // The same HValue is reused for both entries; the walk giving 3 and then 17 shows that Add
    // keeps a copy. The text "17" reads back as a number.
    vector.Add(value.SetString("17"));
    EXPECT_EQ(vector.GetCount(), 2);
    EXPECT_EQ(vector.IndexOf(value), -1);  // not supported: the default answer
    HVectorIterator* walk = vector.GetIterator();
    std::vector<int> seen;
    while (walk->HasNext())
        seen.push_back(walk->GetNext()->GetInt());
    EXPECT_EQ(seen, (std::vector<int>{3, 17}));
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);
    vector.RemoveAll();
    EXPECT_EQ(vector.GetCount(), 0);
}

namespace {

// "a=1&b=x" as parameters whose texts are parsed as the request reading
// parses them; back as "name:tag:text" joined by blanks.
HCGIArgs& Parameters(HCGIArgs& args, const std::string& list)
{
    for (size_t start = 0; start < list.size();) {
        // For the last piece find gives npos, which min turns into the end of the list.
        const size_t end = std::min(list.find('&', start), list.size());
        const std::string piece = list.substr(start, end - start);
        // Each piece must hold an "="; the first one splits it, and later ones stay in the value.
        const size_t equals = piece.find('=');
        const std::string value = piece.substr(equals + 1);
        args.Add(piece.substr(0, equals).c_str())->GetValue().Parse(value.c_str(), static_cast<int>(value.size()));
        start = end + 1;
    }
    return args;
}

std::string Listed(const HCGIArgs& args)
{
    std::string out;
    // Follows the list's own links, so the result also checks the order of the items.
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        out += (out.empty() ? "" : " ") + std::string(item->GetName().GetText()) + ":" +
               std::to_string(item->GetValue().GetTag()) + ":" + item->GetValue().GetString();
    }
    return out;
}

} // namespace

TEST(HCGIArgs, ComposeDateTimeArgs)
{
    const struct {
        const char* sent;
        // Tags in these texts: 1 is an integer, 5 a date, 6 a time and 7 both. A year alone makes
        // a date with -1 for the month and day, and a missing second becomes 0. A day alone
        // composes nothing, nor does a name with two dots.
        const char* composed;
    } cases[] = {
        {"d.Year=2024&d.Month=3&d.Day=5", "d.Year:1:2024 d.Month:1:3 d.Day:1:5 d:5:da.2024.3.5"},
        {"t.Hour=9&t.Minute=30", "t.Hour:1:9 t.Minute:1:30 t:6:tm.9.30.0"},
        // Both parts: composed once for each, into the one item.
        {"s.Hour=9&s.Year=2024&s.Month=3&s.Day=5", "s.Hour:1:9 s.Year:1:2024 s.Month:1:3 s.Day:1:5 s:7:dt.2024.3.5.9.0.0"},
        // A value sent under the bare name is replaced where it stands.
        {"d=old&D.YEAR=2024", "d:5:da.2024.-1.-1 D.YEAR:1:2024"},
        // 24 o'clock with minutes: the bare name goes, later groups stay parts.
        {"t=x&t.Hour=24&t.Minute=30&u.Year=2024", "t.Hour:1:24 t.Minute:1:30 u.Year:1:2024"},
        {"a.b.Year=1&c.Yearly=2&n.Day=5", "a.b.Year:1:1 c.Yearly:1:2 n.Day:1:5"},
    };
    for (const auto& c : cases) {
        HCGIArgs args;
        ComposeDateTimeArgs(Parameters(args, c.sent));
        EXPECT_EQ(Listed(args), c.composed) << c.sent;
    }
}
