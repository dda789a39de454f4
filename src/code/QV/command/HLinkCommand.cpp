// The command object "Link" (see HLinkCommand.h).
#include "QV/command/HLinkCommand.h"

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/link/LinkLogic.h"
#include "QVObject/link/LinkStore.h"

namespace {

uint32_t ID(const char* name)
{
    return RequestParameter(name).GetDWord();
}

// The integer of every request parameter of that name.
struct AllIDs : HDWordArray {
    explicit AllIDs(const char* name) { GetArgumentIDs(name, GetRequestArgs(), *this); }
};

} // namespace

const HValue* HLinkCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HLinkCommand> table[] = {
        {"AddLink", 0, &HLinkCommand::AddLink},
        {"ModifyLink", 0, &HLinkCommand::ModifyLink},
        {"DeleteLink", 0, &HLinkCommand::DeleteLink},
        {"Draft", 0, &HLinkCommand::Draft},
        {"MoveLinks", 0, &HLinkCommand::MoveLinks},
        {"AddCategory", 0, &HLinkCommand::AddCategory},
        {"ModifyCategory", 0, &HLinkCommand::ModifyCategory},
        {"DeleteCategory", 0, &HLinkCommand::DeleteCategory},
        {"DeleteAll", 0, &HLinkCommand::DeleteAll},
        {"GetAppCategory", 1, &HLinkCommand::GetAppCategory},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HLinkCommand::AddLink(HArgs&)
{
    return CommandInt(static_cast<int32_t>(HLinkLogic::AddLink(ID("CID"), GetRequestArgs())));
}

const HValue* HLinkCommand::ModifyLink(HArgs&)
{
    HLinkLogic::ModifyLink(ID("LID"), ID("OLDCID"), ID("NEWCID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HLinkCommand::DeleteLink(HArgs&)
{
    HLinkLogic::DeleteLinks(AllIDs("LID"));
    return CommandNull();
}

const HValue* HLinkCommand::Draft(HArgs&)
{
    HLinkLogic::SaveLinkDraft(GetRequestArgs());
    return CommandNull();
}

const HValue* HLinkCommand::MoveLinks(HArgs&)
{
    const uint32_t from = ID("FCID");
    const uint32_t to = ID("TCID");
    if (from != to)
        HLinkLogic::MoveLinks(AllIDs("LID"), from, to);
    return CommandNull();
}

const HValue* HLinkCommand::AddCategory(HArgs&)
{
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> memo(RequestParameter("Memo").GetString());
    return CommandInt(static_cast<int32_t>(HLinkLogic::AddCategory(name.GetText(), memo.GetText())));
}

const HValue* HLinkCommand::ModifyCategory(HArgs&)
{
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> memo(RequestParameter("Memo").GetString());
    HLinkLogic::ModifyCategory(ID("CID"), name.GetText(), memo.GetText());
    return CommandNull();
}

const HValue* HLinkCommand::DeleteCategory(HArgs&)
{
    HLinkLogic::DeleteCategory(ID("CID"));
    return CommandNull();
}

const HValue* HLinkCommand::DeleteAll(HArgs&)
{
    HLinkLogic::DeleteAll();
    return CommandNull();
}

const HValue* HLinkCommand::GetAppCategory(HArgs& args)
{
    return CommandObject(HLinkLogic::FindAppEntry(CommandArgText(args, 0).GetText()));
}
