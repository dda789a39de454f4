// Database link lists (see HDBMyLinks.h).
#include "QVObject/db/links/HDBMyLinks.h"

#include <string>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

// Keeps a database's links to other databases and to web addresses, and takes only addresses that
// pass a check of form and scheme. The adders and RemoveLink ask for the design right, get the
// list from GetLinks, change it, prune links to databases that are gone and touch the inner
// object's time, which AddDatabaseLink skips when nothing changed. FindLinks only looks; GetLinks
// falls back to making the list. RemoveDisallowedLinks puts links already stored through the same
// address check.
constexpr int kBadInput = 10204;
constexpr int kWrongClass = 502;
constexpr int kSchemeRefused = 14005;

// The address as a browser reads it: leading blanks and control characters
// skipped, tabs and line breaks inside dropped.
std::string AsBrowserReads(const char* url)
{
    // The cast keeps bytes above 0x7F, as in UTF-8 text, from comparing as negative and being
    // skipped where char is signed.
    while (*url && static_cast<unsigned char>(*url) <= 0x20)
        ++url;
    std::string read;
    for (; *url; ++url)
        if (*url != '\t' && *url != '\n' && *url != '\r')
            read.push_back(*url);
    return read;
}

bool IsSlash(char c)
{
    // Browsers take a backslash for a slash in web addresses.
    return c == '/' || c == '\\';
}

std::vector<HObject*> LinksOf(HObject* list)
{
    // A list of its own, so that callers can remove links from the collection while they loop over
    // the result.
    std::vector<HObject*> links;
    EveryCollectionMember(list, [&](HObject* link) {
        if (link)
            links.push_back(link);
    });
    return links;
}

HDBMyLinks* CreateLinks(HObject* inner)
{
    auto* links = dynamic_cast<HDBMyLinks*>(
        GetChildObject(GetCustomize(inner), "Links", IFACE_COLLECTION, HDBMyLinks::kClassName));
    if (!links)
        HTHROW(HServerException, kWrongClass);
    return links;
}

} // namespace

bool IsAllowedMyLinkURL(const char* url)
{
    if (!url)
        return false;
    // The slash test needs the browser's reading: a slash, a tab and "/host" start with one slash
    // as stored, but read as "//host" and are refused here. The scheme check below gets the
    // address as it came.
    const std::string read = AsBrowserReads(url);
    if (read.size() >= 2 && IsSlash(read[0]) && IsSlash(read[1]))
        return false;
    return IsAllowedLinkURL(url, false);
}

HDBMyLinks* FindLinks(HObject* inner)
{
    return FindChildOfClass<HDBMyLinks>(FindChildOfClass<HTarget>(inner, "Customize"), "Links");
}

HDBMyLinks* GetLinks(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 0);
    if (HDBMyLinks* found = FindLinks(inner))
        return found;
    // Only making the list asks for the right. A list that exists is handed out without it, so
    // functions that change the list ask for themselves.
    RequireDesignRight(did);
    return CreateLinks(inner);
}

HDBMyLink* NewMyLink(HDBMyLinks* list)
{
    RequireDesignRightOf(list);
    auto* link = dynamic_cast<HDBMyLink*>(CreateObjectByClassName(HDBMyLink::kClassName, list));
    if (!link || !list->AddTail(link))
        HTHROW(HServerException, kWrongClass);
    return link;
}

uint32_t AddDatabaseLink(uint32_t did, uint32_t linkedDID)
{
    RequireDesignRight(did);
    HDBMyLinks* list = GetLinks(did);
    // Links to databases deleted since go also when the link asked for is
    // there already; a list left as it was keeps its time.
    const int32_t count = list->GetCount();
    PruneLinks(list);
    for (HObject* link : LinksOf(list)) {
        // Address links have no "DID"; the empty test keeps them from being compared as if they
        // named a database.
        if (!link->GetProperty("DID")->IsEmpty() && link->GetProperty("DID")->GetDWord() == linkedDID) {
            // If 5 links became 4 in the prune, the time is touched; if all 5 are still there, it
            // is not.
            if (list->GetCount() != count)
                TouchMTime(GetDatabaseInner(did, 0));
            return link->GetID();
        }
    }
    HDBMyLink* link = NewMyLink(list);
    link->SetProperty("DID", linkedDID);
    TouchMTime(GetDatabaseInner(did, 0));
    return link->GetID();
}

uint32_t AddURLLink(uint32_t did, const char* url, const char* alias)
{
    RequireDesignRight(did);
    CheckUTF8Input(url ? url : "");
    HBasicString<> address(url ? url : "");
    address.Trim();
    if (!IsAllowedMyLinkURL(address.GetText()))
        HTHROW(HQVException, kSchemeRefused);
    if (StrICmp(address.GetText(), "http://") == 0)
        HTHROW(HServerException, kBadInput);
    CheckUTF8Input(alias ? alias : "");
    // The checks of address and alias come before this, so refused input makes neither a list nor
    // a link.
    HDBMyLinks* list = GetLinks(did);
    HDBMyLink* link = NewMyLink(list);
    // The new link has no "DID" yet, so this prune passes it by.
    PruneLinks(list);
    link->SetProperty("URL", address);
    link->SetProperty("Alias", alias ? alias : "");
    TouchMTime(GetDatabaseInner(did, 0));
    return link->GetID();
}

void RemoveLink(uint32_t did, uint32_t linkID)
{
    RequireDesignRight(did);
    HDBMyLinks* list = GetLinks(did);
    if (list->ContainsID(linkID))
        list->RemoveByID(linkID);
    PruneLinks(list);
    // Touched even when no link had that id.
    TouchMTime(GetDatabaseInner(did, 0));
}

void PruneLinks(HDBMyLinks* list)
{
    for (HObject* link : LinksOf(list)) {
        const HValue* linked = link->GetProperty("DID");
        if (!linked->IsEmpty() && !FindDatabase(linked->GetDWord()))
            list->Remove(link);
    }
}

void RemoveDisallowedLinks(HObject* inner)
{
    // A store from elsewhere is cleaned whatever class its list claims.
    HObject* customize = inner->GetObject("Customize");
    HObject* list = customize ? customize->GetObject("Links") : nullptr;
    auto* links = InterfaceOf<HCollection>(list);
    for (HObject* link : LinksOf(list)) {
        const HValue* url = link->GetProperty("URL");
        // A link without "URL", such as one to a database, stays.
        if (!url->IsEmpty() && !IsAllowedMyLinkURL(GetValueText(*url)))
            links->Remove(link);
    }
}
