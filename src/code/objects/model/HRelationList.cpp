// Relation lists (see HRelationList.h).
#include "objects/model/HRelationList.h"

// Answers the relation kind with the HRelation base, other kinds through the list.
void* HRelationList::GetInterface(int kind)
{
    return kind == IFACE_RELATION ? static_cast<HRelation*>(this) : HContainerList::GetInterface(kind);
}
