// Registration of the message application's stored classes, and the names of
// its stores (see MessageClasses.h and MessageStoreNames.h).
#include "QVObject/message/MessageClasses.h"

#include "QVObject/message/HMessage.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageStoreNames.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/HObjectRegistry.h"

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
