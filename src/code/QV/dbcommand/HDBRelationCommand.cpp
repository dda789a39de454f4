// The command object "Relation" (see HDBRelationCommand.h).
#include "QV/dbcommand/HDBRelationCommand.h"

#include <string>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBLookupDraft.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kNotMade = 502;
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
        {"MakeDraft", 0, &HDBRelationCommand::MakeDraft},
        {"MakeSearchLookupDraft", 3, &HDBRelationCommand::MakeSearchLookupDraft},
        {"MakeSearchLookupDraft2", 4, &HDBRelationCommand::MakeSearchLookupDraft2},
        {"GetRecordViewers", 3, &HDBRelationCommand::GetRecordViewers},
        {"SubmitLookup", 0, &HDBRelationCommand::SubmitLookup},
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

const HValue* HDBRelationCommand::MakeDraft(HArgs& args)
{
    std::string key = RequestParameterText("SSID");
    if (key.empty())
        key = HDBDraftKey(nullptr).GetText().GetText();
    HObject* draft = GetGeneralSystem()->GetDraftObjectByKey(key.c_str(), nullptr, false);
    if (!draft)
        HTHROW(HServerException, kNotMade);
    draft->SetProperty("Name", RequestParameter("Name"));
    for (const char* name : {"RDID", "FID", "RFID"})
        draft->SetProperty(name, HValue().SetInt(static_cast<int32_t>(RequestParameterID(name))));
    const int32_t searchLookup = RequestParameterInt("SearchLookup");
    draft->SetProperty("SearchLookup", HValue().SetInt(searchLookup));
    draft->SetProperty("Fuzzy", HValue().SetInt(searchLookup ? RequestParameterInt("Fuzzy") : 0));
    draft->SetProperty("ShowLinkRL", HValue().SetInt(RequestParameterInt("ShowLinkRL")));
    draft->SetProperty("ShowLinkFL", HValue().SetInt(RequestParameterInt("ShowLinkFL")));
    // The dropped pair leaves no gap: the later ones move up one number.
    const int32_t dropped = CommandArgInt(args, 0);
    const int32_t count = RequestParameterInt("Count");
    int32_t kept = 0;
    for (int32_t i = 1; i <= count; ++i) {
        if (i == dropped)
            continue;
        ++kept;
        for (const char* side : {"lfid", "rlfid"}) {
            draft->SetProperty((side + std::to_string(kept)).c_str(),
                               RequestParameter((side + std::to_string(i)).c_str()));
        }
    }
    draft->SetProperty("Count", HValue().SetInt(dropped > 0 ? count - 1 : count));
    return CommandText(key.c_str());
}

const HValue* HDBRelationCommand::MakeSearchLookupDraft(HArgs& args)
{
    const HBasicString<> key = CommandArgText(args, 0);
    const uint32_t relationID = RequestParameterID("RLID");
    if (key.IsEmpty() || relationID == 0)
        HTHROW(HServerException, kMissingObject);
    const int32_t fuzzy = IsFieldRelationFuzzy(GetDatabaseInner(RequestParameterID("SrcDID"), 1), relationID);
    HDBField* field = FindField(GetDatabaseInner(RequestDID(), 1), CommandArgID(args, 1));
    if (!field)
        HTHROW(HServerException, kMissingObject);
    const HBasicString<> text = CommandArgText(args, 2);
    SaveRelatedKeySearchDraft(key.GetText(), fuzzy, *field, text.GetText() ? text.GetText() : "");
    return CommandNull();
}

const HValue* HDBRelationCommand::MakeSearchLookupDraft2(HArgs& args)
{
    const HBasicString<> key = CommandArgText(args, 0);
    if (key.IsEmpty())
        HTHROW(HServerException, kMissingObject);
    const uint32_t did = CommandArgID(args, 1);
    if (!FindDatabase(did))
        return CommandNull();
    HObject* inner = GetDatabaseInner(did, 1);
    HDBFieldRelation* relation = FindFieldRelation(inner, CommandArgID(args, 2));
    if (!relation || !IsFieldRelationAvailable(did, relation->GetID()) ||
        !IsFieldRelationLinkAvailable(did, relation->GetID()))
        return CommandNull();
    HObject* relatedInner = relation->GetRelatedInner();
    HDBField* relatedKey = relatedInner ? FindField(relatedInner, relation->GetProperty("RFID")->GetDWord()) : nullptr;
    HDBField* keyField = FindField(inner, relation->GetProperty("FID")->GetDWord());
    HObject* record = FindRecordByNumber(inner, CommandArgInt(args, 3));
    // The draft holds the record's key: only one the user may read.
    if (!relatedKey || !IsObjectReadable(relatedKey) || !keyField || !IsObjectReadable(keyField) || !record ||
        !HDBRecordRights(did, HDBBaseAccess::kRead).Allows(record))
        return CommandNull();
    const HValue* value = InterfaceOf<HRecord>(record)->GetValue(keyField->GetID());
    SaveRelatedKeySearchDraft(key.GetText(), IsFieldRelationFuzzy(inner, relation->GetID()), *relatedKey,
                              RelatedKeySearchText(*keyField, value ? *value : HValue::GetNullValue(), *relatedKey));
    return CommandNull();
}

const HValue* HDBRelationCommand::SubmitLookup(HArgs&)
{
    return CommandInt(static_cast<int32_t>(FindSubmittedLookup(RequestDID(), GetRequestArgs())));
}
