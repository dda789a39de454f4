// The walk over the shown fields of a page and the process-wide list that
// keeps the walks until they are released.
#include "QVObject/db/views/HDBViewFieldIterator.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "TXTools/process/HException.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds a walk over a fixed list of ids and keeps every walk it makes in one process-wide list,
// which owns it. The Make functions settle the ids first, then Register stores the walk and hands
// out a plain pointer. Each step looks its id up afresh, first among the fields and then among the
// dividers. That pointer is valid until ReleaseViewFieldIterator erases the entry.
constexpr int kNotFound = 501;
constexpr int kNoMemory = 2;

std::vector<std::unique_ptr<HDBViewFieldIterator>>& Registered()
{
    static std::vector<std::unique_ptr<HDBViewFieldIterator>> iterators;
    return iterators;
}

HDBViewFieldIterator* Register(HObject* inner, std::vector<uint32_t> ids, HObject* dividers)
{
    auto* made = new (std::nothrow) HDBViewFieldIterator(inner, std::move(ids), dividers);
    if (!made)
        HTHROW(HToolsException, kNoMemory);
    Registered().emplace_back(made);
    return made;
}

} // namespace

HDBViewFieldIterator::HDBViewFieldIterator(HObject* inner, std::vector<uint32_t> ids, HObject* dividers)
    : m_inner(inner), m_ids(std::move(ids)), m_dividers(dividers)
{
}

// The cast matters: with several base classes the HCollection part may lie at another address than
// the object, and a void pointer can't be adjusted later.
void* HDBViewFieldIterator::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

int HDBViewFieldIterator::HasNext()
{
    return m_position < m_ids.size() ? 1 : 0;
}

HObject* HDBViewFieldIterator::GetNext()
{
    if (m_position >= m_ids.size())
        HTHROW(HServerException, kNotFound);
    // The position moves on before the lookup, so an id that matches nothing is used up and
    // answers null. Null therefore doesn't mean the end; only HasNext tells that.
    const uint32_t id = m_ids[m_position++];
    if (HObject* field = FindField(m_inner, id))
        return field;
    HCollection* dividers = InterfaceOf<HCollection>(m_dividers);
    return dividers ? dividers->GetByID(id) : nullptr;
}

HDBViewFieldIterator* MakeViewFieldIterator(HObject* inner, bool all)
{
    return Register(inner, GetShownFieldIDs(inner, all), nullptr);
}

HDBViewFieldIterator* MakeFormViewFieldIterator(HObject* inner, uint32_t formViewID, bool all)
{
    if (formViewID == 0)
        formViewID = inner->GetProperty("FVID")->GetDWord();
    if (formViewID == 0)
        return MakeViewFieldIterator(inner, all);
    HDBFormView* formView = RequireFormView(inner, formViewID);
    std::vector<uint32_t> ids = GetShownFormViewItems(inner, formViewID, all);
    HObject* dividers = nullptr;
    // The dividers are fetched only when some id is no field: with ids 3, 900, 4 and no field 900,
    // they are.
    for (uint32_t id : ids)
        if (!FindField(inner, id))
            dividers = formView->HTarget::GetObject("Dividers");
    return Register(inner, std::move(ids), dividers);
}

void ReleaseViewFieldIterator(HDBViewFieldIterator* iterator)
{
    auto& iterators = Registered();
    // Compares addresses without reading through the pointer, so one released earlier can be
    // passed.
    const auto at = std::find_if(iterators.begin(), iterators.end(),
                                 [iterator](const auto& kept) { return kept.get() == iterator; });
    if (at != iterators.end())
        iterators.erase(at);
}
