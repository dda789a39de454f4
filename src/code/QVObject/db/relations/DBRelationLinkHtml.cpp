// The relation link of a record page (see DBRelationLinkHtml.h).
#include "QVObject/db/relations/DBRelationLinkHtml.h"

#include "QVObject/common/LinkURLCheck.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "script/HScriptHost.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

// Quotes are escaped too, so the text may stand in an attribute.
std::string Escaped(const char* text)
{
    // A null text becomes an empty string before it is escaped, and a null result of the escaping
    // becomes one too, so callers can append what comes back without a test.
    HBasicString<> out;
    EscapeHtml(HBasicString<>(text ? text : ""), out);
    return out.GetText() ? out.GetText() : "";
}

// A null object and a property without a string both give "", so a link built without a relation
// simply has no caption.
const char* Text(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
    return text ? text : "";
}

// The folder comes from the request, so it passes the link check before it is used. A missing or
// refused folder gives "", and the icon's address is then "/vn_relation16.png", at the root of the
// site.
std::string IconFolder()
{
    const HProperty* found = GetScriptHost().GetRequestParameters().Find("IMG_PATH");
    const char* folder = found ? found->GetValue().GetString() : nullptr;
    return folder && IsAllowedLinkURL(folder, false) ? Escaped(folder) : "";
}

// Without a server, or with a name the link check refuses, the name is empty. The address then
// begins with "?page=", which a browser resolves against the page it is showing.
std::string ScriptName()
{
    HGeneralServer* server = GetGeneralServer();
    const char* name = server ? server->GetScriptFileName() : "";
    return name && IsAllowedLinkURL(name, false) ? name : "";
}

} // namespace

std::string MakeRelationLinkHtml(uint32_t did, int32_t number, HObject* relation)
{
    const bool search = relation && relation->GetProperty("SearchLookup")->GetInt() != 0;
    HBasicString<> address;
    // Each number is cast because %lu reads an unsigned long from the variable arguments. For did
    // 5, number 12 and a relation 3 that does not look up by search, the address ends in
    // "?page=DBRecord&did=5&rid=12&rlid=3"; without a relation it ends in rlid=0.
    address.Format(search ? "%s?page=DBSearchResult&did=%lu&rid=%lu&rlid=%lu" : "%s?page=DBRecord&did=%lu&rid=%lu&rlid=%lu",
                   ScriptName().c_str(), static_cast<unsigned long>(did), static_cast<unsigned long>(number),
                   static_cast<unsigned long>(relation ? relation->GetID() : 0));
    // The address is escaped here as a whole, after formatting. IconFolder has already escaped its
    // result, so escaping it again would spoil the folder.
    return "<a href=\"" + Escaped(address.GetText()) + "\" target=\"_blank\"><img border=\"0\" src=\"" + IconFolder() +
           "/vn_relation16.png\" align=\"absMiddle\"><span style=\"font-weight:normal;font-size:80%\">" +
           Escaped(Text(relation, "Name")) + "</span></a>";
}

void WriteRelationLinkHtml(uint32_t did, int32_t number, HObject* relation)
{
    const std::string html = MakeRelationLinkHtml(did, number, relation);
    WriteOutput(html.c_str(), static_cast<int>(html.size()));
}
