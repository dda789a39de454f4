// The command object "Field" (see HDBFieldCommand.h).
#include "QV/dbcommand/HDBFieldCommand.h"

#include <cstring>
#include <string>
#include <vector>

#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldCopier.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/DBRelationLinkHtml.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/views/HDBViewFieldIterator.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int32_t kDateSpanResult = 24;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// The list of that name of the object, made when missing.
HVector* ListOf(HObject* object, const char* name)
{
    HVector* list = InterfaceOf<HVector>(GetChildObject(object, name, IFACE_VECTOR, "Items"));
    if (!list)
        HTHROW(HServerException, kMissingObject);
    return list;
}

HValue IDValue(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

void AppendMissing(HVector& list, const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids) {
        if (!list.Contains(IDValue(id)))
            list.Add(IDValue(id));
    }
}

// The item moves to the place; other items keep their order.
void MoveItem(HVector& list, const HValue& item, int32_t (*place)(int32_t from, int32_t count))
{
    const int32_t from = list.IndexOf(item);
    if (from < 0)
        return;
    const int32_t to = place(from, list.GetCount());
    if (to == from)
        return;
    const HValue moved = *list.GetAt(from);
    list.RemoveAt(from);
    list.InsertAt(to, moved);
}

bool PageFlag(const char* name)
{
    const HValue value = LookupValue(name);
    return !value.IsEmpty() && value.GetInt() != 0;
}

void CopyParameters(HObject& draft, const std::vector<const char*>& names)
{
    for (const char* name : names)
        draft.SetProperty(name, RequestParameter(name));
}

void CopyOptions(HObject& draft)
{
    HVector* options = ListOf(&draft, "Options");
    options->RemoveAll();
    for (const std::string& line : SplitOptionLines(RequestParameterText("Options")))
        options->Add(HValue().SetString(line.c_str()));
}

void CopyUnitFlags(HObject& draft)
{
    const std::string units = RequestParameterText("Unit");
    const struct {
        char letter;
        const char* name;
    } flags[] = {{'d', "UnitDay"}, {'h', "UnitHour"}, {'m', "UnitMinute"}, {'s', "UnitSecond"}};
    for (const auto& flag : flags) {
        if (units.find(flag.letter) != std::string::npos)
            draft.SetProperty(flag.name, HValue().SetInt(1));
        else
            draft.RemoveProperty(flag.name);
    }
}

void CopySumList(HObject& calculator)
{
    HVector* sum = ListOf(&calculator, "SumFields");
    AppendMissing(*sum, RequestParameterIDs("OFID"));
    if (GetRequestArgs().Find("FieldAdd")) {
        std::vector<uint32_t> added;
        for (const HValue& value : RequestParameterValues("AFID")) {
            if (!value.IsEmpty())
                added.push_back(value.GetDWord());
        }
        AppendMissing(*sum, added);
    } else if (GetRequestArgs().Find("FieldRemove")) {
        for (uint32_t id : RequestParameterIDs("RFID"))
            sum->RemoveEqual(IDValue(id));
    }
}

void CopyUserItems(HObject& draft)
{
    HVector* items = ListOf(&draft, "Items");
    AppendMissing(*items, RequestParameterIDs("UID"));
    const HValue chosen = IDValue(RequestParameterID("RID"));
    if (GetRequestArgs().Find("UserAdd"))
        AppendMissing(*items, RequestParameterIDs("AID"));
    else if (GetRequestArgs().Find("UserRemove")) {
        for (uint32_t id : RequestParameterIDs("RID"))
            items->RemoveEqual(IDValue(id));
    } else if (PageFlag("Up"))
        MoveItem(*items, chosen, [](int32_t from, int32_t) { return from > 0 ? from - 1 : from; });
    else if (PageFlag("Down"))
        MoveItem(*items, chosen, [](int32_t from, int32_t count) { return from + 1 < count ? from + 1 : from; });
    else if (PageFlag("Top"))
        MoveItem(*items, chosen, [](int32_t, int32_t) { return 0; });
    else if (PageFlag("Bottom"))
        MoveItem(*items, chosen, [](int32_t, int32_t count) { return count - 1; });
}

const std::vector<const char*> kStringSettings = {"Sort",         "Necessary", "Default", "NotReuse", "NotDuplicate",
                                                  "Size",         "MaxLength", "LU",      "RLID",     "RFID"};
const std::vector<const char*> kSelectSettings = {"Sort", "Necessary", "Default", "NotReuse"};

void CopyTypeSettings(HObject& draft, int32_t type)
{
    switch (type) {
    case HDBFieldDefs::kString:
        CopyParameters(draft, kStringSettings);
        break;
    case HDBFieldDefs::kText:
        CopyParameters(draft, {"Necessary", "Default", "NotReuse", "Cols", "Rows", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kNumber:
        CopyParameters(draft, {"Sort", "Necessary", "Default", "NotReuse", "NotDuplicate", "Decimal", "Min", "Max",
                               "Unit", "UnitText", "UnitPos", "Comma", "Minus", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kURL:
        CopyParameters(draft, kStringSettings);
        CopyParameters(draft, {"Alias", "DefaultAlias", "OtherWindow", "NotDuplicate"});
        break;
    case HDBFieldDefs::kBoolean:
        CopyParameters(draft, {"Default", "NotReuse", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
        CopyParameters(draft, kSelectSettings);
        CopyOptions(draft);
        if (type == HDBFieldDefs::kRadio && GetRequestArgs().Find("VerticalDirection"))
            CopyParameters(draft, {"VerticalDirection"});
        break;
    case HDBFieldDefs::kUser:
        CopyParameters(draft, {"Sort", "Necessary", "Default", "NotReuse", "NotDuplicate"});
        CopyUserItems(draft);
        break;
    case HDBFieldDefs::kDate:
        CopyParameters(draft, {"Sort", "Necessary", "NotReuse", "NotDuplicate", "Current", "ViewFormat", "Text",
                               "StartYear", "EndYear", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kTime:
        CopyParameters(draft, {"Sort", "Necessary", "NotReuse", "ViewFormat", "Second", "Current", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kDateTime:
        CopyParameters(draft, {"Sort", "Necessary", "NotReuse", "NotDuplicate", "ViewFormat", "Second", "Current",
                               "Text", "StartYear", "EndYear", "LU", "RLID", "RFID"});
        break;
    case HDBFieldDefs::kImage:
        CopyParameters(draft, kStringSettings);
        CopyParameters(draft, {"Ext", "NotDuplicate"});
        if (RequestParameter("Thumbnail").IsEmpty()) {
            draft.RemoveObject("Thumbnail");
        } else {
            HObject* thumbnail = GetChildObject(&draft, "Thumbnail", IFACE_TARGET, "Object");
            if (!thumbnail)
                HTHROW(HServerException, kMissingObject);
            CopyParameters(*thumbnail, {"Width", "Height"});
        }
        break;
    case HDBFieldDefs::kCalc: {
        CopyParameters(draft, {"Sort", "Necessary", "Decimal", "Unit", "UnitText", "UnitPos", "Comma", "Minus"});
        HObject* calc = GetChildObject(&draft, "Calc", IFACE_TARGET, "Object");
        if (!calc)
            HTHROW(HServerException, kMissingObject);
        CopyParameters(*calc, {"CalcType", "Operand1", "Operand2", "Operator", "Number1", "Number2", "RoundDown"});
        CopySumList(*calc);
        break;
    }
    case HDBFieldDefs::kTimeSpan:
        CopyParameters(draft, {"Sort", "Necessary", "NotReuse"});
        CopyUnitFlags(draft);
        CopyParameters(draft, {"ViewFormat", "DefaultDay", "DefaultHour", "DefaultMinute", "DefaultSecond", "LU",
                               "RLID", "RFID"});
        break;
    case HDBFieldDefs::kTimeCalc: {
        CopyParameters(draft, {"ViewFormat", "Second", "Sort"});
        CopyUnitFlags(draft);
        HObject* calc = GetChildObject(&draft, "TimeCalc", IFACE_TARGET, "Object");
        if (!calc)
            HTHROW(HServerException, kMissingObject);
        CopyParameters(*calc, {"CalcType", "Operand1", "Operand2", "Operator"});
        // The page composes typed constants (dates, times) from its parts.
        calc->SetProperty("Const1", LookupValue("Const1"));
        calc->SetProperty("Const2", LookupValue("Const2"));
        CopyParameters(*calc, {"ConstDay1", "ConstHour1", "ConstMinute1", "ConstSecond1", "ConstDay2", "ConstHour2",
                               "ConstMinute2", "ConstSecond2", "ConstYear2", "ConstMonth2"});
        CopySumList(*calc);
        break;
    }
    case HDBFieldDefs::kRelation:
        CopyParameters(draft, {"RLID", "RFID"});
        break;
    case HDBFieldDefs::kCheckBoxList:
        CopyParameters(draft, {"Sort", "Necessary", "DefaultCheckAll", "VerticalDirection", "NotReuse"});
        CopyOptions(draft);
        break;
    default:
        break;
    }
}

HDBField* FieldArgument(HArgs& args, int index)
{
    return dynamic_cast<HDBField*>(CommandArgObject(args, index));
}

const HValue* DateSpanPart(HArgs& args, int part)
{
    int64_t numbers[3] = {0, 0, 0};
    const HBasicString<> text = CommandArgText(args, 0);
    if (!ParseNumberTriple(text.GetText(), numbers))
        return CommandNull();
    return CommandInt(static_cast<int32_t>(numbers[part]));
}

// A request parameter SetAccess grants from: "All", "User", "Guest" or a
// user or group id, with a value of digits.
struct AccessGrant {
    std::string target;
    bool write;
};

bool IsDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::vector<AccessGrant> RequestedGrants()
{
    std::vector<AccessGrant> grants;
    const HCGIArgs& list = GetRequestArgs();
    for (HCGIArgs::Position position = list.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        const char* text = item->GetValue().GetString();
        const std::string value = text ? text : "";
        const std::string name = item->GetName().GetText() ? item->GetName().GetText() : "";
        if (!IsDigits(value))
            continue;
        if (StrICmp(name.c_str(), "All") != 0 && StrICmp(name.c_str(), "User") != 0 &&
            StrICmp(name.c_str(), "Guest") != 0 && !IsDigits(name))
            continue;
        // Digits beyond the width of a number still mean "3 or more".
        grants.push_back({name, value.find_first_not_of('0') != std::string::npos &&
                                    (value.size() - value.find_first_not_of('0') > 1 ||
                                     value[value.find_first_not_of('0')] >= '3')});
    }
    return grants;
}

} // namespace

const HValue* HDBFieldCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBFieldCommand> table[] = {
        {"UpdateDraft", 0, &HDBFieldCommand::UpdateDraft},
        {"Add", 0, &HDBFieldCommand::Add},
        {"Modify", 0, &HDBFieldCommand::Modify},
        {"Delete", 0, &HDBFieldCommand::Delete},
        {"AddFromRelationWizard", 0, &HDBFieldCommand::AddFromRelationWizard},
        {"ViewNumber", 0, &HDBFieldCommand::ViewNumber},
        {"ViewInputField", 0, &HDBFieldCommand::ViewInputField},
        {"ViewLookupButton", 0, &HDBFieldCommand::ViewLookupButton},
        {"ViewLookupLink", 0, &HDBFieldCommand::ViewLookupLink},
        {"SetAccess", 1, &HDBFieldCommand::SetAccess},
        {"ViewFieldIterator", 0, &HDBFieldCommand::ViewFieldIterator},
        {"EnableTimeCalcOperation", 0, &HDBFieldCommand::EnableTimeCalcOperation},
        {"TimeCalcResultType", 0, &HDBFieldCommand::TimeCalcResultType},
        {"ContainsMenu", 0, &HDBFieldCommand::ContainsMenu},
        {"ContainsUserMenu", 0, &HDBFieldCommand::ContainsUserMenu},
        {"Copy", 1, &HDBFieldCommand::Copy},
        {"GetDateSpanYear", 1, &HDBFieldCommand::GetDateSpanYear},
        {"GetDateSpanMonth", 1, &HDBFieldCommand::GetDateSpanMonth},
        {"GetDateSpanDay", 1, &HDBFieldCommand::GetDateSpanDay},
        {"IsUserValid", 1, &HDBFieldCommand::IsUserValid},
        {"CutFieldPrefix", 1, &HDBFieldCommand::CutFieldPrefix},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBFieldCommand::UpdateDraft(HArgs&)
{
    std::string typeName = RequestParameterText("Type");
    if (typeName.empty()) {
        const uint32_t did = RequestDID();
        if (!FindDatabase(did))
            return CommandNull();
        HDBField* field = FindField(GetDatabaseInner(did, 1), RequestParameterID("FID"));
        if (!field)
            return CommandNull();
        const HValue* stored = field->GetProperty("Type");
        typeName = stored && stored->GetString() ? stored->GetString() : "";
    }
    HObject* draft = GetGeneralSystem()->GetDraftObject(false);
    if (!draft)
        HTHROW(HServerException, kMissingObject);
    // An unknown type name is a String field, as the field logic reads it.
    int32_t type = HDBFieldDefs::GetTypeFromName(typeName.c_str());
    if (type < 0)
        type = HDBFieldDefs::kString;
    CopyParameters(*draft, {"Name", "Comment"});
    CopyTypeSettings(*draft, type);
    return CommandNull();
}

const HValue* HDBFieldCommand::Add(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(AddField(RequestDID(), GetRequestArgs())));
}

const HValue* HDBFieldCommand::Modify(HArgs&)
{
    RequireFormPost();
    ModifyField(RequestDID(), RequestParameterID("FID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBFieldCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteField(RequestDID(), RequestParameterID("FID"));
    return CommandNull();
}

const HValue* HDBFieldCommand::AddFromRelationWizard(HArgs& args)
{
    if (HDBFieldDefs::GetTypeFromName(RequestParameterText("Type").c_str()) != HDBFieldDefs::kRelation)
        return Add(args);
    RequireFormPost();
    const uint32_t did = RequestDID();
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBField* field = NewField(inner, HDBFieldDefs::kRelation, false);
    HCollection* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    try {
        SetFieldName(inner->GetObject("Fields"), field, RequestParameterText("Name").c_str());
    } catch (...) {
        // A refused name leaves no nameless field behind.
        if (fields)
            fields->Remove(field);
        throw;
    }
    SetFieldComment(field, RequestParameterText("Comment").c_str());
    TouchMTime(inner);
    return CommandInt(static_cast<int32_t>(field->GetID()));
}

const HValue* HDBFieldCommand::ViewNumber(HArgs& args)
{
    if (args.GetCount() > 4)
        return CommandNull();
    HBasicString<> text;
    FormatNumberDisplay(CommandArg(args, 0), CommandArgInt(args, 1), !CommandArgIsEmpty(args, 2), CommandArg(args, 3),
                        text);
    return CommandText(text);
}

const HValue* HDBFieldCommand::ViewInputField(HArgs& args)
{
    HDBField* field = FieldArgument(args, 0);
    if (!field)
        return CommandNull();
    HObject* record = CommandArgObject(args, 1);
    if (record && !InterfaceOf<HRecord>(record))
        record = nullptr;
    const HBasicString<> mode = CommandArgText(args, 2);
    WriteFieldInput(*field, record, ReadInputMode(mode.GetText()), CommandArg(args, 3));
    return CommandNull();
}

const HValue* HDBFieldCommand::ViewLookupButton(HArgs& args)
{
    HDBField* field = FieldArgument(args, 0);
    if (!field)
        return CommandNull();
    const HBasicString<> formView = CommandArgText(args, 1);
    WriteLookupButtons(*field, formView.GetText(), !CommandArgIsEmpty(args, 2));
    return CommandNull();
}

const HValue* HDBFieldCommand::ViewLookupLink(HArgs& args)
{
    HDBField* field = FieldArgument(args, 0);
    if (!CommandArgIsEmpty(args, 3) || !field)
        return CommandNull();
    const uint32_t did = RequestDID();
    std::vector<HDBFieldRelation*> relations;
    CollectShownRelations(did, field, CommandArgInt(args, 2) != 0, relations);
    for (HDBFieldRelation* relation : relations) {
        WriteOutput("&nbsp;");
        WriteRelationLinkHtml(did, CommandArgInt(args, 1), relation);
    }
    return CommandNull();
}

const HValue* HDBFieldCommand::SetAccess(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    RequireFormPost();
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    const std::vector<AccessGrant> grants = RequestedGrants();
    const std::vector<uint32_t> fids = RequestParameterIDs("FIDs");
    // Every named field exists before the first is changed.
    for (uint32_t fid : fids) {
        if (!FindField(inner, fid))
            HTHROW(HServerException, kMissingObject);
    }
    for (uint32_t fid : fids) {
        HDBBaseAccess* setting = GetFieldAccessSetting(inner, fid);
        setting->RemoveAllValues();
        for (const char* name : {"All", "User", "Guest"})
            setting->RemoveProperty(name);
        for (const AccessGrant& grant : grants)
            SetObjectAccessEntry(inner, setting, grant.target.c_str(), true, grant.write);
    }
    return CommandNull();
}

const HValue* HDBFieldCommand::ViewFieldIterator(HArgs& args)
{
    HObject* inner = GetDatabaseInner(CommandArgID(args, 0), 1);
    const HBasicString<> which = CommandArgText(args, 1);
    const bool all = CommandArgInt(args, 2) != 0;
    if (StrICmp(which.GetText(), "All") == 0)
        return CommandObject(MakeViewFieldIterator(inner, all));
    return CommandObject(MakeFormViewFieldIterator(inner, CommandArgID(args, 1), all));
}

const HValue* HDBFieldCommand::EnableTimeCalcOperation(HArgs& args)
{
    const HBasicString<> name = CommandArgText(args, 2);
    const int32_t op = HDBOperatorDefs::GetOperatorFromName(name.GetText());
    return CommandTruth(IsTimeCalcOperationValid(RequestDID(), CommandArg(args, 0), CommandArg(args, 1), op));
}

const HValue* HDBFieldCommand::TimeCalcResultType(HArgs& args)
{
    int32_t type = -1;
    if (HDBField* field = FieldArgument(args, 0)) {
        type = GetTimeCalcResultTypeOf(field);
    } else if (args.GetCount() >= 2) {
        HObject* inner = GetDatabaseInner(CommandArgID(args, 0), 1);
        if (args.GetCount() >= 4) {
            const HBasicString<> name = CommandArgText(args, 3);
            type = GetOperationResultType(inner, CommandArg(args, 1), CommandArg(args, 2),
                                          HDBOperatorDefs::GetOperatorFromName(name.GetText()));
        } else {
            type = GetTimeCalcResultTypeByFID(inner, CommandArgID(args, 1));
        }
    }
    if (type == kDateSpanResult)
        return CommandText("DateSpan");
    const char* name = HDBFieldDefs::GetTypeName(type);
    return CommandText(name ? name : "");
}

const HValue* HDBFieldCommand::ContainsMenu(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    HVector* list = object ? InterfaceOf<HVector>(object) : nullptr;
    if (!list)
        return CommandNull();
    const HBasicString<> text = CommandArgText(args, 1);
    const char* wanted = text.GetText();
    for (int32_t i = 0, count = list->GetCount(); i < count; ++i) {
        const char* item = list->GetAt(i)->GetString();
        if (std::strcmp(item ? item : "", wanted) == 0)
            return CommandTrue();
    }
    return CommandNull();
}

const HValue* HDBFieldCommand::ContainsUserMenu(HArgs& args)
{
    HDBField* field = FieldArgument(args, 0);
    if (!field)
        return CommandNull();
    if (HObject* user = CommandArgObject(args, 1))
        return CommandTruth(IsUserInUserField(field, user));
    const HValue& name = CommandArg(args, 1);
    if (name.GetTag() != HValue::kString || name.IsEmpty())
        return CommandNull();
    return CommandTruth(IsUserNameInUserField(field, name.GetString()));
}

const HValue* HDBFieldCommand::Copy(HArgs& args)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyField(RequestParameterID("did"), CommandArgID(args, 0))));
}

const HValue* HDBFieldCommand::GetDateSpanYear(HArgs& args)
{
    return DateSpanPart(args, 0);
}

const HValue* HDBFieldCommand::GetDateSpanMonth(HArgs& args)
{
    return DateSpanPart(args, 1);
}

const HValue* HDBFieldCommand::GetDateSpanDay(HArgs& args)
{
    return DateSpanPart(args, 2);
}

const HValue* HDBFieldCommand::IsUserValid(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    return CommandInt(object && IsUpToDate(object) ? 1 : 0);
}

const HValue* HDBFieldCommand::CutFieldPrefix(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    return CommandInt(static_cast<int32_t>(ParseFieldRef(text.GetText())));
}
