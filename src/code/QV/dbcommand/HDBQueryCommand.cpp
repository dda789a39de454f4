// The "Query" area's methods (see the header). The edits check the query
// edit right themselves; removing a query and changing rights also need the
// session's posted form.
#include "QV/dbcommand/HDBQueryCommand.h"

#include <string>
#include <vector>

#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBQueryEdits.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int32_t kWarningQueryCount = 20;

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// Whether the user may see the database's records at all; what he may not
// see has no queries for him.
bool MayReadDatabase(uint32_t did)
{
    return did != 0 && CanReadRecordsByDID(did, true);
}

} // namespace

const HValue* HDBQueryCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBQueryCommand> table[] = {
        {"ExistUsableQuery", 0, &HDBQueryCommand::ExistUsableQuery},
        {"IsUsableQuery", 0, &HDBQueryCommand::IsUsableQuery},
        {"GetWarningQueryCount", 0, &HDBQueryCommand::GetWarningQueryCount},
        {"IsExceedQueryCount", 0, &HDBQueryCommand::IsExceedQueryCount},
        {"Add", 0, &HDBQueryCommand::Add},
        {"Modify", 0, &HDBQueryCommand::Modify},
        {"Copy", 0, &HDBQueryCommand::Copy},
        {"Delete", 0, &HDBQueryCommand::Delete},
        {"SetAccess", 0, &HDBQueryCommand::SetAccess},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBQueryCommand::ExistUsableQuery(HArgs&)
{
    const uint32_t did = RequestDID();
    if (!MayReadDatabase(did))
        return CommandNull();
    if (IsQueryEditAllowedByDID(did))
        return CommandTrue();
    bool usable = false;
    EveryCollectionMember(FindQueriesByDID(did), [&](HObject* query) {
        usable = usable || IsQueryReadable(did, query->GetID(), 0) != 0;
    });
    return CommandTruth(usable);
}

const HValue* HDBQueryCommand::IsUsableQuery(HArgs& args)
{
    const uint32_t did = RequestDID();
    if (!MayReadDatabase(did))
        return CommandNull();
    const HBasicString<> text = CommandArgText(args, 0);
    if (StrICmp(text.GetText() ? text.GetText() : "", "all") == 0)
        return CommandTruth(IsQueryEditAllowedByDID(did));
    const uint32_t id = CommandArgID(args, 0);
    if (id == 0)
        return CommandTrue();
    return CommandTruth(IsQueryReadable(did, id, 0) != 0);
}

const HValue* HDBQueryCommand::GetWarningQueryCount(HArgs&)
{
    return CommandInt(kWarningQueryCount);
}

const HValue* HDBQueryCommand::IsExceedQueryCount(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    return CommandBoolean(MayReadDatabase(did) && IsQueryCountExceeded(did));
}

const HValue* HDBQueryCommand::Add(HArgs&)
{
    const uint32_t id = AddQuery(RequestDID(), RequestParameterText("Name").c_str(), GetSearchConditionParameter());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBQueryCommand::Modify(HArgs&)
{
    ModifyQuery(RequestDID(), RequestParameterID("QID"), RequestParameterText("Name").c_str(),
                GetSearchConditionParameter());
    return CommandNull();
}

const HValue* HDBQueryCommand::Copy(HArgs&)
{
    return CommandInt(static_cast<int32_t>(CopyQuery(RequestDID(), RequestParameterID("QID"))));
}

const HValue* HDBQueryCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteQuery(RequestDID(), RequestParameterID("QID"));
    return CommandNull();
}

const HValue* HDBQueryCommand::SetAccess(HArgs&)
{
    RequireFormPost();
    SetQueryAccess(RequestDID(), RequestParameterTexts("QIDs"), GetRequestArgs());
    return CommandNull();
}
