// Registration of the message application's stored classes, and the names of
// its stores (see MessageClasses.h and MessageStoreNames.h).
#include "QVObject/MessageClasses.h"

#include "QVObject/HMessage.h"
#include "QVObject/HMessageCategoryMap.h"
#include "QVObject/MessageStoreNames.h"
#include "objects/HDistDatabaseManager.h"
#include "objects/HObjectRegistry.h"

void RegisterMessageClasses()
{
    static const HObjectRegister<HMessage> message;
    static const HObjectRegister<HMessageCategoryMap> categories;
}

void ConfigureMessageStoreManager(HDistDatabaseManager& manager)
{
    manager.SetCatalogueNames(kMessageCatalogueName, kMessageStoreName, nullptr);
    manager.SetDataNames(kMessageStoreName, kMessageStoreName, kMessageStoreName);
}
