// Registrations for the tests only: the multi maps are stored in production
// only through application classes derived from them, so the tests register
// them under their own names to write and read them back.
#include "objects/HDWordRelation.h"
#include "objects/HObjectRegistry.h"

namespace {

const HObjectRegister<HMultiDWordMap> g_multiMapClass;
const HObjectRegister<HMultiDWordRelation> g_multiRelationClass;

} // namespace
