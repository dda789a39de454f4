// Registration of the B-tree application classes (see BTreeApplicationClasses.h).
#include "objects/BTreeApplicationClasses.h"

#include "objects/HBTreeRecord.h"
#include "objects/HObjectRegistry.h"
#include "objects/HStringMap.h"

// Builds one registrar per class as a function-local static, so the first call registers the
// classes, a repeated call adds nothing, and the registrars last until exit.
void RegisterBTreeApplicationClasses()
{
    static const HObjectRegister<HUniqueStringMap> uniqueStringMap;
    static const HObjectRegister<HUniqueStringRelation> uniqueStringRelation;
    static const HObjectRegister<HBTreeRecord> largeRecord;
    static const HObjectRegister<HBTreeRecordNode> largeRecordNode;
}
