// The Personal command's methods of the user's working state (see
// HPersonalCommand.h): draft files and the request's drafts, marks, saved
// searches, the top page's notification lists and the display switches,
// also those the user keeps per custom database.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QV/command/HPersonalCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/notify/HPersonalNotifiedMail.h"
#include "QVObject/notify/HPersonalPrivateMessages.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/NotifiedItems.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HTarget.h"
#include "script/ScriptObjectSupport.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

constexpr int kTooFewArguments = 301;

// Saved searches: "Result" (ASCII case ignored) is 0, anything else 1
// ("Setting").
int Which(HArgs& args)
{
    return StrICmp(CommandArgText(args, 0).GetText(), "Result") == 0 ? 0 : 1;
}

HDate PageDate(const char* name)
{
    const HValue value = LookupValue(name);
    const HDate* date = value.GetTag() == HValue::kDate || value.GetTag() == HValue::kDateTime ? value.GetDate()
                                                                                                 : nullptr;
    return date ? *date : HDate::None();
}

HObject* AsObject(HVector* vector)
{
    return dynamic_cast<HObject*>(vector);
}

// "kind,dataID,subID": false unless both ids are unsigned decimal numbers.
bool SplitMarkText(const std::string& text, std::string& kind, uint32_t& dataID, uint32_t& subID)
{
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    const auto number = [](const std::string& digits, uint32_t& out) {
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
        out = static_cast<uint32_t>(value);
        return value <= UINT32_MAX;
    };
    kind = text.substr(0, first);
    return number(text.substr(first + 1, second - first - 1), dataID) && number(text.substr(second + 1), subID);
}

} // namespace

const HValue* HPersonalCommand::AttachFile(HArgs& args)
{
    HFileItem* upload = HCommandBase::GetUploadedFile();
    const uint32_t id = HPersonalLogic::AddDraftFileFromUpload(*upload, CommandArgInt(args, 0) != 0,
                                                               CommandArgText(args, 1).GetText(), 0);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::ReuseFile(HArgs& args)
{
    const uint32_t id = HPersonalLogic::AddDraftFileFromStoredFile(
        CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText(), CommandArgID(args, 2),
        CommandArgID(args, 3));
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::ReuseDBFieldFile(HArgs& args)
{
    const uint32_t id = HPersonalLogic::AddDraftFileFromRecordFile(CommandArgText(args, 0).GetText(),
                                                                   CommandArgID(args, 1), CommandArgID(args, 2),
                                                                   CommandArgID(args, 3), CommandArgID(args, 4));
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HPersonalCommand::GetPrivateMessages(HArgs& args)
{
    if (args.GetCount() > 0)
        HPersonalLogic::SetPrivateMessagesRows(CommandArgInt(args, 0));
    return CommandObject(HPersonalLogic::GetPrivateMessages(CommandArgInt(args, 1)));
}

const HValue* HPersonalCommand::GetPublicMessages(HArgs& args)
{
    if (args.GetCount() > 0)
        HPersonalLogic::SetPublicMessagesRows(CommandArgInt(args, 0));
    return CommandObject(HPersonalLogic::GetPublicMessages(CommandArgInt(args, 1)));
}

const HValue* HPersonalCommand::GetNotifiedMail(HArgs& args)
{
    if (args.GetCount() > 0)
        HPersonalLogic::SetNotifiedMailRows(CommandArgInt(args, 0));
    return CommandObject(HPersonalLogic::GetNotifiedMail());
}

const HValue* HPersonalCommand::GetNotifiedReportIdMap(HArgs& args)
{
    return CommandObject(HPersonalLogic::GetNotifiedReports(CommandArgInt(args, 0) != 0));
}

const HValue* HPersonalCommand::GetNotifiedProjectIds(HArgs& args)
{
    return CommandObject(HPersonalLogic::GetNotifiedProjects(CommandArgInt(args, 0) != 0));
}

const HValue* HPersonalCommand::GetMessageDraft(HArgs&)
{
    return CommandObject(HPersonalLogic::GetMessageDraft());
}

const HValue* HPersonalCommand::SetIDDraft(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    return CommandInt(HPersonalLogic::SetIDDraft(RequestParameterIDs(CommandArgText(args, 0).GetText())));
}

const HValue* HPersonalCommand::GetIDDraft(HArgs&)
{
    return CommandObject(AsObject(HPersonalLogic::GetIDDraft()));
}

const HValue* HPersonalCommand::SetBackPageParameter(HArgs& args)
{
    const HBasicString<> key = CommandArgText(args, 0);
    if (key.IsEmpty())
        return CommandNull();
    HObject* page = GetChildObject(HPersonalLogic::GetDraft(), key.GetText(), IFACE_TARGET, HTarget::kClassName);
    if (page)
        page->SetProperty("BackPageParameter", CommandArg(args, 1));
    return CommandNull();
}

const HValue* HPersonalCommand::SetSearchCondition(HArgs& args)
{
    if (args.GetCount() < 2)
        HTHROW(HServerException, kTooFewArguments);
    return CommandObject(HPersonalLogic::SetSearchCondition(
        Which(args), CommandArgText(args, 1).GetText(), RequestParameter("Rows").GetInt(),
        RequestParameter("OR").GetInt(), RequestParameter("CC").GetInt(), GetRequestArgs(),
        CommandArgText(args, 2).GetText()));
}

const HValue* HPersonalCommand::RemoveSearchCondition(HArgs& args)
{
    if (args.GetCount() < 2)
        HTHROW(HServerException, kTooFewArguments);
    return CommandObject(HPersonalLogic::RemoveSearchCondition(Which(args), CommandArgText(args, 1).GetText(),
                                                               CommandArgText(args, 2).GetText()));
}

const HValue* HPersonalCommand::GetSearchConfig(HArgs& args)
{
    const HBasicString<> application = CommandArgText(args, 0);
    if (application.IsEmpty())
        return CommandNull();
    return CommandObject(HPersonalLogic::GetSearchConfig(application.GetText()));
}

const HValue* HPersonalCommand::SaveScheduleSearchCondition(HArgs& args)
{
    HScheduleSearchCondition condition;
    condition.text = RequestParameter("Text").GetString();
    condition.tl = RequestParameter("TL").GetInt();
    condition.ci = RequestParameter("CI").GetInt();
    condition.mm = RequestParameter("MM").GetInt();
    condition.chk = RequestParameter("Chk").GetInt();
    condition.cgid = RequestParameter("CGID");
    condition.fgid = RequestParameter("FGID");
    condition.startDate = PageDate("SD");
    condition.endDate = PageDate("ED");
    condition.userIDs = RequestParameterIDs("sUID");
    condition.facilityIDs = RequestParameterIDs("sFID");
    return CommandObject(HPersonalLogic::SaveScheduleSearchCondition(Which(args), condition));
}

const HValue* HPersonalCommand::RemoveScheduleSearchCondition(HArgs& args)
{
    HPersonalLogic::RemoveScheduleSearchCondition(Which(args));
    return CommandNull();
}

const HValue* HPersonalCommand::GetMark(HArgs& args)
{
    HObject* mark = HPersonalLogic::FindMark(CommandArgText(args, 0).GetText(), CommandArgID(args, 1),
                                             CommandArgID(args, 2));
    // An object value even without a mark: pages test its object.
    return &GetScriptResult().SetObject(mark);
}

const HValue* HPersonalCommand::SetMark(HArgs& args)
{
    HPersonalLogic::AddMark(CommandArgText(args, 0).GetText(), CommandArgID(args, 1), CommandArgID(args, 2),
                            CommandArg(args, 3));
    return CommandNull();
}

const HValue* HPersonalCommand::ResetMark(HArgs& args)
{
    HPersonalLogic::RemoveMark(CommandArgText(args, 0).GetText(), CommandArgID(args, 1), CommandArgID(args, 2));
    return CommandNull();
}

const HValue* HPersonalCommand::ResetMarks(HArgs&)
{
    std::vector<std::string> kinds;
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    // Every text is read before the first mark goes, so that a bad one
    // removes nothing.
    for (const std::string& text : RequestParameterTexts("Data")) {
        std::string kind;
        uint32_t dataID = 0, subID = 0;
        if (!SplitMarkText(text, kind, dataID, subID))
            return CommandNull();
        kinds.push_back(kind);
        ids.emplace_back(dataID, subID);
    }
    for (size_t i = 0; i < kinds.size(); ++i)
        HPersonalLogic::RemoveMark(kinds[i].c_str(), ids[i].first, ids[i].second);
    return CommandNull();
}

const HValue* HPersonalCommand::ResetAllMarks(HArgs&)
{
    HPersonalLogic::ResetAllMarks();
    return CommandNull();
}

const HValue* HPersonalCommand::SetCSVItem(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    HPersonalLogic::SetCSVItem(RequestParameterTexts(CommandArgText(args, 0).GetText()));
    return CommandNull();
}

const HValue* HPersonalCommand::GetCSVDraft(HArgs&)
{
    return CommandObject(AsObject(HPersonalLogic::GetCSVDraft()));
}

const HValue* HPersonalCommand::SetMemoVisible(HArgs& args)
{
    SetVisibleMemo(CommandArgID(args, 0), CommandArgInt(args, 1));
    return CommandNull();
}

const HValue* HPersonalCommand::IsMemoVisible(HArgs& args)
{
    return CommandBoolean(GetVisibleMemo(CommandArgID(args, 0), 1) != 0);
}

const HValue* HPersonalCommand::AccessTaskDatabase(HArgs& args)
{
    ::AccessTaskDatabase(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HPersonalCommand::GetSmartViewField(HArgs& args)
{
    const HValue value = ::GetSmartViewField(CommandArgID(args, 0));
    return &(GetScriptResult() = value);
}

const HValue* HPersonalCommand::SetTouchViewFields(HArgs&)
{
    ::SetTouchViewFields(RequestParameter("DID").GetDWord(), GetRequestArgs());
    return CommandNull();
}

const HValue* HPersonalCommand::IsVisibleWelcomePage(HArgs&)
{
    return CommandInt(HPersonalLogic::IsVisibleWelcomePage() ? 1 : 0);
}

const HValue* HPersonalCommand::ReadWelcomePage(HArgs&)
{
    HPersonalLogic::ReadWelcomePage();
    return CommandNull();
}

const HValue* HPersonalCommand::SetDatabaseDisplay(HArgs&)
{
    HPersonalLogic::SetDatabaseDisplay(RequestParameterIDs("SnapDID"), RequestParameterIDs("ShowDID"));
    return CommandNull();
}

const HValue* HPersonalCommand::IsVisibleTaskList(HArgs&)
{
    return CommandInt(HPersonalLogic::IsVisibleTaskList() ? 1 : 0);
}

const HValue* HPersonalCommand::SetTaskListComplete(HArgs&)
{
    HPersonalLogic::SetTaskListComplete();
    return CommandNull();
}

const HValue* HPersonalCommand::SetTaskRead(HArgs& args)
{
    HPersonalLogic::SetTaskRead(CommandArgText(args, 0).GetText());
    return CommandNull();
}
