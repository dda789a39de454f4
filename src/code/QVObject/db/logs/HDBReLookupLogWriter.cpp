// The re-lookup's log line and notification (see HDBReLookupLogWriter.h).
#include "QVObject/db/logs/HDBReLookupLogWriter.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"

namespace {

std::string NameOfMember(HObject* inner, const char* list, uint32_t id)
{
    auto* members = InterfaceOf<HCollection>(inner->GetObject(list));
    HObject* member = members && id ? members->GetByID(id) : nullptr;
    const char* name = member ? member->GetProperty("Name")->GetString() : nullptr;
    return name ? name : "";
}

void Join(std::string& out, const std::string& part)
{
    if (part.empty())
        return;
    if (!out.empty())
        out += ",";
    out += part;
}

} // namespace

HDBReLookupReportHooks& GetDBReLookupReportHooks()
{
    static HDBReLookupReportHooks hooks;
    return hooks;
}

bool HDBReLookupLogWriter::IsDisabled() const
{
    return !IsLibraryLogEnabled(m_did, "ReLookup");
}

std::string HDBReLookupLogWriter::GetDetails() const
{
    HObject* inner = GetDatabaseInner(m_did, 0);
    std::string details;
    const std::string relation = NameOfMember(inner, "FieldRelations", m_relationID);
    if (!relation.empty())
        Join(details, "リレーション=" + relation);
    const std::string query = NameOfMember(inner, "Queries", m_queryID);
    Join(details, "絞り込み=" + (query.empty() ? std::string("(すべて)") : query));
    if (!m_searchText.empty())
        Join(details, "簡易検索=" + m_searchText);
    return details;
}

int HDBReLookupLogWriter::Write() const
{
    if (IsDisabled())
        return 1;
    auto write = GetDBReLookupReportHooks().writeLogLine;
    if (!write)
        return 0;
    return write(m_did, GetOperationName(), GetDetails().c_str(), "") ? 1 : 0;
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
    if (queryID)
        writer.SetQueryID(queryID);
    else
        writer.SetSearchText(searchText);
    writer.Write();
}
