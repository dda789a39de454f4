// A walk over every member of a stored collection, in its own order; an
// object that is no collection has no members.
#pragma once

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

template <class Visit>
void EveryCollectionMember(HObject* collectionObject, Visit visit)
{
    HCollection* collection = InterfaceOf<HCollection>(collectionObject);
    if (!collection)
        return;
    for (HIterator* members = collection->GetIterator(); members->HasNext();)
        visit(members->GetNext());
}
