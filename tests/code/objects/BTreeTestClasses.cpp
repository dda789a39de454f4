// Registrations for the tests: the B-tree application classes, which the
// program registers at start-up, and the multi maps, which production stores
// only through application classes derived from them, registered under
// their own names so that the tests can write and read them back.
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/model/HObjectRegistry.h"

namespace {

const HObjectRegister<HMultiDWordMap> g_multiMapClass;
const HObjectRegister<HMultiDWordRelation> g_multiRelationClass;
const bool g_applicationClasses = (RegisterBTreeApplicationClasses(), true);

} // namespace
