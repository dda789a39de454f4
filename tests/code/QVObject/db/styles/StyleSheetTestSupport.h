// What every style-sheet test asks of the written text: it holds exactly the
// rules written, each one line of the form selector "{" declarations "}",
// where every declaration is a CSS property, ":", a value without braces,
// semicolons, quotes other than the monospace font's, "<", "(" or a back
// slash, and ";". Hostile stored settings must not change that shape.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "../../../../support/CapturedOutput.h"

// The rules of the text, or a failure naming the first line that is not one.
inline ::testing::AssertionResult IsRuleSheet(const std::string& css, int rules)
{
    static const std::regex kRule(
        R"(^(\.[A-Za-z][A-Za-z0-9_-]* )?[.#][a-z][a-z0-9-]*\{(_?[a-z-]+:[^;{}<>()\\"]*;)*\}$)");
    if (css.find("</") != std::string::npos || css.find("expression(") != std::string::npos ||
        css.find("url(") != std::string::npos)
        return ::testing::AssertionFailure() << "markup or a function in: " << css;
    if (!css.empty() && css.back() != '\n')
        return ::testing::AssertionFailure() << "no line feed at the end: " << css;
    std::istringstream lines(css);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        if (!std::regex_match(line, kRule))
            return ::testing::AssertionFailure() << "not a rule: " << line;
    }
    if (count != rules)
        return ::testing::AssertionFailure() << count << " rules instead of " << rules << ": " << css;
    return ::testing::AssertionSuccess();
}

// The stored texts a hostile design may hold in a colour or an alignment.
inline const char* const kHostileStyleTexts[] = {
    "red;}body{display:none",
    "#fff}</style><script>alert(1)</script>",
    "expression(alert(1))",
    "url(javascript:alert(1))",
    "rgb(1,2,3)",
    "#ffff",
    "#12345g",
    "red\n}",
    "left;position:fixed",
    "left}",
    "\"left\"",
    "-moz-left",
    "  red",
    "\\72\\65\\64",
};
