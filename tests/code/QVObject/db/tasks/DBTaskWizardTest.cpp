// The status lines of the task wizard's form: split at LF, a CR before the
// LF dropped, empty lines skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVObject/db/tasks/DBTaskWizard.h"

namespace {

TEST(DBTaskWizardTest, StatusLinesAreTheNonEmptyLinesWithoutTheirLineEnds)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n\r\n", {}},
        {"Open", {"Open"}},
        {"Open\r\nDoing\n\nDone\n", {"Open", "Doing", "Done"}},
        // Only the CR of a line end goes: a CR inside a line or at the
        // very end stays.
        {"A\rB\nC\r", {"A\rB", "C\r"}},
        {"\r\n\r\nLast", {"Last"}},
        {" \n", {" "}},
    };
    for (const auto& one : cases)
        EXPECT_EQ(TaskStatusLines(one.text), one.lines) << one.text;
}

} // namespace
