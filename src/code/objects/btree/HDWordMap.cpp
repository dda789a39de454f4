// The 32-bit key maps and relations (see HDWordMap.h, HDWordRelation.h).
#include "objects/btree/HDWordMap.h"

#include "objects/btree/HDWordRelation.h"

namespace {

// Multi maps name an entry by key and id.
constexpr int kRemoveKeyLine = 218;

} // namespace

const char* HDWordNode::ClassName() const
{
    return kClassName;
}

const char* HDWordMap::ClassName() const
{
    return kClassName;
}

const char* HMultiDWordMap::ClassName() const
{
    return kClassName;
}

int HMultiDWordMap::RemoveKey(const HValue&)
{
    ThrowTreeFailure(1, kRemoveKeyLine);
}

int HMultiDWordMap::OnAdd(HObject* object, const HValue&)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    return member && member->GetID() != 0;
}

const char* HDWordRelation::ClassName() const
{
    return kClassName;
}

const char* HMultiDWordRelation::ClassName() const
{
    return kClassName;
}
