// Script edits (see DBScriptEdits.h).
#include "QVObject/db/catalogue/DBScriptEdits.h"

#include <cstdlib>
#include <cstring>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds, changes and deletes a database's saved scripts. The entry points taking a database id
// follow one path: design right, inner object, script list, edit, "MTime". Adding and changing
// share SetScriptSettings, which makes its own checks before its first write.
constexpr int kMissingObject = 501;
constexpr int kWrongClass = 502;
constexpr int kNameTaken = 13880;

bool IsDigits(const char* text)
{
    // Empty text is not a number, which lets SetScriptSettings treat it as removing the sort
    // field.
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

HDBScripts* ScriptList(HObject* inner, bool create)
{
    // With create, a missing list is made, so a failed cast means a child of another class (502).
    // Without it, a missing list and one of another class both end as 501.
    HObject* list = create ? GetChildObject(inner, "Scripts", IFACE_COLLECTION, HDBScripts::kClassName)
                           : inner->GetObject("Scripts");
    auto* scripts = dynamic_cast<HDBScripts*>(list);
    if (!scripts)
        HTHROW(HServerException, create ? kWrongClass : kMissingObject);
    return scripts;
}

} // namespace

void SetScriptSettings(HDBScripts* list, HDBScript* script, const char* name, uint32_t queryID, uint32_t viewID,
                       const char* sortField, bool order)
{
    // Checked here as well because this function can be called directly, without AddScript or
    // ModifyScript.
    RequireDesignRightOf(list);
    const char* text = name ? name : "";
    CheckUTF8Input(text);
    try {
        // The script's own id is excluded, so saving it under its present name passes. The int
        // thrown for a taken name becomes an HQVException here.
        CheckUniqueChildName(list, text, kNameTaken, script->GetID());
    } catch (int) {
        HTHROW(HQVException, kNameTaken);
    }
    script->SetName(text);
    script->SetQuery(queryID);
    script->SetView(viewID);
    const char* sort = sortField ? sortField : "";
    // "17" is stored as the id 17, "17a" as a field name.
    if (IsDigits(sort))
        script->SetSortFieldID(static_cast<uint32_t>(std::strtoul(sort, nullptr, 10)));
    else if (*sort)
        script->SetSortFieldName(sort);
    else
        script->RemoveSortField();
    script->SetOrder(order);
}

HDBScript* AddScript(uint32_t did, const char* name, uint32_t queryID, uint32_t viewID, const char* sortField,
                     bool order)
{
    RequireDesignRight(did);
    CheckUTF8Input(name ? name : "");
    HObject* inner = GetDatabaseInner(did, 0);
    HDBScripts* list = ScriptList(inner, true);
    // The name is checked before the new script is listed.
    try {
        // Nothing is excluded, as the new script does not exist yet. A taken name thus leaves no
        // half-made script in the list; SetScriptSettings repeats the test later with the script's
        // id.
        CheckUniqueChildName(list, name ? name : "", kNameTaken, 0);
    } catch (int) {
        HTHROW(HQVException, kNameTaken);
    }
    auto* script = dynamic_cast<HDBScript*>(CreateObjectByClassName(HDBScript::kClassName, list));
    if (!script || !list->AddTail(script))
        HTHROW(HServerException, kWrongClass);
    TouchMTime(inner);
    SetScriptSettings(list, script, name, queryID, viewID, sortField, order);
    return script;
}

HDBScript* ModifyScript(uint32_t did, uint32_t scriptID, const char* name, uint32_t queryID, uint32_t viewID,
                        const char* sortField, bool order)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBScripts* list = ScriptList(inner, false);
    HDBScript* script = list->GetScript(scriptID);
    if (!script)
        HTHROW(HServerException, kMissingObject);
    SetScriptSettings(list, script, name, queryID, viewID, sortField, order);
    // Comes after the settings, so a refused change leaves "MTime" as it was.
    TouchMTime(inner);
    return script;
}

void DeleteScript(uint32_t did, uint32_t scriptID)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    // Reads the child directly instead of through ScriptList, so a missing list or script is no
    // error; "MTime" is touched even then.
    if (auto* list = dynamic_cast<HDBScripts*>(inner->GetObject("Scripts")); list && list->ContainsID(scriptID))
        list->RemoveByID(scriptID);
    TouchMTime(inner);
}
