// Settings value lists (see DBValueLists.h).
#include "QVObject/db/values/DBValueLists.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HVector.h"

namespace {

// Moves the value from its position to the one target gives; target
// answers -1 to leave the list alone.
template <class Target>
void MoveItem(HObject* list, const HValue& value, Target target)
{
    HVector* vector = InterfaceOf<HVector>(list);
    // A list that is no vector is treated like an absent value: position -1, nothing moved.
    const int32_t position = vector ? vector->IndexOf(value) : -1;
    if (position < 0)
        return;
    const int32_t count = vector->GetCount();
    const int32_t destination = target(position, count);
    if (destination < 0)
        return;
    // Copied before the removal, because the element leaves the vector and is needed again
    // afterwards.
    const HValue moved(*vector->GetAt(position));
    vector->RemoveAt(position);
    // The destination is an index in the shortened list. Moving b down in [a, b, c, d] gives
    // destination 2; without b the list is [a, c, d], and inserting at 2 gives [a, c, b, d]. From
    // count - 1 on there is no element left to insert before, so the value is appended.
    if (destination >= count - 1)
        vector->Add(moved);
    else
        vector->InsertAt(destination, moved);
}

} // namespace

void MoveListItemToTop(HObject* list, const HValue& value)
{
    MoveItem(list, value, [](int32_t position, int32_t) { return position == 0 ? -1 : 0; });
}

void MoveListItemUp(HObject* list, const HValue& value)
{
    MoveItem(list, value, [](int32_t position, int32_t) { return position == 0 ? -1 : position - 1; });
}

void MoveListItemDown(HObject* list, const HValue& value)
{
    MoveItem(list, value, [](int32_t position, int32_t count) { return position == count - 1 ? -1 : position + 1; });
}

void MoveListItemToBottom(HObject* list, const HValue& value)
{
    MoveItem(list, value, [](int32_t position, int32_t count) { return position == count - 1 ? -1 : count - 1; });
}

HObject* GetObjectItemAt(HObject* list, int32_t index)
{
    HVector* vector = InterfaceOf<HVector>(list);
    if (!vector || index < 0 || index >= vector->GetCount())
        return nullptr;
    // The index must be checked before this, as the result is used without a null test.
    const HValue* value = vector->GetAt(index);
    return value->GetTag() == HValue::kObject ? value->GetObject() : nullptr;
}
