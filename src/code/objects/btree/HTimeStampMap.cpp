// The time-stamp maps (see HTimeStampMap.h).
#include "objects/btree/HTimeStampMap.h"

// Each override returns its own class's kClassName, so a call through a base pointer still names
// the concrete class.
const char* HTimeStampNode::ClassName() const
{
    return kClassName;
}

const char* HTimeStampMap::ClassName() const
{
    return kClassName;
}

const char* HUniqueTimeStampMap::ClassName() const
{
    return kClassName;
}

const char* HTimeStampRelation::ClassName() const
{
    return kClassName;
}
