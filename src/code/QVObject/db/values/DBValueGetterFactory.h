// HDBValueGetterFactory: makes and owns value getters. Conditions and
// arrays hold the getters they are given without owning them, so the
// process-wide factory keeps every getter it made for the life of the
// process; callers that make getters per request give them back with
// Release. A preview variant overrides the field, URL and calculation
// makers.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "QVObject/db/values/DBValueGetter.h"

class HDBValueGetterFactory {
public:
    virtual ~HDBValueGetterFactory() = default;

    // Each answers a new getter the factory keeps; HToolsException 2 when
    // it cannot be made.
    virtual HDBRecordInfoGetter* CreateRecordInfoGetter(int32_t code);
    virtual HDBFieldValueGetter* CreateFieldGetter(HDBField* field);
    virtual HDBURLValueGetter* CreateURLGetter(HDBField* field);
    virtual HDBNumberingValueGetter* CreateNumberingGetter(HDBField* field);
    virtual HDBFieldValueGetter* CreateCalculateGetter(HDBField* field);
    virtual HDBApplicationValueGetter* CreateApplicationGetter(HDBField* field);
    // 1 when this factory made the getter, which is then freed; else 0 and
    // nothing is freed.
    virtual int Release(HDBValueGetter* getter);

protected:
    // Keeps a getter made by a subclass.
    template <class Getter, class... Arguments>
    Getter* Make(Arguments&&... arguments);

private:
    std::vector<std::unique_ptr<HDBValueGetter>> m_made;
};

HDBValueGetterFactory& GetDBValueGetterFactory();

// HToolsException 2.
[[noreturn]] void ThrowGetterNotMade();

template <class Getter, class... Arguments>
Getter* HDBValueGetterFactory::Make(Arguments&&... arguments)
{
    try {
        m_made.reserve(m_made.size() + 1);
        m_made.push_back(std::make_unique<Getter>(std::forward<Arguments>(arguments)...));
    } catch (const std::bad_alloc&) {
        ThrowGetterNotMade();
    }
    return static_cast<Getter*>(m_made.back().get());
}
