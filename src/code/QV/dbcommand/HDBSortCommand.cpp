#include "QV/dbcommand/HDBSortCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/sorts/DBSortDefinitions.h"
#include "TXTools/process/HException.h"

const HValue* HDBSortCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBSortCommand> table[] = {
        {"Add", 0, &HDBSortCommand::Add},
        {"Modify", 0, &HDBSortCommand::Modify},
        {"Delete", 0, &HDBSortCommand::Delete},
        {"CheckAlive", 0, &HDBSortCommand::CheckAlive},
        {"EnableAccess", 0, &HDBSortCommand::EnableAccess},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBSortCommand::Add(HArgs&)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(AddSort(RequestParameterID("DID"), GetRequestArgs())));
}

const HValue* HDBSortCommand::Modify(HArgs&)
{
    RequireFormPost();
    EditSort(RequestParameterID("DID"), RequestParameterID("SID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBSortCommand::Delete(HArgs&)
{
    RequireFormPost();
    DeleteSort(RequestParameterID("DID"), RequestParameterID("SID"));
    return CommandNull();
}

const HValue* HDBSortCommand::CheckAlive(HArgs& args)
{
    return CommandInt(AreSortFieldsPresent(RequestParameterID("DID"), CommandArgID(args, 0)));
}

const HValue* HDBSortCommand::EnableAccess(HArgs& args)
{
    return CommandInt(AreSortFieldsReadableByDID(RequestParameterID("DID"), CommandArgID(args, 0)));
}

void CheckIdentifierName(const char* text)
{
    if (!text || !text[0])
        HTHROW(HServerException, 10201);
    for (const char* c = text; *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter && !(*c >= '0' && *c <= '9') && *c != '_')
            HTHROW(HServerException, 10201);
    }
}
