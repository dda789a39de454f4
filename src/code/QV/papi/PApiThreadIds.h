// The Message service's identifiers: a thread is "DBID-MID" (DBID 0 the
// "Message" store, -1 a draft whose MID is its element id), a follow
// "DBID-MID-number". A text that does not parse leaves the missing numbers
// 0; what such an id finds is the message logic's to decide.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

struct PApiThreadId {
    int32_t dbid = 0;
    int32_t mid = 0;
    int32_t follow = 0;
};

inline PApiThreadId ParsePApiThreadId(const char* text)
{
    long dbid = 0, mid = 0, follow = 0;
    if (text)
        std::sscanf(text, "%ld-%ld-%ld", &dbid, &mid, &follow);
    return {static_cast<int32_t>(dbid), static_cast<int32_t>(mid), static_cast<int32_t>(follow)};
}

// The element id of a draft's "-1-N"; 0 for any other text.
inline uint32_t ParsePApiDraftId(const char* text)
{
    long id = 0;
    if (!text || std::sscanf(text, "-1-%ld", &id) != 1 || id <= 0)
        return 0;
    return static_cast<uint32_t>(id);
}

// Appends a struct of "DBID" and "MID" (only "MID" for a draft struct).
inline void AppendPApiThread(HXmlRpcValue& result, int32_t dbid, int32_t mid, bool draft = false)
{
    auto item = std::make_unique<HXmlRpcValue>();
    if ((!draft && !item->AddIntMember("DBID", dbid)) || !item->AddIntMember("MID", mid) ||
        !result.AddArrayItem(item.get()))
        HTHROW(HBadAllocException);
    item.release();
}
