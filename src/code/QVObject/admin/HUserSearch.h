// HUserSearch: the list search of the user pages, one per process. Besides
// the users' own properties it searches "NotifyMail" (the address the
// user's notices go to) and "Items" (the user list's custom field values),
// and judges an item condition by the user's "Items" record. The logged-in
// user's object stays loaded through every walk, since the session holds on
// to it.
#pragma once

#include "QVObject/common/HListSearch.h"

class HUserSearch : public HListSearch {
public:
    // "NotifyMail": the "Mail" of the user's "Smart" child when the user's
    // "NotifySmart" is on (empty without that child), else the user's own
    // "Mail". Other names: the user's property.
    const HValue* GetPropertyValue(HObject* user, const char* name) override;
    // "Items": one of the user's custom field values other than files
    // contains the text. Other names as every search.
    int MatchProperty(HObject* user, const char* name, const char* text) override;
    // An item condition judges the item's value in "Items", the empty value
    // too; other conditions as every list search.
    bool JudgeCondition(HObject* user, const HSearchCondition& condition) override
    {
        return JudgeItemsRecordCondition(user, condition);
    }

protected:
    void Search() override;
};

// The process's user search, reset and given the list as its Content; null
// (the search still reset) when the object is no collection.
HUserSearch* GetUserSearch(HObject* users);
