// The mail size counters, limits and the size index (see MailSizes.h).
#include "QVObject/mail/MailSizes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "QVObject/common/HFolder.h"
#include "QVObject/mail/HMailDWordRelation.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

struct Counter {
    const char* low;
    const char* high;
    const char* older;
};

constexpr Counter kReceived{"_ReceptSizeLowPart", "_ReceptSizeHighPart", "ReceptSize"};
constexpr Counter kSent{"_SentSizeLowPart", "_SentSizeHighPart", "SentSize"};
constexpr Counter kNote{"_NoteSizeLowPart", "_NoteSizeHighPart", "NoteSize"};
constexpr uint32_t kOlderMaximum = 0x7FFFFFFF;
constexpr uint64_t kTooLarge = UINT64_MAX;
constexpr int32_t kServerCapMaximumMB = 2097150;
constexpr int kServerError = 101;
constexpr int kAboveServerCap = 14711;

void Store(HObject* mail, const Counter& counter, uint64_t value)
{
    const auto low = static_cast<uint32_t>(value);
    const auto high = static_cast<uint32_t>(value >> 32);
    HValue part;
    mail->SetProperty(counter.low, part.SetInt(static_cast<int32_t>(low)));
    mail->SetProperty(counter.high, part.SetInt(static_cast<int32_t>(high)));
    mail->SetProperty(counter.older, part.SetInt(static_cast<int32_t>(high != 0 || low >= kOlderMaximum ? kOlderMaximum : low)));
}

// The parts hold unsigned values in the stored integer's 32 bits.
uint64_t Read(const Counter& counter)
{
    HObject* mail = GetPersonalMailObject();
    const HValue* low = mail->GetProperty(counter.low);
    const HValue* high = mail->GetProperty(counter.high);
    if (!low->IsEmpty() && !high->IsEmpty())
        return (static_cast<uint64_t>(high->GetDWord()) << 32) | low->GetDWord();
    const uint64_t older = mail->GetProperty(counter.older)->GetDWord();
    Store(mail, counter, older);
    return older;
}

bool LooksOverflowed(HObject* mail, const Counter& counter)
{
    return mail->GetProperty(counter.high)->GetDWord() != 0 || mail->GetProperty(counter.low)->GetDWord() >= kOlderMaximum;
}

uint64_t SaturatedSum(uint64_t a, uint64_t b)
{
    return a > kTooLarge - b ? kTooLarge : a + b;
}

HValue IntegerValue(int32_t value)
{
    HValue result;
    return result.SetInt(value);
}

// A stored setting as a number; unset is the default given.
int64_t SettingOr(HObject* settings, const char* name, int64_t unset)
{
    if (!settings)
        return unset;
    const HValue* value = settings->GetProperty(name);
    return value->IsEmpty() ? unset : value->GetInt();
}

int64_t EffectiveLimit(const char* name, int64_t unset)
{
    // The default too is held to the cap: the lower of the two answers.
    const int64_t setting = SettingOr(FindMailConfigObject(), name, unset);
    const int64_t cap = GetServerMailSizeLimit();
    return cap > 0 && (setting == 0 || cap < setting) ? cap : setting;
}

std::string LimitText(int64_t kilobytes)
{
    if (kilobytes == 0)
        return "無制限";
    char text[32];
    if (kilobytes >= 1024)
        std::snprintf(text, sizeof text, "%ldMB", static_cast<long>(kilobytes / 1024));
    else
        std::snprintf(text, sizeof text, "%ldKB", static_cast<long>(kilobytes));
    return text;
}

void SetNamedText(HProperties& params, const char* name, const std::string& text)
{
    HProperty* property = params.Find(name);
    if (!property)
        property = params.Add(name);
    property->GetValue().SetString(text.c_str());
}

HObject* FindStoredUser(uint32_t userID)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userID ? users->GetByID(userID) : nullptr;
}

// A whole decimal number, else -1.
int32_t LimitField(const HCsvRow& row, size_t index)
{
    if (row.size() <= index || row[index].empty())
        return -1;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(row[index].c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int32_t>(value);
}

void Require(bool done)
{
    if (!done)
        HTHROW(HServerException, kServerError);
}

HValue SizeKey(uint32_t size)
{
    return IntegerValue(static_cast<int32_t>(size));
}

HMap* SizeIndexOf(HObject* folder)
{
    return InterfaceOf<HMap>(FindMailFolderSizeIndex(folder));
}

}  // namespace

uint64_t GetReceptSize() { return Read(kReceived); }
uint64_t GetSentSize() { return Read(kSent); }
uint64_t GetNoteSize() { return Read(kNote); }
void WalkMailsAscending(HTimeStampMap* map, bool letGo, const std::function<void(HPersist*)>& visit)
{
    HBTreeFlagsScope<HTimeStampItem> flags(map);
    map->SetReverse(0);
    map->SetEmptyKeyStarts(1);
    if (!map->Seek(HValue(), 0))
        return;
    while (map->HasNext()) {
        HTimeStampItem* item = map->GetRoot()->Next(nullptr);
        // Asked of the store, not the item: another path may hold the
        // object already.
        int loadedNow = 0;
        if (!item->GetLoadedObject())
            map->GetStore()->LoadObject(item->GetID(), &loadedNow, nullptr);
        HPersist* object = item->GetObject(map->GetStore());
        visit(object);
        if (letGo && loadedNow && object) {
            item->ForgetObject();
            object->Unload();
        }
    }
}

void SetReceptSize(uint64_t value) { Store(GetPersonalMailObject(), kReceived, value); }
void SetSentSize(uint64_t value) { Store(GetPersonalMailObject(), kSent, value); }
void SetNoteSize(uint64_t value) { Store(GetPersonalMailObject(), kNote, value); }

uint64_t GetTotalMailSize()
{
    return SaturatedSum(SaturatedSum(GetReceptSize(), GetSentSize()), GetNoteSize());
}

void AdjustMailSize(bool isReceived, bool isSent, bool isNote, bool subtract, uint64_t size)
{
    const Counter* counter = isReceived ? &kReceived : isSent ? &kSent : isNote ? &kNote : nullptr;
    if (!counter)
        return;
    const uint64_t current = Read(*counter);
    const uint64_t next = subtract ? (size > current ? 0 : current - size) : SaturatedSum(current, size);
    Store(GetPersonalMailObject(), *counter, next);
}

bool NormalizeMailSizes()
{
    RequireMailLogin();
    HObject* mail = GetPersonalMailObject();
    HObject* elements = mail->GetObject("Elements");
    auto* map = dynamic_cast<HMyFolderMap*>(elements);
    if (elements && !map)
        return false;
    // A user without mail yet has nothing to count: his counters are 0.
    uint64_t received = 0, sent = 0, note = 0;
    auto count = [&](HPersist* element) {
        if (!element)
            return;
        const uint64_t size = element->GetProperty("Size")->GetDWord();
        const char* type = element->GetProperty("ElementType")->GetText();
        if (type && CompareNoCase(type, "Mail", -1, -1) == 0)
            received += size;
        else if (type && CompareNoCase(type, "SentMail", -1, -1) == 0)
            sent += size;
        else if (type && CompareNoCase(type, "Note", -1, -1) == 0)
            note += size;
    };
    // A large mailbox is walked holding only the elements others use.
    if (map)
        WalkMailsAscending(map, true, count);
    Store(mail, kReceived, received);
    Store(mail, kSent, sent);
    Store(mail, kNote, note);
    mail->SetProperty("_NormalizeTotalSize", IntegerValue(1));
    return true;
}

bool NeedsMailSizeNormalize()
{
    HObject* mail = GetPersonalMailObject();
    if (!mail->GetProperty("_NormalizeTotalSize")->IsEmpty())
        return false;
    GetTotalMailSize();  // older counters move to the 64-bit form first
    return LooksOverflowed(mail, kReceived) || LooksOverflowed(mail, kSent) || LooksOverflowed(mail, kNote);
}

std::string FormatTotalMailSize(uint64_t bytes)
{
    constexpr uint64_t kKiB = 1024, kMiB = 1048576, kGiB = 1073741824;
    char text[48];
    if (bytes < kKiB)
        std::snprintf(text, sizeof text, "%ldbyte", static_cast<long>(bytes));
    else if (bytes < kMiB)
        std::snprintf(text, sizeof text, "%ldKB", static_cast<long>((bytes + kKiB - 1) / kKiB));
    else if (bytes < kGiB)
        std::snprintf(text, sizeof text, "%ldMB", static_cast<long>((bytes + kMiB - 1) / kMiB));
    else
        std::snprintf(text, sizeof text, "%.2fGB", static_cast<double>(bytes) / static_cast<double>(kGiB));
    return text;
}

int64_t GetServerMailSizeLimit()
{
    const int32_t cap = GetGeneralServer()->GetMailSendAndReceiveMaxMB();
    return cap >= 1 && cap <= kServerCapMaximumMB ? int64_t{cap} * 1024 : 0;
}

void GetMailSizeLimits(int64_t* sendLimit, int64_t* receiveLimit)
{
    if (sendLimit)
        *sendLimit = EffectiveLimit("SendLimit", 512);
    if (receiveLimit)
        *receiveLimit = EffectiveLimit("ReceiveLimit", 1024);
}

void SetMailLimitTexts(HProperties& params)
{
    int64_t send = 0, receive = 0;
    GetMailSizeLimits(&send, &receive);
    SetNamedText(params, "SendLimit", LimitText(send));
    SetNamedText(params, "ReceiveLimit", LimitText(receive));
}

void SetMailLimit(const char* kind, int32_t value)
{
    RequireMailAdmin();
    RequireMailFormPost();
    if (value < 0)
        value = 0;
    const char* name = nullptr;
    if (kind && CompareNoCase(kind, "recv", -1, -1) == 0)
        name = "ReceiveLimit";
    else if (kind && CompareNoCase(kind, "send", -1, -1) == 0)
        name = "SendLimit";
    else if (kind && CompareNoCase(kind, "all", -1, -1) == 0)
        name = "UserLimit";
    if (!name)
        return;
    const int64_t cap = GetServerMailSizeLimit();
    if (name != std::string("UserLimit") && cap > 0 && cap < value)
        HTHROW(HQVException, kAboveServerCap);
    GetMailConfigObject()->SetProperty(name, IntegerValue(value));
}

int32_t GetUserMailLimit(uint32_t userID)
{
    HObject* user = FindStoredUser(RequireMailSelfOrAdmin(userID));
    const HValue* own = user ? user->GetProperty("MailLimit") : nullptr;
    if (own && !own->IsEmpty())
        return own->GetInt();
    return static_cast<int32_t>(SettingOr(FindMailConfigObject(), "UserLimit", 0));
}

void SetUserMailLimit(uint32_t userID, int32_t limitMB)
{
    RequireMailAdmin();
    RequireMailFormPost();
    HObject* user = FindStoredUser(userID);
    if (!user)
        return;
    if (limitMB < 0)
        user->RemoveProperty("MailLimit");
    else
        user->SetProperty("MailLimit", IntegerValue(limitMB));
}

bool IsWithinMailLimit(uint32_t limitMB, uint64_t received, uint64_t sent, uint64_t note, uint64_t addingBytes)
{
    if (limitMB == 0)
        return true;
    const uint64_t limit = uint64_t{limitMB} << 20;
    if (received > limit || sent > limit || note > limit)
        return false;
    return SaturatedSum(SaturatedSum(SaturatedSum(received, sent), note), addingBytes) <= limit;
}

bool IsUserWithinMailLimit(uint32_t limitMB, uint64_t addingBytes)
{
    RequireMailLogin();
    return IsWithinMailLimit(limitMB, GetReceptSize(), GetSentSize(), GetNoteSize(), addingBytes);
}

int ImportMailLimitRow(const HCsvRow& row)
{
    RequireMailAdmin();
    RequireMailFormPost();
    const int32_t userID = LimitField(row, 0);
    const int32_t limit = LimitField(row, 2);
    if (userID > 0 && limit != -1)
        SetUserMailLimit(static_cast<uint32_t>(userID), limit);
    return 0;
}

bool HasMailSizeIndex(HObject* folder)
{
    return FindMailFolderSizeIndex(folder) != nullptr;
}

HObject* BuildMailSizeIndex(const HValue& folderValue)
{
    HFolder* folder = GetMailFolder(ResolveMailFolder(folderValue, true));
    HObject* list = folder->GetRelation("Elements", RELATION_MAP, nullptr);
    auto* elements = dynamic_cast<HMyFolderRelation*>(list ? list : GetMailFolderElements(folder));
    if (!elements)
        HTHROW(HServerException, kServerError);
    if (HObject* built = FindMailFolderSizeIndex(folder))
        return built;
    HObject* index = GetRelationObject(folder, "SizeIndex", RELATION_MAP, "SFolder", HMailDWordRelation::kClassName);
    HMap* map = InterfaceOf<HMap>(index);
    Require(map != nullptr);
    WalkMailsAscending(elements, false, [&](HPersist* element) {
        Require(element && map->Add(SizeKey(element->GetProperty("Size")->GetDWord()), element));
    });
    return index;
}

HObject* GetMailSizeIndex(HFolder* folder)
{
    if (HObject* index = FindMailFolderSizeIndex(folder))
        return index;
    HValue id;
    return BuildMailSizeIndex(id.SetInt(static_cast<int32_t>(folder->GetID())));
}

void AddToMailSizeIndex(HObject* folder, HTarget* element, uint32_t size)
{
    if (HMap* index = SizeIndexOf(folder))
        Require(index->Add(SizeKey(size), element));
}

void RemoveFromMailSizeIndex(HObject* folder, HTarget* element)
{
    if (SizeIndexOf(folder))
        Require(element->RemoveRelation("SFolder"));
}

void RekeyMailSizeIndex(HObject* folder, HTarget* element, uint32_t oldSize, uint32_t newSize)
{
    if (HMap* index = SizeIndexOf(folder))
        Require(index->ChangeKey(SizeKey(oldSize), element->GetID(), SizeKey(newSize)));
}
