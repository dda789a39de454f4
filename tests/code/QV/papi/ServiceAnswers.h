// What the service tests read back: the keys an answer lists, and how many
// stored objects of a store file hold each text (Python's sqlite3 module as
// the reference reader, fixtures/store_texts.py).
#pragma once

#include <gtest/gtest.h>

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

}  // namespace service_answers
