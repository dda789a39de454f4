// A search over 50,000 stored mails beside SQLite: the mails of a personal
// store walked in order, each loaded from the store and let go again, and
// judged by the filter conditions (a subject containing a Japanese word, or
// a sender containing a name), against a LIKE scan of the same fields in a
// table of the same rows on disk. Both sides must find the same mails.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <utility>

#include "BenchSize.h"
#include "MailBenchSystem.h"
#include "PairedTiming.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailSizes.h"
#include "mail/MailFilterForm.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"

namespace {

// The first mail's time, and the request time the mail system reports; mail i is stamped this plus
// i seconds, so no two mails share a time.
constexpr int32_t kFirstStamp = 1600000000;
// Mails per transaction while the store is built.
constexpr int kPortion = 10000;

using Hits = std::pair<int64_t, int64_t>;  // how many, their ids summed

struct Fields {
    std::string subject, from, to, cc;
};

// The fields depend on i alone, so the store and the table get identical rows. Topics 0 and 5
// contain 会議, and each i divisible by 11 has 佐藤 in the sender. Mail 22 (22 % 7 = 1, "Weekly report
// 22") matches by sender only; mail 33 (33 % 7 = 5) matches both ways and must still count once.
Fields FieldsOf(int i)
{
    static const char* const kTopics[] = {"定例会議のお知らせ", "Weekly report", "請求書の送付", "Lunch?",
                                          "【重要】システム停止", "Re: 会議室の予約", "出張報告"};
    return {std::string(kTopics[i % 7]) + " " + std::to_string(i),
            "user" + std::to_string(i % 97) + (i % 11 == 0 ? " 佐藤" : "") + " <u" + std::to_string(i % 97) +
                "@example.jp>",
            "owner@example.jp", i % 3 == 0 ? "team@example.jp" : ""};
}

class SearchData : public MailBenchStore {
public:
    SearchData() : MailBenchStore("search.odbx", kFirstStamp)
    {
        if (!ready)
            return;
        sqlite3_open(Folder().File("search.sqlite").c_str(), &table);
        sqlite3_exec(table,
                     "CREATE TABLE mails (id INTEGER PRIMARY KEY, ctime INTEGER, subject TEXT, sender TEXT, "
                     "recipients TEXT, cc TEXT); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO mails VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        // A failed Reopen clears ready and ends the loop; Install then returns false and the
        // benchmark is skipped.
        for (int i = 0; i < BenchSize(50000, 500) && ready; ++i) {
            const Fields fields = FieldsOf(i);
            const int32_t ctime = kFirstStamp + i;
            HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", ctime, ctime, nullptr, false);
            mail->SetProperty("Subject", fields.subject.c_str());
            mail->SetProperty("From", fields.from.c_str());
            mail->SetProperty("To", fields.to.c_str());
            mail->SetProperty("Cc", fields.cc.c_str());
            // The row takes the id the store gave the mail, otherwise the id sums of the two sides
            // could not be compared.
            sqlite3_bind_int64(insert, 1, mail->GetID());
            sqlite3_bind_int64(insert, 2, ctime);
            int column = 3;
            for (const std::string* text : {&fields.subject, &fields.from, &fields.to, &fields.cc})
                sqlite3_bind_text(insert, column++, text->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before its parameters can be bound again for the
            // next mail.
            sqlite3_reset(insert);
            // First true at i = 9999. The store is closed here, so the loop fetches the element
            // map anew for each mail and keeps no mail across the reopening.
            if (i % kPortion == kPortion - 1)
                Reopen(true);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        Reopen(false);
    }

    sqlite3* table = nullptr;
};

// The first call builds both stores, which happens before anything is timed; later calls reuse
// them.
SearchData& Data()
{
    static SearchData data;
    return data;
}

// A property without text reads as an empty string, so the filter is never handed a null pointer.
const char* Text(HPersist* mail, const char* name)
{
    const char* text = mail->GetProperty(name)->GetText();
    return text ? text : "";
}

// Summing the ids besides counting them exposes two sides that find equally many but different
// mails.
Hits Search(HObject* conditions)
{
    Hits hits{};
    WalkMailsAscending(GetMailElementMap(), true, [&](HPersist* mail) {
        if (mail && MailFilterMatches(Text(mail, "Subject"), Text(mail, "From"), Text(mail, "To"), Text(mail, "Cc"),
                                      conditions)) {
            ++hits.first;
            hits.second += mail->GetID();
        }
    });
    return hits;
}

// An aggregate without GROUP BY yields one row even when nothing matches; SUM is then NULL, which
// reads as 0 and equals the empty Hits of Search.
Hits Query(sqlite3_stmt* query)
{
    Hits hits{};
    if (sqlite3_step(query) == SQLITE_ROW)
        hits = {sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1)};
    sqlite3_reset(query);
    return hits;
}

void BM_MailSearch(benchmark::State& state)
{
    SearchData& data = Data();
    if (!data.Install()) {
        state.SkipWithError("the mail store could not be made");
        return;
    }
    mailtest::FilterForm conditions;
    // "OR" lets either condition suffice, as in the SQL below; words and fields must stay the same
    // in both, or the check of equal results fails.
    conditions.Set("OR", 1).Condition("Subject", "会議", "CO").Condition("From", "佐藤", "CO");
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(data.table,
                       "SELECT COUNT(*), SUM(id) FROM mails WHERE subject LIKE '%会議%' OR sender LIKE '%佐藤%'", -1,
                       &query, nullptr);
    CompareChecked(
        state, BenchSize(50000, 500), "the store and the table found different mails",
        [&] { return Search(&conditions); }, [&] { return Query(query); });
    sqlite3_finalize(query);
}

BENCHMARK(BM_MailSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
