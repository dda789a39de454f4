// StoreSnapshot: the check that a refused call left a store as it was. It
// takes a SHA-256 of every committed row of every table of the store's file
// and, when asked, compares it again and finds no pending change: a refusal
// may neither write nor leave a change for the request's commit.
#pragma once

#include <openssl/evp.h>
#include <sqlite3.h>

#include <string>

#include "objects/store/HSQLiteDatabase.h"

class StoreSnapshot {
public:
    explicit StoreSnapshot(HSQLiteDatabase& store) : m_store(store), m_digest(Digest(store)) {}

    // No pending change, and the committed rows are those taken.
    bool Unchanged() const { return !m_store.HasChanges() && Digest(m_store) == m_digest; }

    // The SHA-256 of every row of every table, tables by name and rows by rowid.
    static std::string Digest(HSQLiteDatabase& store)
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        sqlite3* db = store.GetConnection();
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &tables,
                           nullptr);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
            EVP_DigestUpdate(context, table.data(), table.size() + 1);
            sqlite3_stmt* select = nullptr;
            const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(select); ++i) {
                    const void* bytes = sqlite3_column_blob(select, i);
                    const int size = sqlite3_column_bytes(select, i);
                    EVP_DigestUpdate(context, &size, sizeof size);
                    if (bytes)
                        EVP_DigestUpdate(context, bytes, static_cast<size_t>(size));
                }
            }
            sqlite3_finalize(select);
        }
        sqlite3_finalize(tables);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        return std::string(reinterpret_cast<const char*>(digest), length);
    }

private:
    HSQLiteDatabase& m_store;
    std::string m_digest;
};
