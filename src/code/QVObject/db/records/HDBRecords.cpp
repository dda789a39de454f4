// The records map and the record functions (see HDBRecords.h).
#include "QVObject/db/records/HDBRecords.h"

#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kInconsistentState = 101;
constexpr int kMissingObject = 501;
constexpr int kBadRecordNumber = 13727;
constexpr int kRecordLimit = 13994;
constexpr uint32_t kHighestNumber = 999999999;

HDBRecords* RecordsOf(HObject* inner)
{
    return inner ? dynamic_cast<HDBRecords*>(inner->GetObject("Records")) : nullptr;
}

// The number the new record takes, and the "LastNumber" after it.
void ChooseNumber(HObject* inner, int32_t given, uint32_t& number, int32_t& lastNumber)
{
    lastNumber = inner->GetProperty("LastNumber")->GetInt();
    if (lastNumber < 0)
        HTHROW(HServerException, kInconsistentState);
    if (given != 0) {
        number = static_cast<uint32_t>(given);
        if (number > kHighestNumber)
            HTHROW(HQVException, kBadRecordNumber);
        if (given > lastNumber)
            lastNumber = given;
        return;
    }
    if (static_cast<uint32_t>(lastNumber) >= kHighestNumber)
        HTHROW(HQVException, kBadRecordNumber);
    number = static_cast<uint32_t>(++lastNumber);
}

uint32_t FindUserIDByName(const char* name)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    if (!users || IsEmptyText(name))
        return 0;
    for (HIterator* walk = users->GetIterator(); walk->HasNext();) {
        HObject* user = walk->GetNext();
        if (user && StrICmp(user->GetProperty("Name")->GetString(), name) == 0)
            return user->GetID();
    }
    return 0;
}

} // namespace

HDBRecords::HDBRecords(HDatabase* store) : HDWordMap(store)
{
    AddView(this);
}

HDBRecords::~HDBRecords()
{
    RemoveView(this);
}

void HDBRecords::ForgetItem(HDWordItem* item)
{
    if (item == m_handedOutItem)
        ForgetHandedOut();
}

HIterator* HDBRecords::Iterate()
{
    ForgetHandedOut();
    return HDWordMap::Iterate();
}

void HDBRecords::ReleaseHandedOut()
{
    HPersist* record = m_handedOut;
    HDWordItem* item = m_handedOutItem;
    ForgetHandedOut();
    if (record && CanDeactivate() && record->Unload() && item)
        item->SetObject(nullptr);
}

HObject* HDBRecords::GetNext()
{
    HDWordItem* item = NextEntry();
    ReleaseHandedOut();
    HPersist* record = item->GetObject(GetStore());
    m_handedOutItem = item;
    m_handedOut = record;
    return record;
}

void CheckRecordCountLimit(HObject* records)
{
    if (records && records->GetProperty("Count")->GetInt() >= GetDBRecordCountLimit())
        HTHROW(HQVException, kRecordLimit);
}

HDBRecord* NewRecord(HObject* inner, HObject* records, int32_t number)
{
    auto* map = dynamic_cast<HDBRecords*>(records);
    if (!inner || !map)
        HTHROW(HServerException, kMissingObject);
    RequireRecordRight(GetDatabaseIDOf(inner), HDBBaseAccess::kCreate, nullptr);
    CheckRecordCountLimit(map);
    // Every refusal comes before the record is made, so that a refused
    // record leaves neither an object nor a new "LastNumber" behind.
    uint32_t chosen = 0;
    int32_t lastNumber = 0;
    ChooseNumber(inner, number, chosen, lastNumber);
    HValue key;
    key.SetInt(static_cast<int32_t>(chosen));
    if (map->Contains(key))
        HTHROW(HQVException, kBadRecordNumber);
    auto* record = dynamic_cast<HDBRecord*>(map->GetStore()->CreateObject(HDBRecord::kClassName));
    if (!record)
        HTHROW(HServerException, kInconsistentState);
    if (!map->Add(key, record))
        HTHROW(HServerException, kInconsistentState);
    record->SetProperty("RNumber", static_cast<int>(chosen));
    if (lastNumber != inner->GetProperty("LastNumber")->GetInt())
        inner->SetProperty("LastNumber", lastNumber);
    return record;
}

HDBRecord* NewRecordInDatabase(HObject* inner, int32_t number)
{
    if (!inner)
        HTHROW(HServerException, kMissingObject);
    return NewRecord(inner, GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName), number);
}

HDBRecord* FindRecordByNumber(HObject* inner, int32_t number)
{
    HDBRecords* records = RecordsOf(inner);
    return records ? dynamic_cast<HDBRecord*>(records->Lookup(HValue().SetInt(number))) : nullptr;
}

void SetRecordCreator(HObject* inner, HObject* record, uint32_t uid)
{
    if (!record)
        HTHROW(HServerException, kMissingObject);
    const uint32_t oldUID = record->GetProperty("UID")->GetDWord();
    if (oldUID == 0 && uid == 0) {
        record->RemoveProperty("Creater");
        return;
    }
    const HValue* modified = record->GetProperty("MTime");
    const HValue whatsNew = modified->IsEmpty() ? *record->GetProperty("CTime") : *modified;
    if (uid == 0) {
        record->RemoveProperty("UID");
        record->RemoveProperty("Creater");
    } else {
        auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
        HObject* user = users && users->ContainsID(uid) ? users->GetByID(uid) : nullptr;
        if (!user)
            HTHROW(HServerException, kMissingObject);
        SetUserIDAndName(record, "UID", "Creater", user, nullptr);
    }
    MoveRecordToCreator(inner, record, oldUID, whatsNew);
    if (inner)
        TouchMTime(inner);
}

void SetRecordCreatorByName(HObject* inner, HObject* record, const char* name)
{
    if (const uint32_t uid = FindUserIDByName(name)) {
        SetRecordCreator(inner, record, uid);
        return;
    }
    SetRecordCreator(inner, record, 0);
    record->SetProperty("Creater", name ? name : "");
}

void SetRecordCreatorByNumber(uint32_t did, int32_t number, uint32_t uid)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HDBRecord* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    SetRecordCreator(inner, record, uid);
}

void SetRecordModified(HObject*, HObject* record, int)
{
    if (!record)
        HTHROW(HServerException, kMissingObject);
    TouchMTime(record);
    SetUserIDAndName(record, "MID", "Modifier", nullptr, nullptr);
}
