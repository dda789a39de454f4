// Read rules of the private messages (see MessageReadRules.h).
#include "QVObject/message/MessageReadRules.h"

#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/strings/DecimalDWord.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

bool MayReadMessageFile(const std::vector<std::string>& path)
{
    uint32_t id = 0;
    // The folders are named "%lu", so only that spelling names the message.
    if (path.size() > 1 && ParseDecimalDWord(path[1].c_str(), id) && path[1] == std::to_string(id)) {
        if (HObject* message = FindStoreMessage(id, true))
            return MaySeeMessage(message);
    }
    return GetGeneralSystem()->IsAdmin();
}

bool MayReadMessageObject(HObject* object, uint32_t)
{
    if (dynamic_cast<HMessage*>(object))
        return MaySeeMessage(object);
    return GetGeneralSystem()->IsAdmin();
}
