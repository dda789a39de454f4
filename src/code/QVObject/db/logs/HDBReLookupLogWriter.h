// What a finished re-lookup leaves behind besides the records: one line of
// the database's operation log ("再ルックアップ", switched by the log
// setting "ReLookup") and the notification event of the re-lookup. The
// notification mails are a service above the database layer, reached
// through a hook the program binds; unbound, no mail is sent.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/logs/DBOperationLogWriters.h"

struct HDBReLookupReportHooks {
    // The notification-mail event "再ルックアップ" of the database.
    void (*notifyReLookup)(uint32_t did, uint32_t relationID) = nullptr;
};

HDBReLookupReportHooks& GetDBReLookupReportHooks();

class HDBReLookupLogWriter : public HDBSearchLogWriter {
public:
    HDBReLookupLogWriter(uint32_t did, uint32_t relationID) : HDBSearchLogWriter(did, "ReLookup"), m_relationID(relationID)
    {
    }

    void SetSearchText(const char* text) { HDBSearchLogWriter::SetSearchText(text ? text : ""); }
    using HDBSearchLogWriter::SetSearchText;

    std::string GetOperationName() const override { return "再ルックアップ"; }
    // "リレーション=<name>" (empty for a relation that is not there), the
    // saved query "絞り込み=<name>" ("(すべて)" for none) and
    // "簡易検索=<text>" (empty for no text), the non-empty ones joined by ",".
    std::string GetDetails() const override;
    std::string FormatRelationDetail() const;

private:
    uint32_t m_relationID;
};

void NotifyReLookup(uint32_t did, uint32_t relationID);
// After a re-lookup that changed records: the notification, then the log
// line with the saved query, else the search text.
void ReportReLookup(uint32_t did, uint32_t relationID, uint32_t queryID, const char* searchText);
