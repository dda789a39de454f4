// HUserSearch: the list search of the user administration pages, one per
// process. It keeps the logged-in user's object loaded through every walk,
// since the session holds on to it, reads a user's notification address
// as the mobile switch decides, and searches and judges the user list's
// own items in the user's "Items" record.
#pragma once

#include "QVObject/common/HListSearch.h"

class HUserSearch : public HListSearch {
public:
    void Reset() override;
    // "NotifyMail": "Mail", or with "NotifySmart" set the "Mail" of the
    // child "Smart" (the null value without it). Others: the property.
    const HValue* GetPropertyValue(HObject* object, const char* name) override;
    // "Items": the text in one of the user's values of the user list's
    // items, file items left out. Others: as every search.
    int MatchProperty(HObject* object, const char* name, const char* text) override;
    // An item condition judges the item's value in "Items", the empty value
    // too; other conditions as every list search.
    bool JudgeCondition(HObject* object, const HSearchCondition& condition) override;
};
