// Totaling operations (see DBTotalingOperations.h).
#include "QVObject/db/totals/DBTotalingOperations.h"

#include <string>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNoFields = 13762;
constexpr int kDuplicateName = 13840;
constexpr int kNothingToTotal = 13841;
constexpr int kNothingToCount = 13842;
constexpr int kCountKind = 4;

using Type = HDBFieldDefs::Type;

HDBTotaling* RequireTotaling(HDBTotalings* list, uint32_t id)
{
    HDBTotaling* totaling = list ? list->GetTotaling(id) : nullptr;
    if (!totaling)
        HTHROW(HServerException, kNotFound);
    return totaling;
}

void CheckNameFree(HDBTotalings* list, const std::string& name, uint32_t ownID)
{
    EveryCollectionMember(list, [&](HObject* member) {
        const char* other = member->GetProperty("Name")->GetText();
        if (member->GetID() != ownID && name == (other ? other : ""))
            HTHROW(HQVException, kDuplicateName);
    });
}

// A new member that a refused setting takes away again, so that a failed
// add or copy leaves the list as it was.
template <class Fill>
uint32_t AddFilled(HDBTotalings* list, Fill fill)
{
    HDBTotaling* totaling = list->NewTotaling();
    const uint32_t id = totaling->GetID();
    try {
        fill(*totaling);
    } catch (...) {
        list->Remove(totaling);
        throw;
    }
    return id;
}

// The field a lookup field reads in its related database; null when the
// relation, the database or the field is missing.
HDBField* RelatedField(HDBField* lookup)
{
    auto* relation = dynamic_cast<HDBFieldRelation*>(lookup->GetLookupRelation());
    HObject* related = relation ? relation->GetRelatedInner() : nullptr;
    return related ? FindField(related, lookup->GetProperty("RFID")->GetDWord()) : nullptr;
}

bool IsCountable(HDBField* field)
{
    switch (field->GetType()) {
    case Type::kText:
    case Type::kFile:
        return false;
    case Type::kRelation: {
        HDBField* related = RelatedField(field);
        return related && related->GetType() != Type::kText && related->GetType() != Type::kFile;
    }
    default:
        return true;
    }
}

bool IsTotalable(HObject* inner, HDBField* field)
{
    switch (field->GetType()) {
    case Type::kNumber:
    case Type::kCalc:
    case Type::kTimeSpan:
    case Type::kCountButton:
        return true;
    case Type::kTimeCalc:
    case Type::kCurTimeCalc: {
        const int32_t kind = GetTimeCalcResultType(inner, field);
        return kind == kTimeSpanKind || kind == kDateSpanKind;
    }
    case Type::kRelation: {
        HDBField* related = RelatedField(field);
        return related && (related->GetType() == Type::kNumber || related->GetType() == Type::kTimeSpan);
    }
    default:
        return false;
    }
}

// Each field the totaling names in turn, until check answers false: the
// value field unless "Count", then the group fields of "SubFIDs" and
// "HSubFIDs" that are not record properties.
template <class Check>
bool EveryTotalingField(HObject* inner, HDBTotaling* totaling, Check check)
{
    const std::string kind = totaling->GetType();
    if (HDBTotalingDefs::GetTotalingFromName(kind.c_str()) != kCountKind && !check(FindField(inner, totaling->GetFID())))
        return false;
    for (const char* list : {"SubFIDs", "HSubFIDs"}) {
        HVector* items = InterfaceOf<HVector>(totaling->GetObject(list));
        if (!items)
            continue;
        for (int32_t i = 0; i < items->GetCount(); ++i) {
            const HValue& item = *items->GetAt(i);
            if (!IsTotalingPropertyItem(item) && !check(FindField(inner, TotalingItemOf(item).GetDWord())))
                return false;
        }
    }
    return true;
}

} // namespace

uint32_t AddTotaling(uint32_t did, const HDBTotalingParameters& parameters)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    CheckUTF8Input(parameters.name.c_str());
    HDBTotalings* list = GetOrCreateTotalings(inner);
    CheckNameFree(list, parameters.name, 0);
    const uint32_t id =
        AddFilled(list, [&](HDBTotaling& totaling) { totaling.SetFromParameters(inner, parameters, true); });
    TouchMTime(inner);
    return id;
}

uint32_t ModifyTotaling(uint32_t did, uint32_t totalingID, const HDBTotalingParameters& parameters)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBTotalings* list = FindTotalings(inner);
    HDBTotaling* totaling = RequireTotaling(list, totalingID);
    CheckUTF8Input(parameters.name.c_str());
    CheckNameFree(list, parameters.name, totalingID);
    totaling->SetFromParameters(inner, parameters, true);
    TouchMTime(inner);
    return totalingID;
}

uint32_t CopyTotaling(uint32_t did, uint32_t totalingID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBTotalings* list = FindTotalings(inner);
    HDBTotaling* source = RequireTotaling(list, totalingID);
    HBasicString<> name;
    MakeUniqueName(source, list, name);
    const uint32_t id = AddFilled(list, [&](HDBTotaling& copy) {
        source->CopyTo(inner, copy, false);
        copy.SetName(name.GetText(), false);
    });
    TouchMTime(inner);
    return id;
}

void DeleteTotaling(uint32_t did, uint32_t totalingID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBTotalings* list = FindTotalings(inner);
    if (!list)
        HTHROW(HServerException, kNotFound);
    TouchMTime(inner);
    if (HDBTotaling* totaling = list->GetTotaling(totalingID))
        list->Remove(totaling);
}

void CheckTotalingFields(uint32_t did, int32_t kind)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HCollection* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    if (!fields || fields->GetCount() == 0)
        HTHROW(HQVException, kNoFields);
    bool found = false;
    EveryCollectionMember(inner->GetObject("Fields"), [&](HObject* member) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (!found && field)
            found = kind == kCountKind ? IsCountable(field) : IsTotalable(inner, field);
    });
    if (!found)
        HTHROW(HQVException, kind == kCountKind ? kNothingToCount : kNothingToTotal);
}

bool IsTotalingAlive(uint32_t did, uint32_t totalingID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBTotalings* list = FindTotalings(inner);
    HDBTotaling* totaling = list ? list->GetTotaling(totalingID) : nullptr;
    return totaling && EveryTotalingField(inner, totaling, [](HDBField* field) { return field != nullptr; });
}

bool IsTotalingReadable(uint32_t did, uint32_t totalingID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBTotaling* totaling = RequireTotaling(FindTotalings(inner), totalingID);
    return EveryTotalingField(inner, totaling,
                              [](HDBField* field) { return field != nullptr && IsObjectReadable(field); });
}

int32_t GetDateFormatCode(const char* name)
{
    const char* const names[] = {"y", "ym", "ymd", "ymdt"};
    for (int32_t code = 0; code < 4; ++code) {
        if (name && StrICmp(name, names[code]) == 0)
            return code;
    }
    return 4;
}
