// The command object "DBFolder" (see HDBFolderCommand.h).
#include "QV/dbcommand/HDBFolderCommand.h"

#include <cstdlib>
#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kNoArgument = 301;

const HValue* CommandValue(const HValue& value)
{
    if (value.GetTag() == HValue::kEmpty)
        return CommandNull();
    return &(GetScriptResult() = value);
}

// The id after the prefix when the name is the prefix (ASCII case ignored)
// followed by decimal digits only.
bool PrefixedID(const char* name, const char* prefix, uint32_t& id)
{
    const size_t length = std::strlen(prefix);
    if (StrNICmp(name, prefix, length) != 0)
        return false;
    const char* digits = name + length;
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits, &end, 10);
    if (*end != '\0')
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

} // namespace

const HValue* HDBFolderCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBFolderCommand> table[] = {
        {"Add", 0, &HDBFolderCommand::Add},
        {"Modify", 0, &HDBFolderCommand::Modify},
        {"Delete", 0, &HDBFolderCommand::Delete},
        {"Open", 0, &HDBFolderCommand::Open},
        {"SetAccess", 0, &HDBFolderCommand::SetAccess},
        {"ExistAliveDatabase", 0, &HDBFolderCommand::ExistAliveDatabase},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBFolderCommand::Add(HArgs&)
{
    RequireFormPost();
    AddDBFolder(RequestParameterID("ID"), RequestParameterText("Name").c_str(), RequestParameterText("Memo").c_str(),
                RequestParameterText("MemoHtml").c_str());
    return CommandNull();
}

const HValue* HDBFolderCommand::Modify(HArgs&)
{
    RequireFormPost();
    ModifyDBFolder(RequestParameterID("ID"), RequestParameterID("PID"), RequestParameterText("Name").c_str(),
                   RequestParameterText("Memo").c_str(), RequestParameterText("MemoHtml").c_str());
    if (!GetGeneralSystem()->IsLoggedIn())
        SaveOpenFolderCookie();
    return CommandNull();
}

const HValue* HDBFolderCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteDBFolder(RequestParameterID("ID"));
    return CommandNull();
}

const HValue* HDBFolderCommand::Open(HArgs&)
{
    HVector* list = GetOpenFolderList();
    const HValue next = RequestParameter("ID");
    HValue answer = next;
    bool changed = true;
    if (GetRequestArgs().Find("Plus")) {
        OpenAllFolders(list);
    } else if (GetRequestArgs().Find("Minus")) {
        ClearOpenFolders(list);
        answer = HValue();
    } else {
        changed = false;
        const HCGIArgs& request = GetRequestArgs();
        for (auto position = request.GetHeadPosition(); position && !changed; position = position->pNext) {
            const char* name = HCGIArgs::ItemAt(position)->GetName().GetText();
            uint32_t id = 0;
            if (PrefixedID(name, "Plus", id)) {
                AddOpenFolder(list, id);
            } else if (PrefixedID(name, "Minus", id)) {
                answer = CloseFolder(list, id, next);
            } else if (PrefixedID(name, "Open", id)) {
                AddOpenFolder(list, next.GetDWord());
                answer = HValue().SetInt(static_cast<int32_t>(id));
            } else {
                continue;
            }
            changed = true;
        }
    }
    if (changed && !list)
        SaveOpenFolderCookie();
    return CommandValue(answer);
}

const HValue* HDBFolderCommand::SetAccess(HArgs&)
{
    RequireFormPost();
    SetDBFolderAccess(GetDBFolder(RequestParameterID("ID")), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBFolderCommand::ExistAliveDatabase(HArgs& args)
{
    if (args.GetCount() < 1)
        HTHROW(HServerException, kNoArgument);
    auto* folder = dynamic_cast<HDBFolder*>(CommandArgObject(args, 0));
    if (!folder)
        return CommandFalse();
    // The answer says whether a database of the folder is alive, which the
    // tree shows to whoever may see the folder.
    bool alive = false;
    EveryCollectionMember(folder->GetRelation("Databases"), [&](HObject* database) {
        alive = alive || !IsDeleted(database);
    });
    return CommandBoolean(alive);
}
