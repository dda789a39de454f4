// A new database from the new-database form (see DBCreateFromForm.h).
#include "QVObject/db/catalogue/DBCreateFromForm.h"

#include <string>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBManagerForm.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBGeneralSettings.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/tasks/DBTaskWizard.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kNameUsed = 13701;
constexpr int kNoColumns = 13706;
constexpr int kUnknownType = 13702;
constexpr const char* kVoteLabel = "投票する";

using Type = HDBFieldDefs::Type;

// Builds the name of a numbered form parameter: "Type" and 3 give "Type3".
std::string Column(const char* prefix, int32_t column)
{
    return prefix + std::to_string(column);
}

// What a field of the type made from the form starts with.
void SetTypeDefaults(HDBField* field, int32_t type)
{
    // Types without a case here keep whatever NewField gave them.
    switch (type) {
    case Type::kString:
    case Type::kURL:
        field->SetProperty("Size", 50);
        break;
    case Type::kText:
        field->SetProperty("Cols", 50);
        field->SetProperty("Rows", 5);
        break;
    case Type::kImage:
        field->SetProperty("Size", 50);
        field->SetProperty("Ext", "gif;jpeg;jpg;png");
        break;
    case Type::kNumbering:
        field->SetProperty("Start", 1);
        field->SetProperty("NextNumber", 1);
        field->SetProperty("NotDuplicateInternal", 1);
        // The field's index object is put in place before "ValidIndex" marks it as usable.
        GetChildObject(field, "Index", IFACE_MAP, HDBIndexMap::kClassName);
        field->SetProperty("ValidIndex", 1);
        break;
    case Type::kTimeSpan:
        for (const char* unit : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"})
            field->SetProperty(unit, 1);
        break;
    case Type::kCountButton:
        field->SetProperty("CountButtonType", "Vote");
        field->SetProperty("CountButtonOn", kVoteLabel);
        field->SetProperty("CountButtonOff", (std::string(kVoteLabel) + "を取り消す").c_str());
        break;
    default:
        break;
    }
}

// Name, type and memo are copied from the catalogue entry, not read from the form, so the entry
// must have them before this runs. "MemoHtml" is written to the inner object only.
void FillInner(HDBDatabase* database, HObject* inner, const HProperties& parameters)
{
    auto* target = InterfaceOf<HTarget>(inner);
    for (const char* name : {"Name", "Type", "Memo"})
        target->SetProperty(name, *database->HTarget::GetProperty(name));
    SetRecordUnit(inner, parameters);
    target->SetProperty("MemoHtml", ParameterText(parameters, "MemoHtml").c_str());
    TouchMTime(inner, "CTime");
    SetUserIDAndName(inner, "UID", "Creater", nullptr, nullptr);
    TouchMTime(inner);
}

} // namespace

void CreateFormFields(HObject* inner, const HProperties& parameters)
{
    const int32_t columns = ArgumentValue(parameters, "Cols").GetInt();
    // Columns count from 1, and a skipped one leaves a gap in the parameter numbers, not in the
    // fields: "Cols" 3 with "NoUse2" set makes fields from columns 1 and 3. A count of 0 or less
    // makes none.
    for (int32_t column = 1; column <= columns; ++column) {
        if (ArgumentValue(parameters, Column("NoUse", column).c_str()).GetInt() != 0)
            continue;
        const int32_t type = HDBFieldDefs::GetTypeFromName(ParameterText(parameters, Column("Type", column).c_str()).c_str());
        // The fields of earlier columns already exist when this is thrown. Nothing is undone here;
        // CreateDatabaseFromForm discards the whole database.
        if (type < 0)
            HTHROW(HQVException, kUnknownType);
        HDBField* field = NewField(inner, type, false);
        SetFieldName(InterfaceOf<HTarget>(inner)->GetObject("Fields"), field,
                     ParameterText(parameters, Column("Name", column).c_str()).c_str());
        field->SetProperty("Comment", ParameterText(parameters, Column("Comment", column).c_str()).c_str());
        SetTypeDefaults(field, type);
    }
}

uint32_t CreateDatabaseFromForm(const HProperties& parameters, const HDBFieldsFromUpload& fromUpload,
                                const HDBTaskWizardAdditions& taskAdditions)
{
    // The form, the folder, the name and the column count are all checked before NewDatabase, so a
    // refusal up to there has nothing to take back.
    RequireFormPost();
    const uint32_t folderID = ArgumentValue(parameters, "ID").GetDWord();
    HDBFolder* folder = folderID == 0 ? GetRootFolder() : GetDBFolder(folderID);
    const std::string nameText = ParameterText(parameters, "Name");
    const char* name = nameText.c_str();
    CheckUTF8Input(name);
    IsNameUsed(folder, name, kNameUsed, 0);
    // An upload brings its own fields, so "Cols" counts only without one.
    if (!fromUpload && ArgumentValue(parameters, "Cols").GetInt() < 1)
        HTHROW(HQVException, kNoColumns);

    HDBDatabase* database = NewDatabase(folder);
    // These properties must be set before FillInner, which copies them from the entry to the inner
    // object.
    database->SetProperty("Name", name);
    database->SetProperty("Type", "Card");
    database->SetProperty("Memo", ArgumentValue(parameters, "Memo"));
    const uint32_t did = database->GetID();
    // Forgets the entry itself when the store cannot be made.
    HObject* inner = CreateDatabaseStoreAndInner(database);
    // The try begins only after the store is made, since a failure in making it is already cleaned
    // up there. From here on, any exception, also one from the two callbacks, discards the
    // database and is thrown on unchanged.
    try {
        FillInner(database, inner, parameters);
        if (fromUpload) {
            // The callback gets only the id, so the entry, the store and the inner object must
            // exist by now.
            fromUpload(did);
        } else {
            CreateFormFields(inner, parameters);
            // Without a login there is no user to base the managers on, so the manager parameters
            // are left unread.
            if (GetGeneralSystem()->IsLoggedIn())
                SetEditAccess(did, false, parameters);
        }
        inner = GetDatabaseInner(did, 0);
        InterfaceOf<HTarget>(inner)->SetProperty("RepairedCreateTimeIndex", 1);
        SetDefaultCommentSettings(inner);
        // The wizard runs after the fields are made because it works on them, and the ids it finds
        // are what taskAdditions receives. A database made from an upload never gets here,
        // whatever "TaskWizard" says.
        if (!fromUpload && ArgumentValue(parameters, "TaskWizard").GetInt() != 0) {
            const HDBTaskFieldIDs fields = RunTaskWizard(did, parameters);
            if (taskAdditions)
                taskAdditions(did, fields);
        }
    } catch (...) {
        DiscardNewDatabase(database);
        throw;
    }
    // Logged last, so a database that was discarded on the way leaves no "Create" entry.
    WriteLifecycleLog("Create", database);
    return did;
}
