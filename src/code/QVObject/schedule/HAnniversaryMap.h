// HAnniversaryMap: a user's anniversaries (class "AnniversaryMap"), a banner
// calendar whose entries are keyed by month and day in year 0, so that one
// entry serves every year (29 February included: year 0 is a leap year).
#pragma once

#include "objects/calendar/HBannerMap.h"

class HAnniversaryMap : public HBannerMap {
public:
    static constexpr const char* kClassName = "AnniversaryMap";

    using HBannerMap::HBannerMap;

    const char* ClassName() const override { return kClassName; }
    // The entry of the key's month and day, whatever its year.
    HObject* Lookup(const HValue& key) override;
};
