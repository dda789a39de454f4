// HMessageSearch: the search object of the message and bulletin list pages.
// A page names the properties and item columns to look in ("SearchItems"),
// sets "SearchText" and then asks "HitTest" message by message; matching is
// HSearch's. There is one per process, and it keeps its text and items from
// one use to the next.
#pragma once

#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HMessageSearch : public HObject, public HSearch {
public:
    // "SearchItems" (ASCII case ignored); null for other names.
    HObject* GetObject(const char* name) override;
    using HObject::SetProperty;
    // "SearchText": the value's text, split into words at once; other names
    // are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    // "HitTest" (object): the true value when the object matches, else the
    // null value, also for a missing or non-object argument and for other
    // method names.
    const HValue* Call(const char* method, HArgs& args) override;
};

// The process's one message search.
HMessageSearch& GetMessageSearch();
