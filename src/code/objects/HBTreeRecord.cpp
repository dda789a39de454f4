// The large record (see HBTreeRecord.h).
#include "objects/HBTreeRecord.h"

#include "objects/HObjectRegistry.h"

namespace {

// Registers the record and its node through namespace-scope objects, built in static
// initialisation without a call from elsewhere.
const HObjectRegister<HBTreeRecord> g_recordClass;
const HObjectRegister<HBTreeRecordNode> g_nodeClass;

} // namespace

const char* HBTreeRecordNode::ClassName() const
{
    return kClassName;
}

const char* HBTreeRecord::ClassName() const
{
    return kClassName;
}
