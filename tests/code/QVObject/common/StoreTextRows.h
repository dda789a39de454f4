// Reading a closed object store file with Python's sqlite3
// (fixtures/store_text_rows.py): how many object rows it has, and how many
// of them hold each text, so that a test can tell what a commit really kept.
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <vector>

#include "PythonReference.h"

// {"rows": the number of object rows, "found": {text: rows holding it}};
// empty when the reader failed.
inline picojson::object ReadStoreTextRows(const std::string& path, const std::vector<std::string>& texts)
{
    picojson::array list;
    for (const std::string& text : texts)
        list.emplace_back(text);
    const std::string answer = RunPythonReference(
        "store_text_rows.py",
        picojson::value(picojson::object{{"path", picojson::value(path)}, {"texts", picojson::value(list)}}).serialize());
    picojson::value parsed;
    EXPECT_TRUE(picojson::parse(parsed, answer).empty()) << answer;
    return parsed.is<picojson::object>() ? parsed.get<picojson::object>() : picojson::object{};
}
