// A database's general settings (see DBGeneralSettings.h).
#include "QVObject/db/catalogue/DBGeneralSettings.h"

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

namespace {

constexpr int kNameUsed = 13701;
constexpr int kTargetDenied = 13791;

const char* Text(const HProperties& parameters, const char* name)
{
    const char* text = ArgumentValue(parameters, name).GetText();
    return text ? text : "";
}

} // namespace

void SetRecordUnit(HObject* inner, const HProperties& parameters)
{
    auto* target = InterfaceOf<HTarget>(inner);
    const char* option = Text(parameters, "UnitOption");
    if (StrICmp(option, "dummy") != 0) {
        target->SetProperty("UnitOption", option);
        target->RemoveProperty("UnitString");
        return;
    }
    const char* unit = Text(parameters, "UnitString");
    CheckUTF8Input(unit);
    target->SetProperty("UnitString", unit);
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
    const char* name = Text(parameters, "Name");
    CheckUTF8Input(name);
    if (StrICmp(Text(parameters, "UnitOption"), "dummy") == 0)
        CheckUTF8Input(Text(parameters, "UnitString"));
    HDBFolder* current = dynamic_cast<HDBFolder*>(database->GetRelation("Parent"));
    const uint32_t folderID = ArgumentValue(parameters, "PID").GetDWord();
    HDBFolder* target = nullptr;
    if (!current || folderID != current->GetID()) {
        target = GetDBFolder(folderID);
        if (FolderRefusesActingUser(target))
            HTHROW(HQVException, kTargetDenied);
        IsNameUsed(target, name, kNameUsed, 0);
    } else {
        IsNameUsed(current, name, kNameUsed, did);
    }
    // The managers last among the checks: a refused manager form leaves
    // the stored managers as they were.
    SetEditAccess(did, ArgumentValue(parameters, "Admin").GetInt() != 0, parameters);

    HObject* inner = GetDatabaseInner(did, 0);
    auto* settings = InterfaceOf<HTarget>(inner);
    TouchMTime(inner);
    const char* memo = Text(parameters, "Memo");
    for (HTarget* object : {static_cast<HTarget*>(database), settings}) {
        object->SetProperty("Name", name);
        object->SetProperty("Memo", memo);
    }
    SetRecordUnit(inner, parameters);
    settings->SetProperty("MemoHtml", Text(parameters, "MemoHtml"));
    settings->SetProperty("LockTime", ArgumentValue(parameters, "LockTime"));
    if (target) {
        GetRelationObject(target, "Databases", RELATION_LIST, "Parent", "Relation");
        database->RemoveRelation("Parent");
        if (!database->AddRelation("Parent", target, "Databases", RELATION_LIST_LINK))
            HTHROW(HServerException, 501);
    }
}
