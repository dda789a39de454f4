// The follow tree and follow numbers of a message (see MessageFollowTree.h).
#include "QVObject/MessageFollowTree.h"

#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HMap.h"
#include "objects/HObject.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

namespace {

// A walk of the collection in its own order (newest first for "Follows").
HIterator* Walk(HObject* follows)
{
    follows->SetProperty("CanIterate", HValue().SetInt(1));
    return InterfaceOf<HCollection>(follows)->GetIterator();
}

} // namespace

HObject* GetFollowTree(HObject* message)
{
    return GetChildObject(message, "Follows", IFACE_COLLECTION, "TreeSet");
}

HObject* GetFollowNumbers(HObject* message)
{
    return GetRelationObject(message, "FollowNumbers", RELATION_MAP, "Messages", "DWordRelation");
}

uint32_t SeekFollow(HObject* follows, uint32_t followID)
{
    if (!InterfaceOf<HCollection>(follows))
        return 0;
    for (HIterator* walk = Walk(follows); walk && walk->HasNext();) {
        HObject* follow = walk->GetNext();
        if (follow->GetID() <= followID)
            return follow->GetID();
    }
    return 0;
}
