// The follow tree of a message (see MessageFollowTree.h).
#include "QVObject/message/MessageFollowTree.h"

#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A walk of the collection in its own order (newest first for "Follows").
HIterator* Walk(HObject* follows)
{
    follows->SetProperty("CanIterate", HValue().SetInt(1));
    return InterfaceOf<HCollection>(follows)->GetIterator();
}

} // namespace

HObject* GetFollowTree(HObject* owner)
{
    return GetChildObject(owner, "Follows", IFACE_COLLECTION, "TreeSet");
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
