// What the service tests read back: the keys an answer lists, how many
// stored objects of a store file hold each text (Python's sqlite3 module as
// the reference reader, fixtures/store_texts.py), and whether a long text
// is stored whole (fixtures/stored_strings.py).
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program/LoginBrowser.h"

namespace service_answers {

// The "key" attributes of the answer's elements of that name, in order.
inline std::vector<std::string> Keys(const std::string& body, const std::string& element)
{
    std::vector<std::string> keys;
    const std::regex key("<" + element + " key=\"([^\"]*)\"\\s*/?>");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), key); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

inline std::vector<int> StoredTexts(const std::string& path, const std::vector<std::string>& texts)
{
    std::string input = path + "\n";
    for (const std::string& text : texts)
        input += text + "\n";
    std::istringstream output(RunPythonReference("store_texts.py", input));
    std::string check;
    output >> check;
    EXPECT_EQ(check, "ok");
    std::vector<int> counts;
    for (int count; output >> count;)
        counts.push_back(count);
    return counts;
}

// A text of some ten kilobytes per hundred lines: characters of one to
// four UTF-8 bytes and the XML's special characters, in lines of about 2,300
// bytes, begun by the mark.
inline std::string LongText(const std::string& mark, int pieces)
{
    std::string text = mark;
    for (int i = 0; i < pieces; ++i)
        text += " 本文の長い行 & <tag> \"q\" 'a' \u00fc \U0001D11E " + std::to_string(i) + (i % 50 == 49 ? "\n" : "");
    return text;
}

// The text as an XML attribute value or element text that keeps it,
// line ends included.
inline std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
    return out;
}

// Python's sqlite3 over every store below the installation's data folder:
// "<rows holding the text's bytes>\n<rows holding it only as a stored
// string of exactly its length>\n".
inline std::string StoredWhole(const std::string& home, const std::string& text)
{
    const picojson::object input{{"folder", picojson::value(home + "/tx5/data")}, {"text", picojson::value(text)}};
    return RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/stored_strings.py", picojson::value(input).serialize());
}

// Stored whole, once or more, and nowhere cut or run on.
inline void ExpectStoredWhole(const std::string& home, const std::string& text, const std::string& what)
{
    std::istringstream counts(StoredWhole(home, text));
    int holding = -1, whole = -1;
    counts >> holding >> whole;
    EXPECT_GE(holding, 1) << what;
    EXPECT_EQ(whole, holding) << what;
}

}  // namespace service_answers
