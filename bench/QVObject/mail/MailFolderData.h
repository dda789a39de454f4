// The mail folders of the folder benchmarks: a folder of 10,000 and one of
// 100,000 mails in a personal store, and the same rows in an SQLite table
// (id, folder, ctime, size, read, subject) with an index on (folder, ctime,
// id), built once per process; a page of the folder's view and the same
// page by a keyset query.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "MailBenchSystem.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/SharedValues.h"

namespace mailbench {

constexpr int kRows = 100;
constexpr int32_t kFirstStamp = 1600000000;
// Mails per transaction while the store is built; each ends with a close
// and an open, so the cache holds one portion at a time.
constexpr int kPortion = 10000;

struct Mail {
    uint32_t id;
    int32_t ctime;
};

struct BuiltFolder {
    uint32_t id = 0;
    std::vector<Mail> mails;  // oldest first
};

using Totals = std::array<int64_t, 3>;  // mails, bytes, unread

inline uint32_t SizeOf(int i)
{
    return 1000 + static_cast<uint32_t>(i % 5000);
}

inline bool IsRead(int i)
{
    return i % 3 != 0;
}

// The store and the table, built once per process; the store is then open
// for reading as a request has it.
class FolderData : public MailBenchStore {
public:
    FolderData() : MailBenchStore("mail.odbx", kFirstStamp)
    {
        if (!ready)
            return;
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE mails (id INTEGER PRIMARY KEY, folder INTEGER, ctime INTEGER, size INTEGER, "
                     "read INTEGER, subject TEXT); CREATE INDEX mails_folder ON mails (folder, ctime, id); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(table, "INSERT INTO mails VALUES (?, ?, ?, ?, ?, ?)", -1, &m_insert, nullptr);
        const int sizes[2] = {BenchSize(10000, 300), BenchSize(100000, 600)};
        for (int which = 0; which < 2 && ready; ++which)
            Fill(folders[which], which == 0 ? "small" : "large", sizes[which]);
        sqlite3_finalize(m_insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        Reopen(false);
    }

    BuiltFolder folders[2];
    sqlite3* table = nullptr;

private:
    void Fill(BuiltFolder& folder, const char* name, int count)
    {
        folder.id = AddMailFolder(name, "", 0);
        for (int i = 0; i < count && ready; ++i) {
            const int32_t ctime = kFirstStamp + i / 2;  // pairs share a time: ids break the tie
            const std::string subject = "mail " + std::to_string(i);
            HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", ctime, ctime, nullptr, false);
            mail->SetProperty("Subject", subject.c_str());
            mail->SetProperty("Size", SizeOf(i));
            if (IsRead(i))
                mail->SetProperty("Read", GetTrueValue());
            AddMailToFolder(mail, GetMailFolder(folder.id), true);
            folder.mails.push_back(Mail{mail->GetID(), ctime});
            sqlite3_bind_int64(m_insert, 1, mail->GetID());
            sqlite3_bind_int64(m_insert, 2, folder.id);
            sqlite3_bind_int64(m_insert, 3, ctime);
            sqlite3_bind_int64(m_insert, 4, SizeOf(i));
            sqlite3_bind_int(m_insert, 5, IsRead(i) ? 1 : 0);
            sqlite3_bind_text(m_insert, 6, subject.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
            if (i % kPortion == kPortion - 1)
                Reopen(true);
        }
    }

    sqlite3_stmt* m_insert = nullptr;
};

inline FolderData& Data()
{
    static FolderData data;
    return data;
}

inline sqlite3_stmt* Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Data().table, sql, -1, &statement, nullptr);
    return statement;
}

// A page of the folder's view from the mail first down: its ids
// summed and its subjects' bytes, as the listing reads them.
inline int64_t ListPage(uint32_t folderID, const Mail& first)
{
    HObject* view = GetMailFolder(folderID)->GetObject("RowSet");
    view->SetProperty("Rows", HValue().SetInt(kRows));
    view->SetProperty("Head", HValue().SetTimeStamp(first.ctime));
    view->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(first.id)));
    int64_t sum = 0;
    for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();) {
        HObject* mail = it->GetNext();
        sum += mail->GetID();
        benchmark::DoNotOptimize(mail->GetProperty("Subject")->GetString());
    }
    return sum;
}

inline int64_t QueryPage(sqlite3_stmt* page)
{
    int64_t sum = 0;
    while (sqlite3_step(page) == SQLITE_ROW) {
        sum += sqlite3_column_int64(page, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(page, 1));
    }
    sqlite3_reset(page);
    return sum;
}


// The keyset query of the page of kRows from the mail first down, newest
// first; the caller finalizes it.
inline sqlite3_stmt* PrepareFolderPage(const BuiltFolder& folder, const Mail& first)
{
    sqlite3_stmt* page = Prepare(
        "SELECT id, subject FROM mails WHERE folder = ?1 AND (ctime, id) <= (?2, ?3) "
        "ORDER BY ctime DESC, id DESC LIMIT ?4");
    sqlite3_bind_int64(page, 1, folder.id);
    sqlite3_bind_int64(page, 2, first.ctime);
    sqlite3_bind_int64(page, 3, first.id);
    sqlite3_bind_int(page, 4, kRows);
    return page;
}

} // namespace mailbench
