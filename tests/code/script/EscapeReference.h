// Shared by the escape tests: a table of texts and byte strings with every
// class of byte the escapes treat differently, and one run of Python's
// reference script (fixtures/escape_reference.py) over a list of requests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PythonReference.h"
#include "TXTools/strings/HexDigits.h"

inline std::string ToHex(const std::string& bytes)
{
    std::string hex(2 * bytes.size(), '0');
    FormatHexDigits(hex.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    false);
    return hex;
}

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
    return bytes;
}

// Python's answer for each (operation, input) pair, from one run.
inline std::vector<std::string> AskPython(const std::vector<std::pair<std::string, std::string>>& requests)
{
    std::string input;
    for (const auto& [op, data] : requests)
        input += op + " " + ToHex(data) + "\n";
    const std::string output = RunPythonReference("escape_reference.py", input);
    std::vector<std::string> answers;
    for (size_t start = 0; start < output.size();) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        answers.push_back(line == "error" ? line : FromHex(line));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    EXPECT_EQ(answers.size(), requests.size());
    answers.resize(requests.size());
    return answers;
}

// Texts with every class of byte the escapes treat differently.
inline const std::vector<std::string> kEscapeTexts = {
    "",
    "a",
    "ab",
    "abc",
    "abcd",
    "a b&c=d?e/f+g%h",
    "_.-~!*'()",
    "あいう漢字",
    "tab\there\r\nnew line\nend\r",
    "\x01\x1F\x7F control",
    "<script>alert(\"x\" + 'y')</script>",
    "<!--<script a",
    "&amp; &lt; &#39; already escaped",
    "\xC2\xA0nbsp and \xF0\x9F\x98\x80 emoji",
    "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
    "back\\slash \\u0041",
};

// Byte strings for the byte forms, zero bytes and bytes above 0x7F included.
inline const std::vector<std::string> kByteStrings = {
    std::string("\0", 1), std::string("\0\0\0\0", 4), std::string("a\0b", 3), "\xFF\xFE\xFD",
    "\x80", std::string("\xFB\xEF\x00\xFF", 4),
};
