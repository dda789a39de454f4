// The command object "Report" (see HReportCommand.h): its method table in
// dispatch order and the methods, each one call of the report logic.
#include "QV/command/HReportCommand.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "QV/command/ImportCSVFile.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/report/ReportCsvImport.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportQueries.h"
#include "QVObject/report/ReportSchedule.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/report/ReportWriting.h"
#include "TXTools/process/HException.h"
#include "script/ScriptNames.h"
#include "script/ScriptObjectSupport.h"

namespace {

// The request's parameters as the forms send them.
constexpr auto ID = RequestParameterID;
constexpr auto Int = RequestParameterInt;
constexpr auto Text = RequestParameterText;
constexpr auto IDs = RequestParameterIDs;

constexpr int kRowsRejected = 16710;
constexpr int kNotReadable = 16702;
constexpr int kMaxImportRows = 100000;

bool Given(const char* name)
{
    return !RequestParameter(name).IsEmpty();
}

HDate Date(const char* name)
{
    const HDate* date = RequestParameter(name).GetDate();
    return date ? *date : HDate::None();
}

} // namespace

HReportCommand::HReportCommand() = default;
HReportCommand::~HReportCommand() = default;

const HValue* HReportCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HReportCommand> table[] = {
        {"GetDraft", 0, &HReportCommand::GetDraft},
        {"ClearDraft", 0, &HReportCommand::ClearDraft},
        {"InitDraft", 0, &HReportCommand::InitDraft},
        {"SetDraft", 0, &HReportCommand::SetDraft},
        {"CheckDraft", 0, &HReportCommand::CheckDraft},
        {"SetDraftNotify", 0, &HReportCommand::SetDraftNotify},
        {"SetDraftCompany", 0, &HReportCommand::SetDraftCompany},
        {"EntryDraftReport", 0, &HReportCommand::EntryDraftReport},
        {"ModifyDraftReport", 0, &HReportCommand::ModifyDraftReport},
        {"DeleteDraftReport", 0, &HReportCommand::DeleteDraftReport},
        {"Entry", 0, &HReportCommand::Entry},
        {"Modify", 0, &HReportCommand::Modify},
        {"Delete", 0, &HReportCommand::Delete},
        {"AddNotify", 0, &HReportCommand::AddNotify},
        {"RemoveNotify", 0, &HReportCommand::RemoveNotify},
        {"AddComment", 0, &HReportCommand::AddComment},
        {"DeleteComment", 0, &HReportCommand::DeleteComment},
        {"Public", 0, &HReportCommand::Public},
        {"Private", 0, &HReportCommand::Private},
        {"CleanNotifiedData", 0, &HReportCommand::CleanNotifiedData},
        {"Read", 0, &HReportCommand::Read},
        {"Subscribe", 0, &HReportCommand::Subscribe},
        {"Unsubscribe", 0, &HReportCommand::Unsubscribe},
        {"SetException", 0, &HReportCommand::SetException},
        {"IsException", 2, &HReportCommand::IsException},
        {"SetPersonalView", 0, &HReportCommand::SetPersonalView},
        {"ClearPersonalArgs", 0, &HReportCommand::ClearPersonalArgs},
        {"GetPersonalArg", 1, &HReportCommand::GetPersonalArg},
        {"SetPersonalArg", 2, &HReportCommand::SetPersonalArg},
        {"SetFixedItem", 0, &HReportCommand::SetFixedItem},
        {"AddItem", 0, &HReportCommand::AddItem},
        {"ModifyItem", 0, &HReportCommand::ModifyItem},
        {"DeleteItem", 0, &HReportCommand::DeleteItem},
        {"AddQuery", 0, &HReportCommand::AddQuery},
        {"ModifyQuery", 0, &HReportCommand::ModifyQuery},
        {"DeleteQuery", 0, &HReportCommand::DeleteQuery},
        {"SetSearchCondition", 0, &HReportCommand::SetSearchCondition},
        {"GetSearchDraft", 0, &HReportCommand::GetSearchDraft},
        {"IsManager", 0, &HReportCommand::IsManager},
        {"AccessManage", 0, &HReportCommand::AccessManage},
        {"SetManager", 0, &HReportCommand::SetManager},
        {"AccessRead", 0, &HReportCommand::AccessRead},
        {"IsAccess", 0, &HReportCommand::IsAccess},
        {"DeleteAll", 0, &HReportCommand::DeleteAll},
        {"ImportCSV", 0, &HReportCommand::ImportCSV},
        {"GetCreatorQuery", 0, &HReportCommand::GetCreatorQuery},
        {"SetNotify", 0, &HReportCommand::SetNotify},
        {"ContainsUser", 0, &HReportCommand::ContainsUser},
        {"SearchScheduleDate", 1, &HReportCommand::SearchScheduleDate},
        {"RemoveDraftCompany", 1, &HReportCommand::RemoveDraftCompany},
        {"IsNoUpdateNotify", 1, &HReportCommand::IsNoUpdateNotify},
        {"SimpleReply", 0, &HReportCommand::SimpleReply},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HReportCommand::GetDraft(HArgs&)
{
    return CommandObject(::GetDraft());
}

const HValue* HReportCommand::ClearDraft(HArgs&)
{
    ::ClearDraft();
    return CommandNull();
}

const HValue* HReportCommand::InitDraft(HArgs&)
{
    // The first source that the request names.
    if (Given("RID"))
        InitDraftFromReport(ID("RID"), true);
    else if (Given("SID"))
        InitDraftFromReport(ID("SID"), false);
    else if (Given("EID"))
        InitDraftFromEvent(ID("EID"), Date("Date"));
    else if (Given("rDID"))
        LoadSavedDraft(ID("rDID"), true);
    else
        InitNewDraft(ID("CID"));
    return CommandNull();
}

const HValue* HReportCommand::SetDraft(HArgs&)
{
    const std::vector<HUploadedFile*> uploads = GetUploadedFiles();
    ::SetDraft(Text("Subject").c_str(), Text("Partner").c_str(), LookupValue("SetDate"), LookupValue("SetTime"),
               LookupValue("EndTime"), GetRequestArgs(), uploads);
    return CommandNull();
}

const HValue* HReportCommand::CheckDraft(HArgs&)
{
    ::CheckDraft(true);
    return CommandNull();
}

const HValue* HReportCommand::SetDraftNotify(HArgs&)
{
    ::SetDraftNotify(GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::SetDraftCompany(HArgs&)
{
    ::SetDraftCompany(ID("CompanyID"));
    return CommandNull();
}

const HValue* HReportCommand::EntryDraftReport(HArgs&)
{
    return CommandInt(static_cast<int32_t>(::EntryDraftReport()));
}

const HValue* HReportCommand::ModifyDraftReport(HArgs&)
{
    ::ModifyDraftReport(ID("rDID"));
    return CommandNull();
}

const HValue* HReportCommand::DeleteDraftReport(HArgs&)
{
    ::DeleteDraftReport(ID("rDID"));
    return CommandNull();
}

const HValue* HReportCommand::Entry(HArgs&)
{
    const bool isPrivate = Given("Private") && !Text("Private").empty();
    // A report that copies another ("SID") is a plain one even when an
    // event is named too.
    if (!Given("SID") && Given("EID"))
        return CommandInt(static_cast<int32_t>(EntryWithEvent(ID("EID"), Date("Date"), isPrivate)));
    return CommandInt(static_cast<int32_t>(::Entry(isPrivate)));
}

const HValue* HReportCommand::Modify(HArgs&)
{
    return CommandTruth(::Modify(ID("RID")) != 0);
}

const HValue* HReportCommand::Delete(HArgs&)
{
    ::Delete(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::AddNotify(HArgs&)
{
    ::AddNotify(ID("RID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::RemoveNotify(HArgs&)
{
    ::RemoveNotify(ID("RID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::AddComment(HArgs&)
{
    ::AddComment(ID("RID"), Text("Comment").c_str(), Text("Group").c_str(), ID("Reply"), IDs("TUID"), IDs("File"));
    return CommandNull();
}

const HValue* HReportCommand::DeleteComment(HArgs&)
{
    ::DeleteComment(ID("RID"), ID("CommentID"));
    return CommandNull();
}

const HValue* HReportCommand::Public(HArgs&)
{
    MakePublic(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::Private(HArgs&)
{
    MakePrivate(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::CleanNotifiedData(HArgs&)
{
    ::CleanNotifiedData();
    return CommandNull();
}

const HValue* HReportCommand::Read(HArgs&)
{
    MarkRead(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::Subscribe(HArgs&)
{
    ::Subscribe(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::Unsubscribe(HArgs&)
{
    ::Unsubscribe(ID("RID"));
    return CommandNull();
}

const HValue* HReportCommand::SetException(HArgs&)
{
    ::SetException(GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::IsException(HArgs& args)
{
    return CommandTruth(::IsException(CommandArgAnyDate(args, 0), CommandArgID(args, 1)));
}

const HValue* HReportCommand::SetPersonalView(HArgs&)
{
    ::SetPersonalView(GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::ClearPersonalArgs(HArgs&)
{
    ::ClearPersonalArgs();
    return CommandNull();
}

const HValue* HReportCommand::GetPersonalArg(HArgs& args)
{
    const char* value = ::GetPersonalArg(CommandArgText(args, 0).GetText());
    return value && *value ? CommandText(value) : CommandNull();
}

const HValue* HReportCommand::SetPersonalArg(HArgs& args)
{
    ::SetPersonalArg(CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText());
    return CommandNull();
}

const HValue* HReportCommand::SetFixedItem(HArgs&)
{
    ::SetFixedItem(Text("Item").c_str(), !Text("Disable").empty(), !Text("Necessary").empty());
    return CommandNull();
}

const HValue* HReportCommand::AddItem(HArgs&)
{
    return CommandInt(static_cast<int32_t>(AddFormItem(GetRequestArgs())));
}

const HValue* HReportCommand::ModifyItem(HArgs&)
{
    ModifyFormItem(ID("ID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::DeleteItem(HArgs&)
{
    DeleteFormItem(ID("ID"));
    return CommandNull();
}

const HValue* HReportCommand::AddQuery(HArgs&)
{
    return CommandInt(static_cast<int32_t>(
        ::AddQuery(Text("Name").c_str(), Int("OR"), Int("CC"), Int("Limited") != 0, GetRequestArgs())));
}

const HValue* HReportCommand::ModifyQuery(HArgs&)
{
    ::ModifyQuery(ID("ID"), Text("Name").c_str(), Int("OR"), Int("CC"), Int("Limited") != 0, GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::DeleteQuery(HArgs&)
{
    ::DeleteQuery(ID("ID"));
    return CommandNull();
}

const HValue* HReportCommand::SetSearchCondition(HArgs&)
{
    ::SetSearchCondition(Int("OR"), Int("CC"), GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::GetSearchDraft(HArgs&)
{
    return CommandObject(GetSearchObject(GetRequestArgs()));
}

const HValue* HReportCommand::IsManager(HArgs&)
{
    return CommandTruth(IsCurrentUserManager());
}

const HValue* HReportCommand::AccessManage(HArgs&)
{
    RequireReportManager();
    return CommandNull();
}

const HValue* HReportCommand::SetManager(HArgs&)
{
    ::SetManager(Int("Authorize") != 0, GetRequestArgs());
    return CommandNull();
}

const HValue* HReportCommand::AccessRead(HArgs& args)
{
    // A page guard without its report refuses, as for a report one may not
    // read.
    if (args.GetCount() < 1)
        HTHROW(HQVException, kNotReadable);
    RequireReportReadable(FindReport(CommandArgID(args, 0)));
    return CommandNull();
}

const HValue* HReportCommand::IsAccess(HArgs& args)
{
    return CommandBoolean(args.GetCount() > 0 && IsReadable(CommandArgID(args, 0)));
}

const HValue* HReportCommand::DeleteAll(HArgs&)
{
    DeleteAllBefore(LookupValue("DeleteDate"));
    return CommandNull();
}

const HValue* HReportCommand::ImportCSV(HArgs&)
{
    // Before the file is read: the import removes the uploaded file.
    RequireReportManager();
    const int rejected = ImportCSVFile(nullptr, "Report", "Report", Text("fencoding").c_str(), Int("ItemName") != 0,
                                       ImportReportRow, kMaxImportRows);
    if (rejected != 0)
        HTHROW(HQVException, kRowsRejected);
    return CommandNull();
}

const HValue* HReportCommand::GetCreatorQuery(HArgs& args)
{
    const uint32_t user = args.GetCount() > 0 ? CommandArgID(args, 0) : LoginUserID();
    return CommandObject(::GetCreatorQuery(user));
}

const HValue* HReportCommand::SetNotify(HArgs&)
{
    return CommandTruth(::SetNotify(ID("RID"), GetRequestArgs()));
}

const HValue* HReportCommand::ContainsUser(HArgs&)
{
    return CommandTruth(::ContainsUser(ID("RID")));
}

const HValue* HReportCommand::SearchScheduleDate(HArgs& args)
{
    const HValue date = SearchScheduleDateOf(CommandArgID(args, 0), CommandArgInt(args, 1) > 0);
    if (date.IsEmpty())
        return CommandNull();
    return &(GetScriptResult() = date);
}

const HValue* HReportCommand::RemoveDraftCompany(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    const std::string_view ids(text.GetText(), static_cast<size_t>(text.GetLength()));
    for (size_t start = 0; start <= ids.size();) {
        const size_t end = std::min(ids.find(' ', start), ids.size());
        uint32_t id = 0;
        const std::string_view piece = ids.substr(start, end - start);
        if (!piece.empty() && std::from_chars(piece.data(), piece.data() + piece.size(), id).ec == std::errc())
            ::RemoveDraftCompany(id);
        start = end + 1;
    }
    return CommandTrue();
}

const HValue* HReportCommand::IsNoUpdateNotify(HArgs& args)
{
    return CommandTruth(::IsNoUpdateNotify(CommandArgID(args, 0)));
}

const HValue* HReportCommand::SimpleReply(HArgs&)
{
    ::SimpleReply(ID("rRID"), ID("FRID"), Text("Value").c_str(), Int("Cancel") != 0);
    return CommandNull();
}
