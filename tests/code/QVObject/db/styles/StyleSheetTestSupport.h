// What every style-sheet test asks of the written text: it holds exactly the
// rules written, each one line of the form selector "{" declarations "}",
// where every declaration is a CSS property, ":", a value without braces,
// semicolons, quotes other than the monospace font's, "<", "(" or a back
// slash, and ";". Hostile stored settings must not change that shape.
#pragma once

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// libxml2's HTML parser as the browser's reader: the sheet inside a style
// element of a page must come back as that element's whole text, with the
// head and body holding nothing else.
inline ::testing::AssertionResult StaysInsideStyleElement(const std::string& css)
{
    const std::string page = "<html><head><style>" + css + "</style></head><body><p id=\"end\"></p></body></html>";
    htmlDocPtr document = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!document)
        return ::testing::AssertionFailure() << "unreadable page";
    std::string found;
    auto elements = [](xmlNodePtr parent) {
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr node = parent ? parent->children : nullptr; node; node = node->next)
            if (node->type == XML_ELEMENT_NODE)
                children.push_back(node);
        return children;
    };
    const std::vector<xmlNodePtr> top = elements(xmlDocGetRootElement(document));
    if (top.size() == 2) {
        const std::vector<xmlNodePtr> head = elements(top[0]);
        const std::vector<xmlNodePtr> body = elements(top[1]);
        if (head.size() == 1 && xmlStrEqual(head[0]->name, BAD_CAST "style") && body.size() == 1 &&
            xmlStrEqual(body[0]->name, BAD_CAST "p")) {
            xmlChar* text = xmlNodeGetContent(head[0]);
            found = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
            xmlFreeDoc(document);
            if (found == css)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the style element holds: " << found;
        }
    }
    xmlFreeDoc(document);
    return ::testing::AssertionFailure() << "the sheet left its style element: " << css;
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
