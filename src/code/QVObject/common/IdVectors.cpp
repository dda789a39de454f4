// Ids kept in value vectors (see IdVectors.h).
#include "QVObject/common/IdVectors.h"

#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

// The cast keeps the 32 bits, so an id above 2147483647 is stored as a negative number: 4294967295
// becomes -1. Code that looks for an id by value must build it here too, as the removal of a
// reaction does.
HValue IdValue(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

bool VectorHoldsId(HVector* vector, uint32_t id)
{
    // A null vector counts as length 0, so the loop body never touches it.
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i) {
        if (vector->GetAt(i)->GetDWord() == id)
            return true;
    }
    return false;
}

bool VectorHoldsId(HObject* vector, uint32_t id)
{
    return VectorHoldsId(InterfaceOf<HVector>(vector), id);
}

HIdList GetVectorIds(HVector* vector)
{
    HIdList ids;
    if (!vector)
        return ids;
    // Id lists are linked: reading them by index would walk once per id.
    ids.reserve(static_cast<size_t>(vector->GetCount()));
    // The iterator may itself be null, which leaves the list empty.
    for (HVectorIterator* walk = vector->GetIterator(); walk && walk->HasNext();)
        ids.push_back(walk->GetNext()->GetDWord());
    return ids;
}

HIdList GetVectorIds(HObject* vector)
{
    return GetVectorIds(InterfaceOf<HVector>(vector));
}

bool SystemCollectionHolds(const char* name, uint32_t id)
{
    // A name that yields no collection gives false, the same answer as an unknown id.
    HCollection* collection = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
    return collection && collection->ContainsID(id);
}
