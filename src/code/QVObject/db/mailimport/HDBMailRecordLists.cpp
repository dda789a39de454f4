// The header mapping and the admitted senders (see HDBMailRecordLists.h).
#include "QVObject/db/mailimport/HDBMailRecordLists.h"

#include <cstring>
#include <vector>

#include "QVObject/mailformat/MailAddressSplit.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kInconsistentState = 502;
constexpr int kUserWithoutMail = 13688;
constexpr int kEmptyAddress = 13689;

std::vector<HObject*> Items(HContainerList* list)
{
    std::vector<HObject*> items;
    for (HIterator* walk = list->GetIterator(); walk && walk->HasNext();)
        if (HObject* item = walk->GetNext())
            items.push_back(item);
    return items;
}

HObject* SystemUser(uint32_t userID)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    if (!users || userID == 0 || !users->ContainsID(userID))
        return nullptr;
    return users->GetByID(userID);
}

template <class Item>
Item* Append(HContainerList* list)
{
    auto* item = dynamic_cast<Item*>(CreateObjectByClassName(Item::kClassName, list));
    if (!item || !list->AddTail(item))
        HTHROW(HServerException, kInconsistentState);
    return item;
}

} // namespace

HDBMailRecordFieldConf* HDBMailRecordFieldConfList::AddFieldHeader(uint32_t fieldID, const char* header)
{
    auto* item = Append<HDBMailRecordFieldConf>(this);
    item->SetProperty("FID", fieldID);
    item->SetProperty("Header", header ? header : "");
    return item;
}

const char* HDBMailRecordFieldConfList::GetHeader(uint32_t fieldID)
{
    for (HObject* item : Items(this))
        if (item->GetProperty("FID")->GetDWord() == fieldID)
            return item->GetProperty("Header")->GetText();
    return nullptr;
}

HBasicString<> SenderAddressOf(const char* sender)
{
    HBasicString<> name;
    HBasicString<> address;
    SplitMailAddress(sender ? sender : "", name, address);
    address.Trim();
    return address;
}

bool IsSameMailAddress(const char* sender, const char* address)
{
    const HBasicString<> left = SenderAddressOf(sender);
    const HBasicString<> right = SenderAddressOf(address);
    return !left.IsEmpty() && left.GetLength() == right.GetLength() && left.CompareNoCase(right.GetText()) == 0;
}

HBasicString<> UserMailAddress(uint32_t userID)
{
    HObject* user = SystemUser(userID);
    const char* mail = user ? user->GetProperty("Mail")->GetText() : nullptr;
    HBasicString<> text(mail ? mail : "");
    text.Trim();
    return text;
}

bool HasSystemUser(uint32_t userID)
{
    return SystemUser(userID) != nullptr;
}

bool HDBMailRecordAdmitted::Match(const char* sender, bool userEntriesValid)
{
    const uint32_t userID = GetUserID();
    if (userID != 0)
        return userEntriesValid && IsSameMailAddress(sender, UserMailAddress(userID).GetText());
    return IsSameMailAddress(sender, GetProperty("Address")->GetText());
}

bool HDBMailRecordAdmittedList::IsAdmitted(const char* sender, bool userEntriesValid)
{
    for (HObject* item : Items(this))
        if (auto* admitted = dynamic_cast<HDBMailRecordAdmitted*>(item); admitted && admitted->Match(sender, userEntriesValid))
            return true;
    return false;
}

HDBMailRecordAdmitted* HDBMailRecordAdmittedList::AddUser(uint32_t userID)
{
    if (!HasSystemUser(userID))
        HTHROW(HServerException, kMissingObject);
    if (UserMailAddress(userID).IsEmpty())
        HTHROW(HQVException, kUserWithoutMail);
    for (HObject* item : Items(this))
        if (auto* admitted = dynamic_cast<HDBMailRecordAdmitted*>(item); admitted && admitted->GetUserID() == userID)
            return admitted;
    auto* item = Append<HDBMailRecordAdmitted>(this);
    item->SetProperty("UID", userID);
    return item;
}

HDBMailRecordAdmitted* HDBMailRecordAdmittedList::AddAddress(const char* address)
{
    HBasicString<> text(address ? address : "");
    text.Trim();
    if (text.IsEmpty())
        HTHROW(HQVException, kEmptyAddress);
    for (HObject* item : Items(this)) {
        auto* admitted = dynamic_cast<HDBMailRecordAdmitted*>(item);
        if (!admitted || admitted->GetUserID() != 0)
            continue;
        const char* stored = admitted->GetProperty("Address")->GetText();
        if (StrICmp(stored ? stored : "", text.GetText()) == 0)
            return admitted;
    }
    auto* item = Append<HDBMailRecordAdmitted>(this);
    item->SetProperty("Address", text);
    return item;
}

void HDBMailRecordAdmittedList::RemoveUserEntries()
{
    std::vector<uint32_t> ids;
    for (HObject* item : Items(this))
        if (item->GetProperty("UID")->GetDWord() != 0)
            ids.push_back(item->GetID());
    for (uint32_t id : ids)
        RemoveByID(id);
}
