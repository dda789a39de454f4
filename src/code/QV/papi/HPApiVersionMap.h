// HPApiVersionMap and WriteVersionDiff: how the "...Versions" actions tell a
// client what changed since its last sync. The client sends the ids and
// versions it holds; the server fills a map of the same kind from its
// objects; the difference is one item per id to add, modify or remove.
#pragma once

#include <cstdint>
#include <map>

#include "TXTools/values/HValue.h"

class HPApiParamsFinder;
class HXmlRpcValue;

// Ordered by HValue::Compare (integer ids in numeric order). Inserting a key
// that is present keeps the first entry.
class HPApiVersionMap {
public:
    void Insert(const HValue& id, uint32_t version);
    bool Contains(const HValue& id) const { return m_entries.count(id) != 0; }
    size_t GetCount() const { return m_entries.size(); }

private:
    friend void WriteVersionDiff(HXmlRpcValue& result, const HPApiVersionMap& request, const HPApiVersionMap& stored);
    struct Less {
        bool operator()(const HValue& a, const HValue& b) const { return a.Compare(b) < 0; }
    };
    std::map<HValue, uint32_t, Less> m_entries;
};

// Appends to the result array, in ascending id order: stored ids the client
// lacks ("add", stored version), ids in both with other versions ("modify",
// stored version), then ids only the client has ("remove", its version).
// Each item is a struct of "ID" (text), "Version" (int) and "Operation".
void WriteVersionDiff(HXmlRpcValue& result, const HPApiVersionMap& request, const HPApiVersionMap& stored);

// The client's copy: the "id" and "version" of each item of that name,
// counted among the items of that name, or among every parameter element
// with countAll (an index past the last of the name then fails);
// HQVException 19105 naming "id" or "version" for an item without one.
void ReadItemIdVersions(HPApiParamsFinder& finder, const char* item, HPApiVersionMap& sent, bool countAll = false);
