// Notification entries of messages (see MessageAlertLinks.h).
#include "QVObject/message/MessageAlertLinks.h"

#include <cstring>

#include "QVObject/common/HFolder.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListFailed = 101;
constexpr int kDistributedStore = 1;

std::string TextOf(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetString();
}

int32_t Count(HObject* list)
{
    if (auto* collection = InterfaceOf<HCollection>(list))
        return collection->GetCount();
    auto* vector = InterfaceOf<HVector>(list);
    return vector ? vector->GetCount() : 0;
}

// The last change was one of the contents: "ContentsMTime" and "MTime"
// both set and equal.
bool ContentsChanged(HObject* element)
{
    const HValue* contents = element->GetProperty("ContentsMTime");
    const HValue* modified = element->GetProperty("MTime");
    return !contents->IsEmpty() && !modified->IsEmpty() && contents->Compare(*modified) == 0;
}

bool FillFromStoredMessage(MessageAlertData& entry, HObject* element, bool read, bool sent, bool contents)
{
    HObject* message = FindStoreMessage(element->GetProperty("EID")->GetDWord(), true);
    if (!message)
        return false;
    HObject* source = message;
    if ((!read && !sent) || contents) {
        entry.Modifier = contents ? TextOf(message, "ContentsModifier") : TextOf(element, "Creator");
    } else {
        if (HObject* last = message->GetObject("LastFollow"))
            source = last;
        entry.Modifier = TextOf(source, "Creator");
    }
    entry.Data = TextOf(source, "Data");
    entry.MTime = message->GetProperty("MTime")->GetTimeStamp();
    if (contents)
        entry.FileCount = Count(message->GetObject("Files")) + Count(message->GetObject("FileIDs"));
    return true;
}

void FillFromElement(MessageAlertData& entry, HObject* element, bool read, bool sent)
{
    entry.Modifier = TextOf(element, read || sent ? "Modifier" : "Creator");
    entry.MTime = element->GetProperty("MTime")->GetTimeStamp();
    entry.Data = TextOf(element, "AlertData");
    entry.FileCount = element->GetProperty("FileCount")->GetInt();
}

} // namespace

bool BuildMessageAlertLink(std::string& url, std::string& suffix, const char* dbid, uint32_t messageID,
                           uint32_t elementID, bool read, bool sent, bool contentsChanged)
{
    if (messageID == 0 || elementID == 0)
        return false;
    url.clear();
    if (dbid && *dbid)
        url = std::string("&mDBID=") + dbid;
    url += "&mDID=" + std::to_string(messageID) + "&mEID=" + std::to_string(elementID);
    suffix = (read || sent) && !contentsChanged ? "&dummy=1#Follow" : "";
    return true;
}

bool BuildMessageAlertData(MessageAlertData& entry, HObject* element)
{
    if (!element || std::strcmp(element->GetProperty("ElementType")->GetString(), "Message") != 0)
        return false;
    const uint32_t messageID = element->GetProperty("EID")->GetDWord();
    const bool read = element->GetProperty("Read")->GetInt() != 0;
    const bool sent = element->GetProperty("Sent")->GetInt() != 0;
    const bool contents = ContentsChanged(element);
    entry.OID = std::to_string(messageID);
    entry.AppName = "Message";
    entry.CTime = element->GetProperty("CTime")->GetTimeStamp();
    entry.DBType.SetString(TextOf(element, "DatabaseType").c_str());
    entry.DBKey.SetString(TextOf(element, "DBID").c_str());
    entry.CreateorID = element->GetProperty("UID")->GetDWord();
    entry.Creator = TextOf(element, "Creator");
    entry.ModifierID = element->GetProperty("MID")->GetDWord();
    entry.Subject = TextOf(element, "Subject");
    entry.read = read || sent;
    if (GetElementStoreKind(element) == kDistributedStore)
        FillFromElement(entry, element, read, sent);
    else if (!FillFromStoredMessage(entry, element, read, sent, contents))
        return false;
    return BuildMessageAlertLink(entry.URL, entry.suffix, entry.DBKey.GetString(), messageID,
                                 element->GetID(), read, sent, contents);
}

bool UpdateMessageAlertEntry(HObject* element)
{
    MessageAlertData data;
    auto find = GetMessageFollowHooks().findAlertEntry;
    if (!BuildMessageAlertData(data, element) || !find)
        return false;
    HObject* alert = find(data.AppName.c_str(), element->GetProperty("EID")->GetDWord(),
                         element->GetProperty("DBID")->GetInt());
    if (!alert)
        return false;
    if (HFolder* folder = GetElementFolder(element))
        alert->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(folder->GetID())));
    alert->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(element->GetID())));
    alert->SetProperty("URL", data.URL.c_str());
    alert->SetProperty("Suffix", data.suffix.c_str());
    alert->SetProperty("Read", HValue().SetInt(data.read ? 1 : 0));
    return true;
}

int UpdateElementFromNotice(HObject* element, const char* text, int32_t time, const char* modifier,
                            uint32_t modifierID, const char* receivers, bool reindex, int32_t receiversCount,
                            int32_t fileCount)
{
    if (!element)
        return 0;
    if (receivers && *receivers)
        element->SetProperty("Receivers", receivers);
    if (receiversCount != 0)
        element->SetProperty("ReceiversCount", HValue().SetInt(receiversCount));
    const HValue* stored = element->GetProperty("MTime");
    if (time == 0 || (stored->GetTag() == HValue::kTimeStamp && stored->GetTimeStamp() == time))
        return 0;
    const int32_t oldTime = stored->GetTimeStamp();
    if (text && *text)
        element->SetProperty("AlertData", text);
    element->SetProperty("MTime", HValue().SetTimeStamp(time));
    if (modifier && *modifier)
        element->SetProperty("Modifier", modifier);
    if (modifierID != 0)
        element->SetProperty("MID", HValue().SetInt(static_cast<int32_t>(modifierID)));
    if (HFolder* folder = GetElementFolder(element)) {
        HTimeStampMap* whatsNew = GetFolderWhatsNewRelation(folder);
        if (!whatsNew || !whatsNew->ChangeKey(HValue().SetTimeStamp(oldTime), element->GetID(),
                                              HValue().SetTimeStamp(time)))
            HTHROW(HServerException, kListFailed);
    }
    if (reindex)
        if (auto move = GetMessageFollowHooks().reindexElement)
            move(element, oldTime, time);
    element->SetProperty("FileCount", HValue().SetInt(fileCount));
    return 1;
}
