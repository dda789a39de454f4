// Registration of the B-tree application classes (see BTreeApplicationClasses.h).
#include "objects/btree/BTreeApplicationClasses.h"

#include "objects/btree/HBTreeRecord.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/btree/HStringMap.h"

// Registers the classes through function-local statics, which C++ constructs on the first call
// only, so later calls pass over them.
void RegisterBTreeApplicationClasses()
{
    // Static storage keeps the registration objects alive after the return.
    static const HObjectRegister<HUniqueStringMap> uniqueStringMap;
    static const HObjectRegister<HUniqueStringRelation> uniqueStringRelation;
    static const HObjectRegister<HBTreeRecord> largeRecord;
    static const HObjectRegister<HBTreeRecordNode> largeRecordNode;
}
