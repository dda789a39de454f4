// The link list of a database: "Links" (stored class "DBMyLinks") of its
// "Customize" object, each element a "DBMyLink" that names either another
// database ("DID") or a web address ("URL", shown as "Alias"). The pages
// show the addresses as links, so only http, https, mailto and links
// relative to this installation are kept; a link to a database that is gone
// is dropped on the list's next change. Changes need the database's design
// right (DBDesignRight.h).
#pragma once

#include <cstdint>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBMyLink : public HTarget {
public:
    static constexpr const char* kClassName = "DBMyLink";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};

class HDBMyLinks : public HContainerList {
public:
    static constexpr const char* kClassName = "DBMyLinks";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

// Whether a link list may hold the address: relative links within this
// installation and http, https and mailto addresses (ASCII case ignored);
// a network-path reference ("//host/...") leads elsewhere and fails, as
// does every other scheme.
bool IsAllowedMyLinkURL(const char* url);

// The database's "Links", made (with "Customize") when missing.
HDBMyLinks* GetLinks(uint32_t did);
// Null when the database has no such list.
HDBMyLinks* FindLinks(HObject* inner);
// A new link in the list's store, appended.
HDBMyLink* NewMyLink(HDBMyLinks* list);
// The id of the database's link to linkedDID: an existing one unchanged,
// else a new one (the list pruned first, the inner's "MTime" touched).
uint32_t AddDatabaseLink(uint32_t did, uint32_t linkedDID);
// The id of a new address link. HServerException 10204 for a text that is
// not UTF-8 and for the bare "http://"; HQVException 14005 for an address
// IsAllowedMyLinkURL refuses. The address is kept trimmed.
uint32_t AddURLLink(uint32_t did, const char* url, const char* alias);
// Removes the link of that id (none: nothing), prunes, touches "MTime".
void RemoveLink(uint32_t did, uint32_t linkID);
// Drops the links whose "DID" names no database of the catalogue.
void PruneLinks(HDBMyLinks* list);
// Drops the address links IsAllowedMyLinkURL refuses (a database that
// came from elsewhere).
void RemoveDisallowedLinks(HObject* inner);
