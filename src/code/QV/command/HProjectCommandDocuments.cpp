// The command object "Project" (see HProjectCommand.h): documents,
// comments, drafts, the user's view of the tree and the page helpers.
#include <algorithm>
#include <string>
#include <vector>

#include "QV/command/HProjectCommand.h"
#include "QV/command/ProjectCommandValues.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectCollection.h"
#include "QVObject/project/HProjectSearch.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectComments.h"
#include "QVObject/project/ProjectDocuments.h"
#include "QVObject/project/ProjectDrafts.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectPaths.h"
#include "QVObject/project/ProjectProgress.h"
#include "QVObject/project/ProjectStore.h"
#include "objects/model/HArgs.h"
#include "script/ScriptNames.h"

using namespace ProjectCommandValues;

namespace ProjectCommandValues {

HDate PageDate(const char* name)
{
    const HValue value = LookupValue(name);
    const HDate* date = value.GetDate();
    return date ? *date : HDate::None();
}

HFileItem* FirstUpload()
{
    HMultiPart& uploads = GetMultiPart();
    const auto head = uploads.GetHeadPosition();
    return head ? HMultiPart::ItemAt(head) : nullptr;
}

} // namespace ProjectCommandValues

namespace {

uint32_t Pid()
{
    return RequestParameter("PID").GetDWord();
}

uint32_t Did()
{
    return RequestParameter("DID").GetDWord();
}

// An argument present but of another kind than an object.
bool IsOtherThanObject(HArgs& args, int index)
{
    return index < args.GetCount() && !CommandArgObject(args, index);
}

} // namespace

const HValue* HProjectCommand::AddComment(HArgs&)
{
    const uint32_t id = HProjectLogic::AddComment(Pid(), Did(), Text("Comment").GetText(), Text("Group").GetText(),
                                                  RequestParameter("Reply").GetDWord(), RequestParameterIDs("TUID"),
                                                  RequestParameterIDs("File"));
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::DeleteComment(HArgs&)
{
    HProjectLogic::DeleteComment(Pid(), Did(), RequestParameter("CID").GetDWord());
    return CommandNull();
}

const HValue* HProjectCommand::AddDocument(HArgs&)
{
    const uint32_t id =
        HProjectLogic::AddDocument(Pid(), RequestParameter("Pos").GetDWord(), Text("Group").GetText());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HProjectCommand::ModifyDocument(HArgs&)
{
    HProjectLogic::ModifyDocument(Pid(), Did(), RequestParameter("Pos").GetDWord(), Text("Group").GetText());
    return CommandNull();
}

const HValue* HProjectCommand::DeleteDocument(HArgs&)
{
    HProjectLogic::DeleteDocument(Pid(), Did());
    return CommandNull();
}

const HValue* HProjectCommand::SetDocumentNotify(HArgs&)
{
    HProjectLogic::SetDocumentNotify(Pid(), Did(), RequestParameterIDs("Members"));
    return CommandNull();
}

const HValue* HProjectCommand::LockDocument(HArgs&)
{
    HProjectLogic::LockDocument(Pid(), Did());
    return CommandNull();
}

const HValue* HProjectCommand::ReleaseDocument(HArgs&)
{
    HProjectLogic::ReleaseDocument(Pid(), Did());
    return CommandNull();
}

const HValue* HProjectCommand::ClearDraft(HArgs&)
{
    HProjectLogic::ClearDraft();
    return CommandNull();
}

const HValue* HProjectCommand::SetDraft(HArgs&)
{
    // SetDraft takes the notify list from the form's "Members" as well.
    HProjectLogic::SetDraft(Text("Name").GetText(), Text("Contents").GetText(),
                            !RequestParameter("RemoveFile").IsEmpty(), FirstUpload(), GetRequestArgs());
    return CommandNull();
}

const HValue* HProjectCommand::CopyDraft(HArgs&)
{
    HProjectLogic::CopyDraft(Pid(), Did());
    return CommandNull();
}

const HValue* HProjectCommand::InitDraft(HArgs&)
{
    HProjectLogic::InitDraft(Pid());
    return CommandNull();
}

const HValue* HProjectCommand::SimpleReply(HArgs&)
{
    HProjectLogic::SimpleReply(RequestParameter("pPID").GetDWord(), RequestParameter("pBID").GetDWord(),
                               RequestParameter("FRID").GetDWord(), Text("Value").GetText(),
                               RequestParameter("Cancel").GetInt() != 0);
    return CommandNull();
}

const HValue* HProjectCommand::IsModifiedContents(HArgs& args)
{
    return CommandTruth(HProjectLogic::IsContentsNotify(CommandArgID(args, 0), CommandArgID(args, 1)));
}

const HValue* HProjectCommand::LimitPath(HArgs&)
{
    const uint32_t pid = Pid();
    HProjectLogic::RequireProjectRead(pid);
    HProjectLogic::LimitPath(HProjectLogic::GetProject(pid, false), RequestParameter("UID").GetDWord(),
                             RequestParameter("Status").GetInt());
    return CommandNull();
}

const HValue* HProjectCommand::GetPathSelect(HArgs& args)
{
    size_t longest = 0;
    const std::string lines = HProjectLogic::PathOptions(Pid(), CommandArgInt(args, 0) == 1, CommandArgID(args, 1),
                                                         CommandArgID(args, 2), longest);
    if (args.GetCount() > 3 && CommandArg(args, 3).GetTag() == HValue::kString) {
        const HBasicString<> name = CommandArgText(args, 3);
        if (name.GetLength() > 0)
            GetRequestArgs().FindOrAdd(name.GetText())->GetValue().SetInt(static_cast<int32_t>(longest));
    }
    return CommandText(lines.c_str());
}

const HValue* HProjectCommand::SetPersonalView(HArgs&)
{
    HValue vDate;
    if (!RequestParameter("vDate").IsEmpty())
        vDate = LookupValue("vDate");
    HProjectLogic::SetPersonalViewFromRequest(Pid(), GetRequestArgs(), vDate);
    return CommandNull();
}

const HValue* HProjectCommand::Read(HArgs& args)
{
    if (args.GetCount() >= 1)
        HProjectLogic::SetRead(Pid(), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HProjectCommand::CreateSearch(HArgs& args)
{
    if (IsOtherThanObject(args, 0))
        return CommandNull();
    HObject* search = HProjectLogic::CreateSearch(CommandArgObject(args, 0));
    if (!search)
        return CommandNull();
    m_searches.emplace_back(search);
    return CommandObject(search);
}

const HValue* HProjectCommand::DestroySearch(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    const auto made = std::find_if(m_searches.begin(), m_searches.end(),
                                   [object](const std::unique_ptr<HObject>& search) { return search.get() == object; });
    // Only a search this command made, and only once: anything else the
    // page hands in belongs to somebody else.
    if (!object || made == m_searches.end())
        return CommandNull();
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), object), m_stack.end());
    m_searches.erase(made);
    return CommandTrue();
}

const HValue* HProjectCommand::GetPathString(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    std::string text;
    if (!object || !HProjectLogic::GetPathString(object, CommandArgInt(args, 1) == 1, text))
        return CommandNull();
    return CommandText(text.c_str());
}

const HValue* HProjectCommand::GetParentProject(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    return object ? CommandObject(HProjectLogic::GetOwnerProject(object)) : CommandNull();
}

const HValue* HProjectCommand::GetDocNotifyString(HArgs& args)
{
    std::string text;
    if (!HProjectLogic::DocNotifyNames(CommandArgObject(args, 0), text))
        return CommandNull();
    return CommandText(text.c_str());
}

const HValue* HProjectCommand::GetTaskMembersString(HArgs& args)
{
    std::string text;
    if (!HProjectLogic::TaskMemberNames(CommandArgObject(args, 0), text))
        return CommandNull();
    return CommandText(text.c_str());
}

const HValue* HProjectCommand::GetProjectSearch(HArgs&)
{
    return CommandObject(HProjectLogic::GetProjectSearch());
}

const HValue* HProjectCommand::PushObject(HArgs& args)
{
    HObject* object = CommandArgObject(args, 0);
    if (!object)
        return CommandNull();
    m_stack.push_back(object);
    return CommandTrue();
}

const HValue* HProjectCommand::PopObject(HArgs&)
{
    if (m_stack.empty())
        return CommandNull();
    HObject* object = m_stack.back();
    m_stack.pop_back();
    return CommandObject(object);
}

const HValue* HProjectCommand::SortItems(HArgs& args)
{
    HProjectLogic::SortItems(CommandArgObject(args, 0), CommandArgObject(args, 1), CommandArgObject(args, 2));
    return CommandNull();
}

const HValue* HProjectCommand::EnumItems(HArgs& args)
{
    return CommandInt(HProjectLogic::EnumItems(CommandArgObject(args, 0), CommandArgObject(args, 1),
                                               CommandArgObject(args, 2), CommandArgID(args, 3),
                                               CommandArgInt(args, 4)));
}

const HValue* HProjectCommand::ChangeMemberOrder(HArgs& args)
{
    HObject* list = CommandArgObject(args, 0);
    if (!list)
        return CommandNull();
    HProjectLogic::ChangeMemberOrder(list, CommandArgText(args, 1).GetText());
    return CommandTrue();
}
