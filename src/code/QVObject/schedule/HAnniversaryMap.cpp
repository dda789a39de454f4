// Anniversaries keyed by month and day (see HAnniversaryMap.h).
#include "QVObject/schedule/HAnniversaryMap.h"

#include "TXTools/values/HValue.h"

HObject* HAnniversaryMap::Lookup(const HValue& key)
{
    if (key.GetTag() != HValue::kDate)
        return HBannerMap::Lookup(key);
    HDate date = *key.GetDate();
    date.year = 0;
    return HBannerMap::Lookup(HValue().SetDate(date));
}
