// The time-stamp maps (see HTimeStampMap.h).
#include "objects/HTimeStampMap.h"

#include "objects/HObjectRegistry.h"

namespace {

// Registers the time-stamp map, node, relation and unique map classes through static objects built
// during static initialization; the methods below let each object tell its class name at run time.
const HObjectRegister<HTimeStampMap> g_mapClass;
const HObjectRegister<HTimeStampNode> g_nodeClass;
const HObjectRegister<HTimeStampRelation> g_relationClass;
const HObjectRegister<HUniqueTimeStampMap> g_uniqueMapClass;

} // namespace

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
