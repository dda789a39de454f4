// Per-user database data (see DBPersonalData.h).
#include "QVObject/db/personal/DBPersonalData.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kNotFound = 501;

// The flag separates writers from readers: a writer without a login is refused by
// RequireLoginUser, while a reader gets null and answers as for nothing stored.
HObject* Personal(bool create)
{
    if (create)
        RequireLoginUser();
    else if (LoginUserID() == 0)
        return nullptr;
    return GetGeneralSystem()->GetObject("Personal");
}

// Writers get "DB" made when it is missing, whereas readers take what is there, so a mere query
// leaves the store as it was.
HObject* PersonalDB(bool create)
{
    HObject* personal = Personal(create);
    if (!personal)
        return nullptr;
    return create ? GetChildObject(personal, "DB", IFACE_TARGET, "Object") : personal->GetObject("DB");
}

// Ids are unsigned but the map's keys are signed, so 0xFFFFFFFF becomes -1. Lookup and Add must
// both take their key from here, or a large id would be stored under one key and sought under
// another.
HValue Key(uint32_t did)
{
    return HValue().SetInt(static_cast<int32_t>(did));
}

// The per-database object, or null when it is not there (never made).
HObject* FindAppData(uint32_t did)
{
    // The store, "DB", "Libraries" and the entry may each be missing, and null is handed down from
    // the first gap, so callers test one result.
    HObject* db = PersonalDB(false);
    HMap* libraries = InterfaceOf<HMap>(db ? db->GetObject("Libraries") : nullptr);
    return libraries ? libraries->Lookup(Key(did)) : nullptr;
}

// A missing object reads like a missing property, which spares the readers a null check. The
// reference points into the object's own property, so copy it before that property is written.
const HValue& PropertyOf(HObject* object, const char* name)
{
    return object ? *object->GetProperty(name) : HValue::GetNullValue();
}

HCollection* RelationList(HObject* owner, const char* name)
{
    return InterfaceOf<HCollection>(GetRelationObject(owner, name, RELATION_LIST, "Parent", "Relation"));
}

} // namespace

// The map is searched before anything is created, so repeated calls for one database give the same
// object. The writers of per-database data below go through here, which also makes them refuse a
// guest.
HObject* GetPersonalAppData(uint32_t did)
{
    HObject* db = PersonalDB(true);
    HMap* libraries = InterfaceOf<HMap>(GetChildObject(db, "Libraries", IFACE_MAP, "DWordMap"));
    if (!libraries)
        HTHROW(HServerException, kNotFound);
    if (HObject* found = libraries->Lookup(Key(did)))
        return found;
    HPersist* made = CreateObjectByClassName(HTarget::kClassName, InterfaceOf<HTarget>(db));
    auto* data = dynamic_cast<HObject*>(made);
    if (!data || !libraries->Add(Key(did), data))
        HTHROW(HServerException, kNotFound);
    // GetRecordNoticeDatabases reads the id from this property and not from the map key, so an
    // entry without it would not be listed under its database.
    data->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
    return data;
}

HValue GetViewAccessTime(uint32_t did)
{
    return PropertyOf(FindAppData(did), "ViewAccessTime");
}

void TouchViewAccessTime(uint32_t did)
{
    TouchMTime(GetPersonalAppData(did), "ViewAccessTime");
}

HValue GetSmartViewField(uint32_t did)
{
    return PropertyOf(FindAppData(did), "SmartViewField");
}

void SetSmartViewField(uint32_t did, const HValue& value)
{
    GetPersonalAppData(did)->SetProperty("SmartViewField", value);
}

void AccessTaskDatabase(uint32_t did)
{
    GetPersonalAppData(did)->SetProperty("AlreadyAccess", HValue().SetInt(1));
}

int32_t GetVisibleMemo(uint32_t did, int32_t defaultValue)
{
    // The default stands in only for a missing or empty value; otherwise the stored choice is
    // returned as a number.
    const HValue& value = PropertyOf(FindAppData(did), "VisibleMemo");
    return value.IsEmpty() ? defaultValue : value.GetInt();
}

void SetVisibleMemo(uint32_t did, int32_t value)
{
    GetPersonalAppData(did)->SetProperty("VisibleMemo", value);
}

void SetTouchViewFields(uint32_t did, const HProperties& arguments)
{
    // The values are gathered before the store is touched, so a request without a "VFID" neither
    // makes the user's object nor empties his list. The name is matched without regard to case, so
    // "vfid" counts too, and repeated arguments are taken one by one.
    std::vector<HValue> values;
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), "VFID") == 0)
            values.push_back(item->GetValue());
    }
    if (values.empty())
        return;
    HVector* fields = InterfaceOf<HVector>(GetChildObject(GetPersonalAppData(did), "TouchViewFields", IFACE_VECTOR, "Items"));
    if (!fields)
        HTHROW(HServerException, kNotFound);
    // The new fields replace the old ones instead of joining them: after 3 and 5, a request with 8
    // leaves just 8.
    fields->RemoveAll();
    for (const HValue& value : values) {
        // The list keeps no empty value; an empty argument is an empty text.
        fields->Add(value.IsEmpty() && value.GetTag() != HValue::kString ? HValue().SetString("") : value);
    }
}

HValue GetRecordAccessTime(uint32_t did, uint32_t key)
{
    // Two steps may be missing, the user's object and its "RecordAccessTimes", and both end in the
    // empty value. The time is returned as a copy, so a later write does not change what the
    // caller holds.
    HObject* data = FindAppData(did);
    auto* times = InterfaceOf<HRecord>(data ? data->GetObject("RecordAccessTimes") : nullptr);
    return times ? *times->GetValue(key) : HValue();
}

void SetRecordAccessTime(uint32_t did, uint32_t key)
{
    auto* times = InterfaceOf<HRecord>(GetChildObject(GetPersonalAppData(did), "RecordAccessTimes", IFACE_RECORD, "LargeRecord"));
    if (!times)
        HTHROW(HServerException, kNotFound);
    // The time is that of the request and not of this call, so records opened within one request
    // carry the same time.
    times->SetValue(key, HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

std::vector<HObject*> GetRecordNotices(uint32_t did)
{
    // The pointers are copied into a vector, so a caller may give notices back to the pool while
    // going through the result without disturbing a walk of the stored list.
    auto* data = InterfaceOf<HTarget>(FindAppData(did));
    std::vector<HObject*> notices;
    EveryCollectionMember(data ? data->GetRelation("RecordNotices") : nullptr,
                          [&](HObject* notice) { notices.push_back(notice); });
    return notices;
}

std::vector<uint32_t> GetRecordNoticeDatabases()
{
    HObject* db = PersonalDB(false);
    HObject* librariesObject = db ? db->GetObject("Libraries") : nullptr;
    HMap* libraries = InterfaceOf<HMap>(librariesObject);
    std::vector<uint32_t> ids;
    if (!libraries)
        return ids;
    // Ids only: an entry's object need not stay loaded once the walk moves on.
    const HValue iterating = *librariesObject->GetProperty("CanIterate");
    librariesObject->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* walk = libraries->Iterate(); walk && walk->HasNext();) {
        if (HObject* data = walk->GetNext())
            ids.push_back(data->GetProperty("DID")->GetDWord());
    }
    librariesObject->SetProperty("CanIterate", HValue().SetInt(iterating.GetInt()));
    return ids;
}

// The walk visits the remaining notices after a hit as well, and the test of found keeps the first
// one. With two notices for number 17, the later one is passed over.
HObject* FindRecordNotice(uint32_t did, int32_t number)
{
    auto* data = InterfaceOf<HTarget>(FindAppData(did));
    HObject* found = nullptr;
    EveryCollectionMember(data ? data->GetRelation("RecordNotices") : nullptr, [&](HObject* notice) {
        if (!found && notice->GetProperty("RNumber")->GetInt() == number)
            found = notice;
    });
    return found;
}

// A notice is taken from the head of the pool if there is one, otherwise created and entered in
// "RecordNoticesAll", where a reused one already stands. The caller must fill in "RNumber", by
// which FindRecordNotice searches, and "DID" and "MTime", without which the listing for
// notification clients hides it.
HObject* NewRecordNotice(uint32_t did)
{
    HObject* data = GetPersonalAppData(did);
    HObject* db = PersonalDB(true);
    HCollection* pool = RelationList(db, "RecordNoticesPool");
    HObject* notice = pool ? pool->GetHead() : nullptr;
    if (notice) {
        pool->Remove(notice);
    } else {
        auto* all = InterfaceOf<HCollection>(GetChildObject(db, "RecordNoticesAll", IFACE_COLLECTION, "List"));
        notice = dynamic_cast<HObject*>(CreateObjectByClassName(HTarget::kClassName, InterfaceOf<HTarget>(db)));
        if (!all || !notice || !all->AddTail(notice))
            HTHROW(HServerException, kNotFound);
    }
    // A notice from the pool must not bring back the notice it once covered.
    notice->RemoveAllProperties();
    notice->RemoveObject("BackUp");
    HCollection* notices = RelationList(data, "RecordNotices");
    if (!notices || !notices->AddTail(notice))
        HTHROW(HServerException, kNotFound);
    return notice;
}

// Takes back one notice per call, the first with that number. It leaves "RecordNotices" before it
// enters the pool, so that it is not both in use and free for NewRecordNotice.
void RemoveRecordNotice(uint32_t did, int32_t number)
{
    HObject* notice = FindRecordNotice(did, number);
    if (!notice)
        return;
    notice->RemoveAllProperties();
    notice->RemoveObject("BackUp");
    RelationList(GetPersonalAppData(did), "RecordNotices")->Remove(notice);
    RelationList(PersonalDB(true), "RecordNoticesPool")->AddTail(notice);
}

// Without a login or a "Config" object the view counts as off, and asking makes neither.
bool IsLibraryImageViewOn()
{
    HObject* personal = Personal(false);
    HObject* config = personal ? personal->GetObject("Config") : nullptr;
    return config && config->GetProperty("LibraryImageView")->GetInt() != 0;
}

void SetLibraryImageView(bool on)
{
    HObject* config = GetChildObject(Personal(true), "Config", IFACE_TARGET, "Object");
    config->SetProperty("LibraryImageView", on ? 1 : 0);
}
