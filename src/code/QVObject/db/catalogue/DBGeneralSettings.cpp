// A database's general settings (see DBGeneralSettings.h).
#include "QVObject/db/catalogue/DBGeneralSettings.h"

#include <string>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/DBManagerForm.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

// Writes a posted settings form to a database's catalogue entry and to its inner object, and
// offers the unit and comment parts as separate steps. The main function reads and checks the form
// first, then has the managers stored, and only then writes the name, memo, unit and lock time and
// changes the parent folder. Form texts go through one helper that turns an absent parameter into
// an empty string.
constexpr int kNameUsed = 13701;
constexpr int kTargetDenied = 13791;

} // namespace

// The answer is a copy and never null, so callers compare it and take c_str() without a test. Hold
// the string in a variable for as long as its pointer is used.
std::string ParameterText(const HProperties& parameters, const char* name)
{
    const char* text = GetValueText(ArgumentValue(parameters, name));
    return text ? text : "";
}

// Storing one property removes the other, so the two never contradict each other. "Dummy" with
// "pcs" stores UnitString "pcs" and drops UnitOption; an absent option reads as "", which is not
// "dummy", so "" is stored as UnitOption and UnitString goes.
void SetRecordUnit(HObject* inner, const HProperties& parameters)
{
    auto* target = InterfaceOf<HTarget>(inner);
    const std::string option = ParameterText(parameters, "UnitOption");
    if (StrICmp(option.c_str(), "dummy") != 0) {
        target->SetProperty("UnitOption", option.c_str());
        target->RemoveProperty("UnitString");
        return;
    }
    const std::string unit = ParameterText(parameters, "UnitString");
    CheckUTF8Input(unit.c_str());
    target->SetProperty("UnitString", unit.c_str());
    target->RemoveProperty("UnitOption");
}

void SetDefaultCommentSettings(HObject* inner)
{
    HObject* config = GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object");
    auto* target = InterfaceOf<HTarget>(config);
    target->SetProperty("DisableSimpleReply", 0);
    target->SetProperty("SimpleReplyName", GetSimpleReplyName());
    target->SetProperty("IsValid", 1);
}

void SetDatabaseGeneral(uint32_t did, const HProperties& parameters)
{
    HDBDatabase* database = GetDatabase(did);
    RequireDesignRight(did);
    RequireFormPost();
    const std::string nameText = ParameterText(parameters, "Name");
    const char* name = nameText.c_str();
    CheckUTF8Input(name);
    // SetRecordUnit makes this check too, but only after the name and memo are written; here a bad
    // unit is refused while nothing has changed.
    if (StrICmp(ParameterText(parameters, "UnitOption").c_str(), "dummy") == 0)
        CheckUTF8Input(ParameterText(parameters, "UnitString").c_str());
    HDBFolder* current = dynamic_cast<HDBFolder*>(database->GetRelation("Parent"));
    const uint32_t folderID = ArgumentValue(parameters, "PID").GetDWord();
    HDBFolder* target = nullptr;
    // An entry without a parent folder takes this branch for any PID, and PID 0 ends in
    // GetDBFolder's 501. A target left null means no move below.
    if (!current || folderID != current->GetID()) {
        target = GetDBFolder(folderID);
        if (FolderRefusesActingUser(target))
            HTHROW(HQVException, kTargetDenied);
        IsNameUsed(target, name, kNameUsed, 0);
    } else {
        // The database's own id is passed along so that keeping its name is no clash.
        IsNameUsed(current, name, kNameUsed, did);
    }
    // The managers last among the checks: a refused manager form leaves
    // the stored managers as they were.
    SetEditAccess(did, ArgumentValue(parameters, "Admin").GetInt() != 0, parameters);

    HObject* inner = GetDatabaseInner(did, 0);
    auto* settings = InterfaceOf<HTarget>(inner);
    TouchMTime(inner);
    const std::string memoText = ParameterText(parameters, "Memo");
    const char* memo = memoText.c_str();
    for (HTarget* object : {static_cast<HTarget*>(database), settings}) {
        object->SetProperty("Name", name);
        object->SetProperty("Memo", memo);
    }
    SetRecordUnit(inner, parameters);
    settings->SetProperty("MemoHtml", ParameterText(parameters, "MemoHtml").c_str());
    settings->SetProperty("LockTime", ArgumentValue(parameters, "LockTime"));
    if (target) {
        GetRelationObject(target, "Databases", RELATION_LIST, "Parent", "Relation");
        database->RemoveRelation("Parent");
        if (!database->AddRelation("Parent", target, "Databases", RELATION_LIST_LINK))
            HTHROW(HServerException, 501);
    }
}
