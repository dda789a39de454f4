// The date maps (see HDateMap.h).
#include "objects/HDateMap.h"

#include "objects/HObjectRegistry.h"

namespace {

// Registers the map, node and relation classes in static initialisation; each ClassName override
// answers the constant of its own class.
const HObjectRegister<HDateMap> g_mapClass;
const HObjectRegister<HDateNode> g_nodeClass;
const HObjectRegister<HDateRelation> g_relationClass;

} // namespace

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
