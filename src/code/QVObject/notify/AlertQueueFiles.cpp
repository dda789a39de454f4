// The queue record and the queue writer. The record is line-based, so every
// text is written without its CR and LF characters (and without zero bytes,
// which end a text for the readers).
#include "QVObject/notify/AlertQueueFiles.h"

#include <string_view>

#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertKinds.h"
#include "QVObject/notify/HAlertManager.h"

namespace {

const std::vector<std::string> kQueueFolders = {"tx5", "data", "notify"};
const std::vector<std::string> kDamagedFolders = {"tx5", "data", "notify", "damaged"};

std::string OneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            line += c;
    return line;
}

std::string OneLine(const HValue& value)
{
    const char* text = value.GetString();
    return OneLine(std::string(text ? text : ""));
}

std::string FileNamePart(const std::string& text)
{
    std::string part = text;
    for (char& c : part)
        if (std::string_view("\\/:*?\"|<>").find(c) != std::string_view::npos)
            c = '-';
    return part;
}

void AppendLine(std::string& record, const std::string& text)
{
    record += OneLine(text);
    record += '\n';
}

void AppendNumber(std::string& record, int64_t number)
{
    record += std::to_string(number);
    record += '\n';
}

HUniversalFileItem MakeItem(const std::vector<std::string>& folders, const std::string& fileName,
                            const std::vector<uint32_t>& recipients)
{
    HUniversalFileItem item;
    item.Folders = folders;
    item.FileName = fileName;
    for (uint32_t id : recipients)
        item.AddRecipient(id);
    return item;
}

} // namespace

std::string MakeAlertFileName(const char* prefix, const HInternalAlertData& alert)
{
    const std::string key = FileNamePart(OneLine(alert.DBKey));
    std::string name = std::string(prefix) + "-" + FileNamePart(OneLine(alert.AppName)) + "-";
    if (!key.empty())
        name += key + "-";
    return name + FileNamePart(OneLine(alert.OID)) + ".msg";
}

std::string MakeAlertRecord(const char* eventWord, const HInternalAlertData& alert)
{
    std::string record;
    AppendLine(record, eventWord);
    AppendLine(record, alert.AppName);
    record += OneLine(alert.DBType) + "\n";
    record += OneLine(alert.DBKey) + "\n";
    AppendLine(record, alert.OID);
    AppendNumber(record, alert.CreateorID);
    AppendLine(record, alert.Creator);
    AppendNumber(record, alert.CTime);
    AppendNumber(record, alert.ModifierID);
    AppendLine(record, alert.Modifier);
    AppendNumber(record, alert.MTime);
    AppendLine(record, alert.Subject);
    AppendLine(record, alert.Data);
    AppendNumber(record, alert.FileCount);
    AppendNumber(record, alert.Delay);
    AppendLine(record, alert.URL);
    for (const std::string& line : alert.Lines)
        AppendLine(record, line);
    return record;
}

namespace HAlertLogic {

bool QueueAlertEvent(int kind, int subtype, const HInternalAlertData& alert, const std::vector<uint32_t>& recipients)
{
    if (OneLine(alert.OID).empty() || OneLine(alert.AppName).empty() || recipients.empty())
        return false;
    const char* prefix = GetAlertKindPrefix(kind);
    if (!prefix || alert.GetDataKind() != HAlertData::kInternalDataKind)
        return false;
    HUniversalFileItem item = MakeItem(kQueueFolders, MakeAlertFileName(prefix, alert), recipients);
    const std::string record = MakeAlertRecord(GetAlertEventWord(kind, subtype), alert);
    item.SetContent(record.data(), static_cast<int32_t>(record.size()));
    GetAlertManager().AddWriteFile(item);
    return true;
}

void RemoveUserQueueFolder(uint32_t userId)
{
    GetAlertManager().AddRemoveFolder(MakeItem(kQueueFolders, "", {userId}));
    GetAlertManager().AddRemoveFolder(MakeItem(kDamagedFolders, "", {userId}));
}

} // namespace HAlertLogic

void FlushAlertQueue(bool clear)
{
    GetAlertManager().Flush(clear);
}

bool GetUserQueueFolder(uint32_t userId, std::string& folder)
{
    return MakeItem(kQueueFolders, "", {userId}).GetFolderPath(userId, folder, false);
}

bool GetQueueFolder(std::string& folder)
{
    return GetUserQueueFolder(RequireLoginUserID(), folder);
}

bool GetUserDamagedFolder(uint32_t userId, std::string& folder, bool create)
{
    return MakeItem(kDamagedFolders, "", {userId}).GetFolderPath(userId, folder, create);
}

HUniversalFileItem MakeQueueFileItem(const std::string& fileName, uint32_t userId)
{
    return MakeItem(kQueueFolders, fileName, {userId});
}
