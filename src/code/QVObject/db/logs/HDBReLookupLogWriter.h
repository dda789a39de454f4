// What a finished re-lookup leaves behind besides the records: one line of
// the database's operation log ("再ルックアップ", switched by the log
// setting "ReLookup") and the notification event of the re-lookup. The line
// is composed here; the operation log's file writer and the notification
// mails are services above the database layer, reached through hooks the
// program binds. Unbound, no line is written and no mail is sent.
#pragma once

#include <cstdint>
#include <string>

struct HDBReLookupReportHooks {
    // Appends one operation-log line of the database; false when it could
    // not be written.
    bool (*writeLogLine)(uint32_t did, const char* operation, const char* details, const char* recordTitle) = nullptr;
    // The notification-mail event "再ルックアップ" of the database.
    void (*notifyReLookup)(uint32_t did, uint32_t relationID) = nullptr;
};

HDBReLookupReportHooks& GetDBReLookupReportHooks();

class HDBReLookupLogWriter {
public:
    HDBReLookupLogWriter(uint32_t did, uint32_t relationID) : m_did(did), m_relationID(relationID) {}

    void SetQueryID(uint32_t queryID) { m_queryID = queryID; }
    void SetSearchText(const char* text) { m_searchText = text ? text : ""; }

    // True when the database has no log settings or their "ReLookup" is 0;
    // HServerException 501 for an unknown database.
    bool IsDisabled() const;
    static const char* GetOperationName() { return "再ルックアップ"; }
    // "リレーション=<name>" (empty for a relation that is not there), the
    // saved query "絞り込み=<name>" ("(すべて)" for none) and
    // "簡易検索=<text>" (empty for no text), the non-empty ones joined by ",".
    std::string GetDetails() const;
    // 1 when written or disabled, 0 when the line could not be written.
    int Write() const;

private:
    uint32_t m_did;
    uint32_t m_relationID;
    uint32_t m_queryID = 0;
    std::string m_searchText;
};

void NotifyReLookup(uint32_t did, uint32_t relationID);
// After a re-lookup that changed records: the notification, then the log
// line with the saved query, else the search text.
void ReportReLookup(uint32_t did, uint32_t relationID, uint32_t queryID, const char* searchText);
