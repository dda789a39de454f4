// The command object "LibraryLog" (see HDBLibraryLogCommand.h).
#include "QV/dbcommand/HDBLibraryLogCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/logs/HDBLibraryLogStream.h"
#include "TXTools/process/HPageOutput.h"

namespace {

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// A number the page passes: an empty or text argument counts as not given
// (0), as pages pass "" for "none".
uint32_t NumberArg(HArgs& args, int index)
{
    const HValue& value = CommandArg(args, index);
    if (value.IsEmpty() || value.GetTag() == HValue::kString)
        return 0;
    return value.GetDWord();
}

std::string TextArg(HArgs& args, int index)
{
    if (CommandArgIsEmpty(args, index))
        return {};
    return CommandArgText(args, index).GetText();
}

// The query (argument index) and search text (index + 1) of a search.
void SetSearch(HDBSearchLogWriter& writer, HArgs& args, int index)
{
    writer.SetQueryID(NumberArg(args, index));
    writer.SetSearchText(TextArg(args, index + 1));
}

} // namespace

const HValue* HDBLibraryLogCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBLibraryLogCommand> table[] = {
        {"LogRecordList", 0, &HDBLibraryLogCommand::LogRecordList},
        {"LogRecordView", 0, &HDBLibraryLogCommand::LogRecordView},
        {"LogTotaling", 0, &HDBLibraryLogCommand::LogTotaling},
        {"LogExportCSV", 0, &HDBLibraryLogCommand::LogExportCSV},
        {"LogExportXML", 0, &HDBLibraryLogCommand::LogExportXML},
        {"LogMailRecord", 0, &HDBLibraryLogCommand::LogMailRecord},
        {"LogRecordCopy", 0, &HDBLibraryLogCommand::LogRecordCopy},
        {"LogExportTotalingCSV", 0, &HDBLibraryLogCommand::LogExportTotalingCSV},
        {"LogExportRSS", 0, &HDBLibraryLogCommand::LogExportRSS},
        {"LogFileDownload", 3, &HDBLibraryLogCommand::LogFileDownload},
        {"LogCommentFileDownload", 3, &HDBLibraryLogCommand::LogCommentFileDownload},
        {"SetLogConf", 0, &HDBLibraryLogCommand::SetLogConf},
        {"OutputLog", 0, &HDBLibraryLogCommand::OutputLog},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBLibraryLogCommand::LogRecordList(HArgs& args)
{
    HDBRecordListLogWriter writer(RequestDID(), NumberArg(args, 0));
    SetSearch(writer, args, 1);
    if (!CommandArgIsEmpty(args, 3) || !CommandArgIsEmpty(args, 4))
        writer.SetSort(CommandArgText(args, 3).GetText(), CommandArgInt(args, 4) != 0);
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogRecordView(HArgs& args)
{
    HDBRecordViewLogWriter(RequestDID(), CommandArgID(args, 0), NumberArg(args, 1)).Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogTotaling(HArgs& args)
{
    HDBTotalingLogWriter writer(RequestDID(), CommandArgID(args, 0));
    SetSearch(writer, args, 1);
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogExportCSV(HArgs& args)
{
    if (IsCommandLineJob()) {
        HDBExportCommandLineCSVLogWriter(RequestDID()).Write();
        return CommandNull();
    }
    HDBExportCSVLogWriter writer(RequestDID());
    SetSearch(writer, args, 0);
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogExportXML(HArgs& args)
{
    HDBExportXMLLogWriter writer(RequestDID());
    SetSearch(writer, args, 0);
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogMailRecord(HArgs& args)
{
    HDBMailRecordLogWriter(RequestDID(), static_cast<uint32_t>(CommandArgInt(args, 0))).Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogRecordCopy(HArgs& args)
{
    HDBRecordCopyLogWriter writer(RequestDID());
    if (const uint32_t copier = NumberArg(args, 0))
        writer.SetCopier(copier);
    SetSearch(writer, args, 1);
    writer.SetRecordCount(CommandArgID(args, 3));
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogExportTotalingCSV(HArgs& args)
{
    HDBExportTotalingLogWriter writer(RequestDID(), CommandArgID(args, 0));
    SetSearch(writer, args, 1);
    writer.Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogExportRSS(HArgs& args)
{
    HDBExportRSSLogWriter(RequestDID(), CommandArgID(args, 0)).Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogFileDownload(HArgs& args)
{
    HDBFileDownloadLogWriter(RequestDID(), CommandArgID(args, 0), CommandArgID(args, 1),
                             CommandArgText(args, 2).GetText())
        .Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::LogCommentFileDownload(HArgs& args)
{
    HDBFileDownloadLogWriter(RequestDID(), CommandArgID(args, 0), HDBFileDownloadLogWriter::OfComment{},
                             CommandArgInt(args, 1), CommandArgText(args, 2).GetText())
        .Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::SetLogConf(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = RequestDID();
    SetLibraryLogSettings(did, CommandArgInt(args, 0) != 0, GetRequestArgs());
    HDBLibraryLogConfLogWriter(did).Write();
    return CommandNull();
}

const HValue* HDBLibraryLogCommand::OutputLog(HArgs& args)
{
    const uint32_t did = RequestDID();
    // The log tells who did what in the database: its administrator's.
    RequireDesignRight(did);
    const HDate from = CommandArgAnyDate(args, 0);
    const HDate to = CommandArgAnyDate(args, 1);
    GetPageOutput().BeginBinaryOutput();
    HDBLibraryLogStream(did).Output(from, to);
    return CommandNull();
}
