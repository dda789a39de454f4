// The command object "Relation" (see HDBRelationCommand.h).
#include "QV/dbcommand/HDBRelationCommand.h"

#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kNameInUse = 13830;
constexpr int kKeysIncompatible = 13831;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// The relation form's values; the name stays alive in the holder.
struct FormSettings {
    std::string name = RequestParameterText("Name");
    HDBRelationSettings settings;

    FormSettings()
    {
        settings.name = name.c_str();
        settings.fid = RequestParameterID("FID");
        settings.relatedDID = RequestParameterID("RDID");
        settings.relatedFID = RequestParameterID("RFID");
        settings.searchLookup = RequestParameterInt("SearchLookup");
        settings.fuzzy = settings.searchLookup ? RequestParameterInt("Fuzzy") : 0;
        settings.showInRecordLists = RequestParameterInt("ShowLinkRL");
        settings.showInFieldLists = RequestParameterInt("ShowLinkFL");
    }
};

// The pairs "lfid<n>" and "rlfid<n>" of the form, n from 1 to "Count";
// a pair with an empty side is skipped.
void AddLookupPairs(uint32_t did, uint32_t relationID)
{
    const int32_t count = RequestParameterInt("Count");
    for (int32_t i = 1; i <= count; ++i) {
        const HValue& own = RequestParameter(("lfid" + std::to_string(i)).c_str());
        const HValue& related = RequestParameter(("rlfid" + std::to_string(i)).c_str());
        if (own.IsEmpty() || related.IsEmpty())
            continue;
        SetFieldLookupByID(did, own.GetDWord(), relationID, related.GetDWord());
    }
}

int32_t TypeOfName(HArgs& args, int index)
{
    const HBasicString<> name = CommandArgText(args, index);
    return HDBFieldDefs::GetTypeFromName(name.GetText());
}

// The related record through the relation, keyed on the related field;
// null when a check fails.
HObject* RelatedRecordVia(uint32_t did, HObject* inner, HDBFieldRelation* relation, uint32_t relatedFID,
                          int32_t number)
{
    if (!relation || !IsFieldRelationAvailable(did, relation->GetID()) ||
        !IsFieldRelationLinkAvailable(did, relation->GetID()))
        return nullptr;
    HObject* relatedInner = relation->GetRelatedInner();
    HDBField* key = relatedInner ? FindField(relatedInner, relatedFID) : nullptr;
    if (!key || !IsObjectReadable(key))
        return nullptr;
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        return nullptr;
    return FindRelatedRecords(inner, relation, record);
}

} // namespace

const HValue* HDBRelationCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBRelationCommand> table[] = {
        {"Add", 0, &HDBRelationCommand::Add},
        {"Modify", 0, &HDBRelationCommand::Modify},
        {"Delete", 0, &HDBRelationCommand::Delete},
        {"EnableRelation", 0, &HDBRelationCommand::EnableRelation},
        {"EnableAccess", 0, &HDBRelationCommand::EnableAccess},
        {"CheckAlive", 0, &HDBRelationCommand::CheckAlive},
        {"EnableLookup", 0, &HDBRelationCommand::EnableLookup},
        {"RelationRecord", 0, &HDBRelationCommand::RelationRecord},
        {"RelationRecord2", 0, &HDBRelationCommand::RelationRecord2},
        {"CheckName", 0, &HDBRelationCommand::CheckName},
        {"GetRecordViewers", 3, &HDBRelationCommand::GetRecordViewers},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBRelationCommand::Add(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    const FormSettings form;
    const uint32_t id = AddFieldRelation(did, form.settings);
    AddLookupPairs(did, id);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBRelationCommand::Modify(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    const uint32_t id = RequestParameterID("RLID");
    const FormSettings form;
    ModifyFieldRelation(did, id, form.settings);
    HDBFieldRelation* relation = FindFieldRelation(GetDatabaseInner(did, 0), id);
    if (!relation)
        HTHROW(HServerException, kMissingObject);
    // The form sends every pair it keeps: the former lookups end first.
    for (HObject* member : MembersOf(relation->GetRelation("LookupFields"))) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            SetFieldLookup(field, false, did, id, 0);
    }
    relation->RemoveRelation("LookupFields");
    AddLookupPairs(did, id);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBRelationCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteFieldRelation(RequestDID(), RequestParameterID("RLID"));
    return CommandNull();
}

const HValue* HDBRelationCommand::EnableRelation(HArgs& args)
{
    if (!IsRelationTypeCompatible(TypeOfName(args, 0), TypeOfName(args, 1)))
        HTHROW(HQVException, kKeysIncompatible);
    return CommandTrue();
}

const HValue* HDBRelationCommand::EnableAccess(HArgs& args)
{
    return CommandBoolean(IsFieldRelationLinkAvailable(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBRelationCommand::CheckAlive(HArgs& args)
{
    return CommandBoolean(IsFieldRelationAvailable(RequestDID(), CommandArgID(args, 0)));
}

const HValue* HDBRelationCommand::EnableLookup(HArgs& args)
{
    return CommandBoolean(IsFieldTypeCompatible(TypeOfName(args, 0), TypeOfName(args, 1)));
}

const HValue* HDBRelationCommand::RelationRecord(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    if (!FindDatabase(did))
        return CommandNull();
    HObject* inner = GetDatabaseInner(did, 1);
    HDBField* field = FindField(inner, CommandArgID(args, 1));
    if (!field)
        return CommandNull();
    auto* relation = dynamic_cast<HDBFieldRelation*>(field->GetLookupRelation());
    HObject* found =
        RelatedRecordVia(did, inner, relation, field->GetProperty("RFID")->GetDWord(), CommandArgInt(args, 2));
    return found ? CommandObject(found) : CommandNull();
}

const HValue* HDBRelationCommand::RelationRecord2(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    if (!FindDatabase(did))
        return CommandNull();
    HObject* inner = GetDatabaseInner(did, 1);
    HDBFieldRelation* relation = FindFieldRelation(inner, CommandArgID(args, 1));
    if (!relation)
        return CommandNull();
    HObject* found =
        RelatedRecordVia(did, inner, relation, relation->GetProperty("RFID")->GetDWord(), CommandArgInt(args, 2));
    return found ? CommandObject(found) : CommandNull();
}

const HValue* HDBRelationCommand::CheckName(HArgs& args)
{
    const HBasicString<> name = CommandArgText(args, 1);
    CheckUTF8Input(name.GetText());
    HObject* inner = GetDatabaseInner(CommandArgID(args, 0), 0);
    if (HObject* relations = inner->GetObject("FieldRelations"))
        CheckUniqueChildName(relations, name.GetText(), kNameInUse, 0);
    return CommandNull();
}

const HValue* HDBRelationCommand::GetRecordViewers(HArgs& args)
{
    HDBRelationRecordViewers& viewers = GetDBRelationRecordViewers();
    viewers.BuildForRelation(CommandArgID(args, 0), CommandArgID(args, 1), CommandArgID(args, 2), true);
    return CommandObject(&viewers);
}
