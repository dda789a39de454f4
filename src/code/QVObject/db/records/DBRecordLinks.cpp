// Links to views and records (see DBRecordLinks.h).
#include "QVObject/db/records/DBRecordLinks.h"

#include "objects/shell/HGeneralServer.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds a query that starts with the script file name and hands it to the bound link maker, which
// turns it into an absolute link. The public functions only choose the form and the base: the
// external pair fixes the long form and user 0, the others pass on the caller's choice.
// SetDBMailLinkMaker must have run before a link is asked for.
HDBMailLinkMaker g_linkMaker = nullptr;

HBasicString<>& Absolute(const HBasicString<>& query, HBasicString<>& out, bool external, uint32_t userID)
{
    // out is overwritten even when there is no link, so text from an earlier call does not remain
    // in it.
    const std::string link = g_linkMaker ? g_linkMaker(query.GetText(), external, userID) : std::string();
    out = link.c_str();
    return out;
}

HBasicString<>& ViewURL(uint32_t did, HBasicString<>& out, bool shortForm, bool external, uint32_t userID)
{
    HBasicString<> query;
    // For did 12 the query ends in "?p=dbVW&did=12" in the short form and in "?page=DBView&did=12"
    // in the long one.
    query.Format(shortForm ? "%s?p=%s&did=%lu" : "%s?page=%s&did=%lu", GetGeneralServer()->GetScriptFileName(),
                 shortForm ? "dbVW" : "DBView", static_cast<unsigned long>(did));
    return Absolute(query, out, external, userID);
}

HBasicString<>& RecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out, bool shortForm, bool external,
                          uint32_t userID)
{
    HBasicString<> query;
    // The casts are needed because %lu reads an unsigned long, which may be wider than uint32_t.
    query.Format(shortForm ? "%s?p=%s&did=%lu&rid=%lu" : "%s?page=%s&did=%lu&rid=%lu",
                 GetGeneralServer()->GetScriptFileName(), shortForm ? "dbRC" : "DBRecord",
                 static_cast<unsigned long>(did), static_cast<unsigned long>(recordNumber));
    return Absolute(query, out, external, userID);
}

} // namespace

void SetDBMailLinkMaker(HDBMailLinkMaker maker)
{
    g_linkMaker = maker;
}

HBasicString<>& MakeViewURL(uint32_t did, HBasicString<>& out, bool shortForm, uint32_t userID)
{
    return ViewURL(did, out, shortForm, false, userID);
}

HBasicString<>& MakeRecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out, bool shortForm,
                              uint32_t userID)
{
    return RecordURL(did, recordNumber, out, shortForm, false, userID);
}

HBasicString<>& MakeExternalViewURL(uint32_t did, HBasicString<>& out)
{
    return ViewURL(did, out, false, true, 0);
}

HBasicString<>& MakeExternalRecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out)
{
    return RecordURL(did, recordNumber, out, false, true, 0);
}
