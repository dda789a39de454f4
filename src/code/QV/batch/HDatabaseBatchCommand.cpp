// The database job. Paths stay as they are ("/" separators) when they reach
// the loader, so a dump finds the store's place below the data folder.
#include "QV/batch/HDatabaseBatchCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "QV/batch/HDatabaseObjectView.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HPersist.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

const char* NameAt(HCGIArgs::Position position)
{
    return HCGIArgs::ItemAt(position)->GetName().GetText();
}

bool StartsWithDash(HCGIArgs::Position position)
{
    return NameAt(position)[0] == '-';
}

// The ids a "-oid" list names: decimal numbers other than 0.
bool ReadObjectId(const char* text, uint32_t& id)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || errno || value == 0 || value > 0xFFFFFFFEull || text[0] == '-')
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

} // namespace

HDatabaseBatchCommand::HDatabaseBatchCommand(const char* name, int openWaitSeconds)
    : HBatchCommandBase(name, openWaitSeconds)
{
    m_useMaintenance = false;
    m_noResultLog = true;
}

int HDatabaseBatchCommand::ParseOptions(HCGIArgs& args)
{
    const int base = HBatchCommandBase::ParseOptions(args);
    if (base != 1)
        return base;
    m_objectIds.clear();
    m_objectPaths.clear();
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* option = NameAt(position);
        if (std::strcmp(option, "-odb") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -odb ()");
                return -1;
            }
            position = position->pNext;
            m_databasePath = NameAt(position);
            if (!FileExists(m_databasePath.GetText())) {
                HBasicString<> joined;
                joined.Format("%s/%s", HSystem::GetInstance().GetDataDirectory(), m_databasePath.GetText());
                m_databasePath = joined;
            }
        } else if (std::strcmp(option, "-d") == 0) {
            m_dumpBadRecords = true;
        } else if (std::strcmp(option, "-r") == 0) {
            m_viewDepth = -1;
            if (position->pNext && IsIntegerText(NameAt(position->pNext), static_cast<int>(std::strlen(NameAt(position->pNext))))) {
                position = position->pNext;
                m_viewDepth = std::atoi(NameAt(position));
            }
        } else if (std::strcmp(option, "-f") == 0) {
            m_forceDelete = true;
        } else if (std::strcmp(option, "-oid") == 0) {
            if (!position->pNext || StartsWithDash(position->pNext)) {
                LogError(0, "Invalid parameter: -oid, object id not found");
                return -1;
            }
            while (position->pNext && !StartsWithDash(position->pNext)) {
                position = position->pNext;
                uint32_t id = 0;
                if (!ReadObjectId(NameAt(position), id)) {
                    LogError(0, "Invalid parameter: -oid (%s)", NameAt(position));
                    return -1;
                }
                m_objectIds.push_back(id);
            }
        } else if (std::strcmp(option, "-obj") == 0) {
            if (!position->pNext || StartsWithDash(position->pNext)) {
                LogError(0, "Invalid parameter: -obj, object path not found");
                return -1;
            }
            while (position->pNext && !StartsWithDash(position->pNext)) {
                position = position->pNext;
                m_objectPaths.emplace_back(NameAt(position));
            }
        } else if (std::strcmp(option, "-prop") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -prop, property name not found");
                return -1;
            }
            position = position->pNext;
            m_propertyFilter = NameAt(position);
        } else if (std::strcmp(option, "-exec") == 0) {
            if (!position->pNext) {
                LogError(0, "Invalid parameter: -exec, command not found");
                return -1;
            }
            position = position->pNext;
            m_commandName = NameAt(position);
        } else if (std::strcmp(option, "-integrity") == 0) {
            m_mapCheck = true;
            m_loadCheck = false;
        } else if (std::strcmp(option, "-nolog") == 0) {
            m_noLog = true;
        }
    }
    return 1;
}

bool HDatabaseBatchCommand::Execute(HServer&, HCGIArgs&)
{
    SetMaxReadLength(0x8000000);
    SetReadLengthCheck(true);
    if (m_commandName.Compare("check") == 0)
        return RunCheck();
    if (m_commandName.Compare("delete") == 0)
        return RunDelete();
    if (m_commandName.Compare("view") == 0)
        return RunView();
    if (m_commandName.Compare("repairdb") == 0)
        return RunRepair();
    LogError(0, "Unknown command %s", m_commandName.GetText());
    return false;
}

void HDatabaseBatchCommand::WriteDetail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    text.FormatV(format, args);
    va_end(args);
    m_log.Write(m_name.GetText(), text, -1);
}

bool HDatabaseBatchCommand::OpenDatabase(const char* path, int mode, HSQLiteDatabase& store)
{
    HDatabaseException error(0);
    try {
        if (store.Open(path, mode, &error, 10, nullptr))
            return true;
        LogException(error, "Failed to open database %s", path);
    } catch (const HException& e) {
        LogException(e, "Failed to open database %s", path);
    } catch (...) {
        LogError(1, "Failed to open database %s", path);
    }
    return false;
}

bool HDatabaseBatchCommand::RunView()
{
    if (m_objectIds.empty() && m_objectPaths.empty()) {
        LogError(0, "Cannot view, id not found");
        return false;
    }
    if (m_databasePath.IsEmpty()) {
        LogError(0, "Cannot view, database not found");
        return false;
    }
    HSQLiteDatabase store;
    if (!OpenDatabase(m_databasePath.GetText(), 1, store))
        return false;
    HDatabaseObjectView view(
        store, m_viewDepth, m_propertyFilter.GetText(), [this](const char* line) { LogMessage("%s", line); },
        [this](const char* line) { LogError(0, "%s", line); });
    for (const uint32_t id : m_objectIds) {
        try {
            view.ViewObjectById(id);
        } catch (const HException& e) {
            LogException(e, "Failed to load %lu", static_cast<unsigned long>(id));
        }
    }
    for (const std::string& path : m_objectPaths) {
        try {
            view.ViewObjectByPath(path.c_str());
        } catch (const HException& e) {
            LogException(e, "Failed to load %s", path.c_str());
        }
    }
    store.Close(nullptr);
    return true;
}

bool HDatabaseBatchCommand::RunDelete()
{
    if (m_objectIds.empty()) {
        LogError(0, "Cannot delete, id not found");
        return false;
    }
    if (m_databasePath.IsEmpty()) {
        LogError(0, "Cannot delete, database not found");
        return false;
    }
    HSQLiteDatabase store;
    if (!OpenDatabase(m_databasePath.GetText(), 3, store))
        return false;
    uint32_t current = 0;
    try {
        for (const uint32_t id : m_objectIds) {
            current = id;
            LogMessage("Delete object %lu", static_cast<unsigned long>(id));
            if (m_forceDelete) {
                store.DeleteID(id);
                continue;
            }
            int found = 0;
            HPersist* object = store.LoadObject(id, nullptr, &found);
            if (!object) {
                LogError(0, "Failed to delete %lu, cannot load", static_cast<unsigned long>(id));
                continue;
            }
            object->Delete();
        }
    } catch (const HException& e) {
        LogException(e, "Failed to delete %lu", static_cast<unsigned long>(current));
        store.Reopen();
        store.Close(nullptr);
        return false;
    } catch (...) {
        LogError(1, "Failed to delete %lu", static_cast<unsigned long>(current));
        store.Reopen();
        store.Close(nullptr);
        return false;
    }
    const bool committed = store.Commit(1);
    store.Close(nullptr);
    if (!committed)
        LogError(0, "Failed to commit %s", m_databasePath.GetText());
    return committed;
}

std::vector<std::string> HDatabaseBatchCommand::ListStoreFiles() const
{
    if (!m_databasePath.IsEmpty())
        return {m_databasePath.GetText()};
    std::vector<std::string> files;
    const std::string data = HSystem::GetInstance().GetDataDirectory();
    for (const auto& [folder, extension] : std::vector<std::pair<std::string, std::string>>{
             {data, ".odbx"}, {data + "/message", ".odbx"}, {data + "/personal", ".odbx"}, {data + "/db", ".dbmx"}}) {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.is_regular_file(error) && entry.path().extension() == extension)
                found.push_back(folder + "/" + entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

bool HDatabaseBatchCommand::RunCheck()
{
    m_results.clear();
    HSQLiteDatabaseLoader loader;
    loader.SetEventHandler(HDatabaseLoader::kAllEvents, this);
    const int flags = (m_loadCheck ? HDatabaseLoader::kLoadObjects : 0) | (m_mapCheck ? HDatabaseLoader::kCheckMaps : 0);
    for (const std::string& path : ListStoreFiles())
        loader.Load(path.c_str(), flags);
    WriteDetail("---");
    if (m_results.empty()) {
        LogMessage("VALID");
        return true;
    }
    LogMessage("INVALID");
    for (const auto& [path, count] : m_results) {
        if (count > 0)
            WriteDetail("%s (%d)", path.c_str(), count);
        else
            WriteDetail("%s", path.c_str());
    }
    return false;
}

void HDatabaseBatchCommand::WriteRecordLine(const HDatabaseLoaderEvent& event)
{
    const auto* record = static_cast<const HDatabaseRecordInfo*>(event.data);
    HBasicString<> escaped;
    HDatabaseLoader::EscapeClassName(record->className.GetText(), escaped);
    WriteDetail("%ld/%ld/%ld/%s(%d)", static_cast<long>(record->offset), static_cast<long>(record->length),
                static_cast<long>(record->objectId), escaped.GetText(), static_cast<int>(record->classNameLength));
}

int HDatabaseBatchCommand::OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase* store, uint32_t objectId,
                                         const HDatabaseLoaderEvent& event)
{
    const char* path = loader.GetPath().GetText();
    const bool hasRecord = event.kind == HDatabaseLoaderEvent::kData &&
                           event.dataType == HDatabaseLoaderEvent::kRecord && event.data;
    switch (eventId) {
    case HDatabaseLoader::kStart:
        WriteDetail("---");
        LogMessage("Test %s", path);
        return 0;
    case HDatabaseLoader::kNoFile:
        LogError(0, "Failed to stat %s, %s", path, loader.GetErrorText().GetText());
        m_results.emplace_back(path, 0);
        return 0;
    case HDatabaseLoader::kHeader: {
        const auto* header = static_cast<const HDatabaseHeaderInfo*>(event.data);
        WriteDetail("%ld/%ld", static_cast<long>(header->objectCount), static_cast<long>(header->lastObjectId));
        return 0;
    }
    case HDatabaseLoader::kBadHeader:
    case HDatabaseLoader::kOpenFailed:
        LogError(0, "%s, %s", loader.GetErrorText().GetText(), path);
        LogMessage("INVALID");
        m_results.emplace_back(path, 0);
        return 0;
    case HDatabaseLoader::kUnreadable:
        LogError(0, "Failed to load record %lu, %s", static_cast<unsigned long>(objectId),
                 loader.GetErrorText().GetText());
        if (m_dumpBadRecords)
            DumpBadRecord(loader, store, objectId);
        return HDatabaseLoader::kSkip;
    case HDatabaseLoader::kBadRecord:
    case HDatabaseLoader::kNotLoaded:
    case HDatabaseLoader::kMapsFailed:
        if (eventId == HDatabaseLoader::kBadRecord)
            LogMessage("Bad record %lu(0x%02x)", static_cast<unsigned long>(objectId), event.value);
        else if (eventId == HDatabaseLoader::kNotLoaded)
            LogMessage("Bad object %lu", static_cast<unsigned long>(objectId));
        else
            LogMessage("Integrity check error object %lu", static_cast<unsigned long>(objectId));
        if (hasRecord)
            WriteRecordLine(event);
        if (m_dumpBadRecords && eventId != HDatabaseLoader::kMapsFailed)
            DumpBadRecord(loader, store, objectId);
        return HDatabaseLoader::kSkip;
    case HDatabaseLoader::kFinished: {
        const auto* counts = event.dataType == HDatabaseLoaderEvent::kCounts
                                 ? static_cast<const HDatabaseLoadCounts*>(event.data)
                                 : nullptr;
        if (counts && counts->faultCount > 0) {
            LogMessage("INVALID (%d)", counts->faultCount);
            m_results.emplace_back(path, counts->faultCount);
        } else {
            WriteDetail("VALID");
        }
        return 0;
    }
    default:
        return 0;
    }
}

bool HDatabaseBatchCommand::DumpBadRecord(HDatabaseLoader& loader, HDatabase* store, uint32_t objectId)
{
    if (!store || !store->IsOpen() || objectId == 0)
        return false;
    std::string path = loader.GetPath().GetText();
    const size_t data = path.find("tx5/data/");
    std::string part = data != std::string::npos ? path.substr(data + 9) : std::filesystem::path(path).filename().string();
    if (part.size() >= 5)
        part.resize(part.size() - 5);
    const std::string folder = std::string(GetUserDirectory().GetText()) + "dump/" + part;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        errno = error.value();
        LogError(1, "Failed to create %s", folder.c_str());
        return false;
    }
    const std::string file = folder + "/" + std::to_string(objectId) + ".txd";
    if (!loader.DumpRecord(file.c_str(), *store, objectId)) {
        LogError(0, "Failed to dump %lu %s, %s", static_cast<unsigned long>(objectId), file.c_str(),
                 loader.GetErrorText().GetText());
        return false;
    }
    LogMessage("Dump object %lu", static_cast<unsigned long>(objectId));
    return true;
}
