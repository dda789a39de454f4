// The message services bound as the program binds them, for as long as a
// test fixture lives; the hooks are unbound again afterwards so the next
// test starts from nothing. Also the walk over the login user's personal
// folder elements that such tests compare.
#pragma once

#include <vector>

#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageServiceBindings.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

struct BoundMessageServices {
    BoundMessageServices()
    {
        RegisterMyFolderClasses();
        BindMessageServices();
    }
    ~BoundMessageServices()
    {
        GetMessageHooks() = MessageHooks();
        GetMessageFollowHooks() = MessageFollowHooks();
        GetBulletinThreadHooks() = BulletinThreadHooks();
    }
};

// Every element of the login user's element map.
inline std::vector<HTarget*> LoginUserElements()
{
    HTimeStampMap* map = GetMyFolderElementMap();
    map->SetProperty("CanIterate", GetTrueValue());
    std::vector<HTarget*> elements;
    for (HIterator* walk = map->Iterate(); walk && walk->HasNext();)
        elements.push_back(InterfaceOf<HTarget>(walk->GetNext()));
    map->SetProperty("CanIterate", GetFalseValue());
    return elements;
}
