// What the address benchmarks share: the system of one request whose
// "Address" is the benchmark's store, the reading keys and
// numbered names of the generated cards, and the SQLite table of persons
// that they are compared with.
#pragma once

#include <cstdint>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NoFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"

class AddressBenchSystem : public HGeneralSystem {
public:
    explicit AddressBenchSystem(HSQLiteDatabase& store) : m_store(store) { SetSystem(this); }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char* name) override
    {
        return std::string(name) == "Address" ? m_store.GetRoot() : nullptr;
    }

    HObject* user = nullptr;

private:
    HSQLiteDatabase& m_store;
    NoFileActions m_actions;
};

// A reading key of half-width katakana, spread over the syllabary.
inline std::string Reading(int number)
{
    std::string key;
    for (int n = number * 7919 % 100000, digits = 0; digits < 4; ++digits, n /= 46) {
        const uint32_t kana = 0xFF71 + static_cast<uint32_t>(n % 45);
        key += static_cast<char>(0xE0 | (kana >> 12));
        key += static_cast<char>(0x80 | ((kana >> 6) & 0x3F));
        key += static_cast<char>(0x80 | (kana & 0x3F));
    }
    return key;
}

inline std::string Numbered(const char* prefix, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s-%05d", prefix, number);
    return text;
}


struct PersonRow {
    uint32_t id;
    std::string key;
    std::string name;
    std::string yomi;
};

// The table persons (id, key, name, yomi, book, private) with an index on
// (key, id), made in the open database and filled in one transaction.
inline void FillPersonTable(sqlite3* table, const std::vector<PersonRow>& rows)
{
    sqlite3_exec(table,
                 "CREATE TABLE persons (id INTEGER PRIMARY KEY, key TEXT, name TEXT, yomi TEXT, book INTEGER, "
                 "private INTEGER); CREATE INDEX persons_key ON persons (key, id); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(table, "INSERT INTO persons VALUES (?, ?, ?, ?, 0, 0)", -1, &insert, nullptr);
    for (const PersonRow& row : rows) {
        sqlite3_bind_int64(insert, 1, row.id);
        sqlite3_bind_text(insert, 2, row.key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, row.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, row.yomi.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
}
