// The re-lookup's log line and notification (see HDBReLookupLogWriter.h).
#include "QVObject/db/logs/HDBReLookupLogWriter.h"

// Returns a function-local static by reference, so a hook assigned through it stays bound for the
// rest of the process and is the one NotifyReLookup reads.
HDBReLookupReportHooks& GetDBReLookupReportHooks()
{
    static HDBReLookupReportHooks hooks;
    return hooks;
}

std::string HDBReLookupLogWriter::FormatRelationDetail() const
{
    const std::string name = MemberName("FieldRelations", m_relationID);
    return name.empty() ? "" : "リレーション=" + name;
}

std::string HDBReLookupLogWriter::GetDetails() const
{
    std::string details = FormatRelationDetail();
    JoinLogDetail(details, FormatQueryDetail(m_queryID));
    JoinLogDetail(details, FormatSimpleSearchDetail(m_searchText));
    return details;
}

void NotifyReLookup(uint32_t did, uint32_t relationID)
{
    if (auto notify = GetDBReLookupReportHooks().notifyReLookup)
        notify(did, relationID);
}

void ReportReLookup(uint32_t did, uint32_t relationID, uint32_t queryID, const char* searchText)
{
    NotifyReLookup(did, relationID);
    HDBReLookupLogWriter writer(did, relationID);
    // Just one of the two is set: with a saved query the search text stays out of the log line,
    // even when the caller passed both.
    if (queryID)
        writer.SetQueryID(queryID);
    else
        writer.SetSearchText(searchText);
    writer.Write();
}
