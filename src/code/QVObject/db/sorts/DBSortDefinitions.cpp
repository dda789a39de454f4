// Sort definitions (see DBSortDefinitions.h).
#include "QVObject/db/sorts/DBSortDefinitions.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
// Handed to CheckUniqueChildName as the code for a taken name, while the other two codes are
// thrown directly in this source.
constexpr int kDuplicateName = 13970;
constexpr int kDuplicatePart = 13971;

HObject* SortsOf(HObject* inner)
{
    return GetChildObject(inner, "Sorts", IFACE_COLLECTION, "List");
}

// Id 0 counts as not found without asking the collection, and so does a missing "Sorts" list. The
// result is therefore never null, and callers use it unchecked.
HObject* FindDefinition(HObject* inner, uint32_t id)
{
    HCollection* sorts = InterfaceOf<HCollection>(inner->GetObject("Sorts"));
    HObject* definition = sorts && id != 0 ? sorts->GetByID(id) : nullptr;
    if (!definition)
        HTHROW(HServerException, kNotFound);
    return definition;
}

// A part as it is stored: a field id as a number, anything else as text.
HValue PartOf(const HValue& argument)
{
    // Only string arguments are examined; a value that already has another type is stored
    // unchanged.
    const char* text = argument.GetTag() == HValue::kString ? argument.GetString() : nullptr;
    if (!text)
        return argument;
    uint64_t value = 0;
    const char* c = text;
    // The bound is tested before each digit, so value is at most 4294967295 when multiplied and
    // the 64-bit sum cannot wrap. The loop stops at the first non-digit: "12" is consumed whole,
    // "12a" stops at the "a".
    for (; *c && std::isdigit(static_cast<unsigned char>(*c)) && value <= UINT32_MAX; ++c)
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    // Leftover characters, no digits at all or a number beyond 32 bits keep the argument as text,
    // which is how "MTime" stays a property name.
    if (*c || c == text || value > UINT32_MAX)
        return argument;
    // The cast keeps the 32-bit pattern, so "4294967295" is stored as -1; EveryFieldPart reads ids
    // back with GetDWord.
    return HValue().SetInt(static_cast<int32_t>(value));
}

// Empty means no value, a null string or a zero-length string. The number 0 is not empty, so it
// neither ends the part list nor counts as an absent flag.
bool IsEmptyArgument(const HValue& value)
{
    if (value.GetTag() == 0)
        return true;
    const char* text = value.GetTag() == HValue::kString ? value.GetString() : nullptr;
    return value.GetTag() == HValue::kString && (!text || !*text);
}

bool IsFieldPart(const HValue& part)
{
    return part.GetTag() == HValue::kInteger || part.GetTag() == HValue::kReal;
}

// Each field part in turn until check answers false; 1 when none did.
template <class Check>
int EveryFieldPart(HObject* inner, uint32_t definitionID, Check check)
{
    // An unknown definition throws here, before any part is looked at. A definition without a
    // "FIDs" list has nothing to check and yields 1.
    HVector* parts = InterfaceOf<HVector>(FindDefinition(inner, definitionID)->GetObject("FIDs"));
    for (int32_t i = 0; parts && i < parts->GetCount(); ++i) {
        const HValue& part = *parts->GetAt(i);
        // The check receives whatever FindField returns, null included, so each check has to
        // handle a missing field itself.
        if (IsFieldPart(part) && !check(FindField(inner, part.GetDWord())))
            return 0;
    }
    return 1;
}

} // namespace

uint32_t AddSort(uint32_t did, const HProperties& arguments)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HCollection* sorts = InterfaceOf<HCollection>(SortsOf(inner));
    auto* definition = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, inner));
    if (!definition || !sorts->AddTail(definition))
        HTHROW(HServerException, 502);
    GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
    definition->AddRelation("Database", inner, "CompositeIndexes", RELATION_LIST_LINK);
    const uint32_t id = definition->GetID();
    // The definition is already in "Sorts" and linked to the database by now, because the rebuild
    // that ends this call finds it by id.
    SetSortDefinition(did, definition, arguments, false);
    return id;
}

void EditSort(uint32_t did, uint32_t definitionID, const HProperties& arguments)
{
    RequireDesignRight(did);
    SetSortDefinition(did, FindDefinition(GetDatabaseInner(did, 0), definitionID), arguments, true);
}

void SetSortDefinition(uint32_t did, HObject* definition, const HProperties& arguments, bool editing)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    const char* text = ArgumentValue(arguments, "Name").GetText();
    const std::string name = text ? text : "";
    CheckUTF8Input(name.c_str());
    // When editing, the definition's own id is passed along so that keeping its present name is no
    // duplicate. The check precedes SetProperty, so a refused name leaves the old one in place.
    CheckUniqueChildName(SortsOf(inner), name.c_str(), kDuplicateName, editing ? definition->GetID() : 0);
    definition->SetProperty("Name", name.c_str());

    HVector* parts = InterfaceOf<HVector>(GetChildObject(definition, "FIDs", IFACE_VECTOR, "Items"));
    HVector* reverse = InterfaceOf<HVector>(GetChildObject(definition, "Revs", IFACE_VECTOR, "Items"));
    auto* index = dynamic_cast<HDBCompositeIndexMap*>(
        GetChildObject(definition, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
    if (!parts || !reverse || !index)
        HTHROW(HServerException, 502);
    // The index is given the definition's own two lists, which are filled below.
    index->SetParts(InterfaceOf<HPersist>(definition->GetObject("FIDs")));
    index->SetReverseFlags(InterfaceOf<HPersist>(definition->GetObject("Revs")));
    // An edit replaces the whole part list; parts missing from the arguments are dropped, not
    // kept.
    if (editing) {
        parts->RemoveAll();
        reverse->RemoveAll();
    }
    const int32_t count = ArgumentValue(arguments, "Count").GetInt();
    // Numbering starts at 1 and ends at "Count" or the first empty part. With Count 3, FID1 "12",
    // FID2 empty and FID3 "MTime", only 12 is stored.
    for (int32_t i = 1; i <= count; ++i) {
        char partName[32];
        char reverseName[32];
        std::snprintf(partName, sizeof partName, "FID%ld", static_cast<long>(i));
        std::snprintf(reverseName, sizeof reverseName, "Rev%ld", static_cast<long>(i));
        const HValue& argument = ArgumentValue(arguments, partName);
        if (IsEmptyArgument(argument))
            break;
        const HValue part = PartOf(argument);
        // Compared after PartOf, so a field id sent once as text and once as a number is the same
        // part.
        if (parts->Contains(part))
            HTHROW(HQVException, kDuplicatePart);
        parts->Add(part);
        // An absent flag is ascending; the list keeps one value per part.
        const HValue& flag = ArgumentValue(arguments, reverseName);
        reverse->Add(HValue().SetInt(IsEmptyArgument(flag) ? 0 : flag.GetInt()));
    }
    TouchMTime(inner);
    // Must come last, since the index is built from the parts and flags stored above.
    RebuildCompositeIndex(did, definition->GetID());
}

void DeleteSort(uint32_t did, uint32_t definitionID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* definition = FindDefinition(inner, definitionID);
    // "Sorts" needs no null check, as FindDefinition would have thrown. After the removal only the
    // id is used, not the definition pointer.
    InterfaceOf<HCollection>(inner->GetObject("Sorts"))->Remove(definition);
    TouchMTime(inner);
    RemoveCreatorSubIndex(did, definitionID);
}

int AreSortFieldsPresent(uint32_t did, uint32_t definitionID)
{
    return EveryFieldPart(GetDatabaseInner(did, 1), definitionID, [](HDBField* field) { return field != nullptr; });
}

int AreSortFieldsReadable(HObject* inner, uint32_t definitionID)
{
    // A field that no longer exists counts as unreadable, so one missing field makes the answer 0.
    return EveryFieldPart(inner, definitionID, [](HDBField* field) { return field && field->IsReadable(); });
}

int AreSortFieldsReadableByDID(uint32_t did, uint32_t definitionID)
{
    return AreSortFieldsReadable(GetDatabaseInner(did, 1), definitionID);
}
