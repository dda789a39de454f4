// The value-getter factory (see DBValueGetterFactory.h).
#include "QVObject/db/values/DBValueGetterFactory.h"

#include <algorithm>

#include "TXTools/process/HException.h"

void ThrowGetterNotMade()
{
    HTHROW(HToolsException, 2);
}

HDBRecordInfoGetter* HDBValueGetterFactory::CreateRecordInfoGetter(int32_t code)
{
    return Make<HDBRecordInfoGetter>(code);
}

HDBFieldValueGetter* HDBValueGetterFactory::CreateFieldGetter(HDBField* field)
{
    return Make<HDBFieldValueGetter>(field);
}

HDBURLValueGetter* HDBValueGetterFactory::CreateURLGetter(HDBField* field)
{
    return Make<HDBURLValueGetter>(field);
}

HDBNumberingValueGetter* HDBValueGetterFactory::CreateNumberingGetter(HDBField* field)
{
    return Make<HDBNumberingValueGetter>(field);
}

HDBFieldValueGetter* HDBValueGetterFactory::CreateCalculateGetter(HDBField* field)
{
    return Make<HDBCalculateValueGetter>(field);
}

HDBApplicationValueGetter* HDBValueGetterFactory::CreateApplicationGetter(HDBField* field)
{
    return Make<HDBApplicationValueGetter>(field);
}

int HDBValueGetterFactory::Release(HDBValueGetter* getter)
{
    auto made = std::find_if(m_made.begin(), m_made.end(), [&](const auto& kept) { return kept.get() == getter; });
    if (made == m_made.end())
        return 0;
    m_made.erase(made);
    return 1;
}

HDBValueGetterFactory& GetDBValueGetterFactory()
{
    // Never destroyed: record sets that live in other statics give their
    // getters back while the process exits, after a local object here
    // would already be gone.
    static HDBValueGetterFactory* const factory = new HDBValueGetterFactory();
    return *factory;
}
