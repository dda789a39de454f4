// Tests of HUniqueNameList.
#include "TXTools/strings/HUniqueNameList.h"

#include <gtest/gtest.h>

namespace {

TEST(HUniqueNameList, RepeatedNamesGetACounterBeforeTheExtension)
{
    const struct {
        const char* requested;
        const char* unique;
    } sequence[] = {
        {"a.txt", "a.txt"},         {"a.txt", "a (2).txt"},   {"b.txt", "b.txt"},
        {"a.txt", "a (4).txt"},     {"README", "README"},     {"README", "README (2)"},
        {"x.tar.gz", "x.tar.gz"},   {"x.tar.gz", "x.tar (2).gz"}, {".profile", ".profile"},
        {".profile", " (2).profile"}, {"A.TXT", "A.TXT"},
    };
    HUniqueNameList names;
    for (const auto& step : sequence) {
        HBasicString<> unique;
        names.AddUnique(step.requested, unique);
        EXPECT_STREQ(unique.GetText(), step.unique) << step.requested;
    }
}

} // namespace
