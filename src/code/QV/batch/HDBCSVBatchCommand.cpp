// The job "csv" (see HDBCSVBatchCommand.h).
#include "QV/batch/HDBCSVBatchCommand.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HPageScript.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/csvimport/DBCSVImport.h"
#include "QVObject/db/housekeeping/DBOptimizer.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/values/HValue.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kDuplicateValue = 13952;
constexpr const char* kExportPage = "DBCommandLineExport";
// The record-information columns after the fields, in file order.
constexpr const char* kRecordColumns[] = {"RNumber", "Creator", "CTime", "Modifier", "MTime"};

HQVSystem* QVSystemOrNull()
{
    return dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
}

// The page writes to standard output: while this lives, that is the file
// of the descriptor (none for -1), so that the job's own log lines, which
// are echoed there too, stay out of the export.
class HStandardOutputRedirect {
public:
    explicit HStandardOutputRedirect(int fd)
    {
        if (fd < 0)
            return;
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        if (m_saved < 0 || dup2(fd, STDOUT_FILENO) < 0)
            HTHROW(HServerException, 101);
    }
    ~HStandardOutputRedirect()
    {
        if (m_saved < 0)
            return;
        try {
            GetPageOutput().Flush();
        } catch (...) {
            // What the page left unwritable is lost; the console comes back.
        }
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    HStandardOutputRedirect(const HStandardOutputRedirect&) = delete;
    HStandardOutputRedirect& operator=(const HStandardOutputRedirect&) = delete;

private:
    int m_saved = -1;
};

void SetRequestText(const char* name, const char* text)
{
    HCGIArgs& request = GetRequestArgs();
    HProperty* parameter = request.FindOrAdd(name);
    parameter->GetValue().SetString(text ? text : "");
}

} // namespace

HDBCSVBatchCommand::HDBCSVBatchCommand(const char* name, int flag) : HBatchCommandBase(name, 10), m_flag(flag) {}

HDBCSVBatchCommand::~HDBCSVBatchCommand() = default;

int HDBCSVBatchCommand::ParseOptions(HCGIArgs& args)
{
    // The base reads "-e" as a time limit; here it names the character
    // set, so the base sees the arguments without it.
    HCGIArgs common;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HCGIArgs::ItemAt(position);
        if (std::strcmp(item->GetName().GetText(), "-e") == 0) {
            if (position->pNext)
                position = position->pNext;
            continue;
        }
        HProperty* copy = common.AddNew();
        copy->SetName(item->GetName().GetText());
        copy->GetValue() = item->GetValue();
    }
    const int base = HBatchCommandBase::ParseOptions(common);
    if (base != 1)
        return base;
    m_options = std::make_unique<HDBCSVJobOptions>();
    HDBCSVJobOptions& options = *m_options;
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = HCGIArgs::ItemAt(position)->GetName().GetText();
        const bool takesValue = std::strcmp(option, "-i") == 0 || std::strcmp(option, "-o") == 0 ||
                                std::strcmp(option, "-l") == 0 || std::strcmp(option, "-e") == 0;
        if (takesValue) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: %s ()", option);
                return -1;
            }
            position = position->pNext;
            const HBasicString<>& value = HCGIArgs::ItemAt(position)->GetName();
            const char* text = value.GetText() ? value.GetText() : "";
            if (std::strcmp(option, "-i") == 0) {
                options.importPath = text;
                options.importMode = true;
            } else if (std::strcmp(option, "-o") == 0) {
                options.outputPath = text;
            } else if (std::strcmp(option, "-l") == 0) {
                if (IsIntegerText(text, value.GetLength()))
                    options.databaseID = static_cast<int32_t>(std::atol(text));
            } else {
                options.charset = text;
            }
        } else if (std::strcmp(option, "-d") == 0) {
            options.deleteAll = true;
            options.reopenDB = true;
        } else if (std::strcmp(option, "-f") == 0) {
            options.headerRow = true;
        }
    }
    return 1;
}

bool HDBCSVBatchCommand::Execute(HServer& server, HCGIArgs&)
{
    if (!m_options || m_options->databaseID <= 0) {
        LogError(0, "Invalid library id");
        return false;
    }
    if (!m_options->importMode)
        return Export(server);
    const HDBCSVJobOptions& options = *m_options;
    bool valid = !options.importPath.empty() && FileExists(options.importPath.c_str());
    if (valid && !options.outputPath.empty()) {
        HStdioFile probe;
        valid = probe.Open(options.outputPath.c_str(), HFile::OpenWrite | HFile::OpenCreate) != 0;
        probe.Close();
    }
    if (!valid) {
        LogError(0, "Cannot import, invalid parameter");
        return false;
    }
    HQVSystem* system = QVSystemOrNull();
    if (!system)
        HTHROW(HServerException, 501);
    system->SetDatabaseOpenMode(2);
    try {
        if (options.reopenDB) {
            system->OpenForWriting("DB");
            system->GetObject("DB");
            HDBLibraryOptimizer().OptimizeDatabase(static_cast<uint32_t>(options.databaseID), 0);
        }
        if (!Import()) {
            LogError(0, "Failed to import");
            return false;
        }
    } catch (const HServerException& e) {
        if (e.GetCode() == kDuplicateValue)
            LogError(0, "Duplicate value exist, fieldID(%lu)",
                     static_cast<unsigned long>(GetRequestArgs().GetValue("DuplicateFieldID").GetDWord()));
        throw;
    }
    system->Commit();
    system->Close();
    return true;
}

std::string HDBCSVBatchCommand::MakeColumnList(HDBCSVFieldDraft* draft)
{
    const HDBDraftKey key(nullptr);
    HBasicString<> path;
    if (!key.CreateFolder() || !key.GetFilePath(path))
        return std::string();
    const uint32_t did = static_cast<uint32_t>(m_options->databaseID);
    GetDatabase(did);
    // An export only reads the database.
    HObject* inner = GetDatabaseInner(did, m_options->importMode ? 0 : 1);
    HObject* fields = inner ? inner->GetObject("Fields") : nullptr;
    if (!fields)
        return std::string();
    std::vector<std::string> names;
    for (HObject* field : MembersOf(fields))
        names.push_back(std::to_string(field->GetID()));
    for (const char* column : kRecordColumns)
        names.push_back(column);
    if (IsRecordCommentEnabled(inner))
        names.push_back("Comment");
    HStdioFile file;
    if (!file.Open(path.GetText(), HFile::OpenWrite | HFile::OpenCreate | HFile::TypeBinary))
        return std::string();
    for (const std::string& name : names) {
        file.Write(name.data(), static_cast<int32_t>(name.size()));
        file.Write("\n", 1);
        if (draft)
            draft->Add(name.c_str());
    }
    file.Close();
    HBasicString<> title;
    GetFileTitle(path.GetText(), title);
    return title.GetText() ? title.GetText() : "";
}

bool HDBCSVBatchCommand::Import()
{
    const HDBCSVJobOptions& options = *m_options;
    HDBCSVFieldDraft draft("", true);
    if (MakeColumnList(&draft).empty())
        return false;
    const uint32_t did = static_cast<uint32_t>(options.databaseID);
    GetDatabase(did);
    TouchMTime(GetDatabaseInner(did, 0));
    if (options.deleteAll)
        RemoveAllRecords(did, true);
    const int32_t count = ImportCSVFile(did, options.importPath.c_str(), options.charset.c_str(), options.headerRow,
                                        true, draft, nullptr);
    if (count > 0) {
        CheckCSVImportDuplicates(did, nullptr);
        ReportCSVImport(did, count, true);
    }
    return true;
}

bool HDBCSVBatchCommand::Export(HServer& server)
{
    HDBCSVJobOptions& options = *m_options;
    const std::string key = MakeColumnList(nullptr);
    if (key.empty()) {
        LogError(0, "Cannot export, invalid argument");
        return false;
    }
    if (!options.outputPath.empty() &&
        !options.Open(options.outputPath.c_str(), HFile::OpenWrite | HFile::OpenCreate | HFile::TypeBinary)) {
        LogError(0, "Failed to export");
        return false;
    }
    SetRequestText("page", kExportPage);
    // A number, as a request's "DID" reads: the page compares it with the
    // databases' ids.
    GetRequestArgs().FindOrAdd("DID")->GetValue().SetInt(options.databaseID);
    SetRequestText("CT", "1");
    SetRequestText("FieldName", options.headerRow ? "1" : "");
    SetRequestText("VID", "all");
    SetRequestText("RNumber", "1");
    SetRequestText("BP", "ed");
    SetRequestText("fencoding", options.charset.c_str());
    SetRequestText("FSID", key.c_str());
    HBasicString<> path;
    if (!server.FindPageFile(kExportPage, path, false)) {
        LogError(0, "File %s.html not found", kExportPage);
        return false;
    }
    HStdioFile page;
    if (!page.Open(path.GetText(), HFile::OpenRead | HFile::TypeBinary)) {
        LogError(0, "File %s.html cannot open", kExportPage);
        return false;
    }
    page.Close();
    HPageScript* script = GetPageScript();
    try {
        if (!script)
            HTHROW(HServerException, 501);
        const HStandardOutputRedirect redirect(options.IsOpen() ? options.GetDescriptor() : -1);
        script->RunFile(path.GetText());
    } catch (const HException& e) {
        LogException(e, "Failed to export");
        return false;
    } catch (...) {
        LogError(1, "Failed to export");
        return false;
    }
    return true;
}
