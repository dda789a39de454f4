// The runner of the Python reference checks of this folder: a fixture
// script reads "SEED COUNT" and writes COUNT cases of each kind, one a line,
// fields separated by tabs, the kind first; every line goes to the checker
// of its kind, which answers what went wrong with it or nothing.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"

using Fields = std::vector<std::string>;

inline Fields SplitTabs(const std::string& line)
{
    Fields fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

struct ReferenceKind {
    std::function<std::string(const Fields&)> check;
    // The fields of each line, the kind included; 0 for any number.
    size_t fieldCount;
};

// Runs the fixture script (a path below this folder's fixtures/) with the
// seed and checks every case; at most 40 failing lines are shown.
inline void CheckReferenceCases(const std::string& script, int casesPerKind,
                                const std::map<std::string, ReferenceKind>& kinds)
{
    const std::string cases = RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/" + script,
                                              "20261220 " + std::to_string(casesPerKind));
    ASSERT_FALSE(cases.empty()) << script;
    std::map<std::string, int> counts;
    int failures = 0;
    std::istringstream lines(cases);
    for (std::string line; std::getline(lines, line);) {
        const Fields fields = SplitTabs(line);
        auto kind = kinds.find(fields[0]);
        ASSERT_NE(kind, kinds.end()) << line;
        if (kind->second.fieldCount != 0) {
            ASSERT_EQ(fields.size(), kind->second.fieldCount) << line;
        }
        ++counts[fields[0]];
        const std::string problem = kind->second.check(fields);
        if (!problem.empty() && ++failures <= 40)
            ADD_FAILURE() << line << "\n  " << problem;
    }
    EXPECT_EQ(failures, 0);
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(counts[name], casesPerKind) << name;
}
