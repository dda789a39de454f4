// The date maps (see HDateMap.h).
#include "objects/btree/HDateMap.h"

const char* HDateNode::ClassName() const
{
    return kClassName;
}

const char* HDateMap::ClassName() const
{
    return kClassName;
}

const char* HDateRelation::ClassName() const
{
    return kClassName;
}
