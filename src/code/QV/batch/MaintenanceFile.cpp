// The maintenance file's writers. The window test itself is the server's
// (HMaintenanceWindow), so a job, the administration and the request stage
// agree on when a window is in force.
#include "QV/batch/MaintenanceFile.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>

#include "QV/server/HMaintenanceWindow.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextLines.h"
#include "platform/FolderLock.h"
#include "platform/ReplacingFile.h"

namespace {

std::string MaintPath(const char* dataDirectory, const char* suffix = "")
{
    return std::string(dataDirectory ? dataDirectory : "") + "/maint" + suffix;
}

// Holds the writers' lock for one change.
class MaintLock {
public:
    explicit MaintLock(const char* dataDirectory)
        : m_descriptor(LockFileExclusive(MaintPath(dataDirectory, ".lock").c_str()))
    {
    }
    ~MaintLock() { UnlockFolder(m_descriptor); }
    MaintLock(const MaintLock&) = delete;
    MaintLock& operator=(const MaintLock&) = delete;
    bool IsHeld() const { return m_descriptor != -1; }

private:
    int m_descriptor;
};

bool LocalMinute(int& hour, int& minute)
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    if (!localtime_r(&now, &local))
        return false;
    hour = local.tm_hour;
    minute = local.tm_min;
    return true;
}

bool IsInForce(const std::string& bytes)
{
    HMaintenanceWindow window;
    int hour = 0, minute = 0;
    return window.Parse(bytes.data(), bytes.size()) && LocalMinute(hour, minute) && window.Contains(hour, minute);
}

// The fourth line's owner when the window is in force.
bool OwnerOf(const std::string& bytes, HBasicString<>& out)
{
    out.Empty();
    if (!IsInForce(bytes))
        return false;
    const std::string_view text(bytes);
    size_t position = 0;
    std::string_view line;
    for (int skipped = 0; skipped < 3; ++skipped) {
        if (!NextTextLine(text, position, line))
            return false;
    }
    if (!NextTextLine(text, position, line) || line.substr(0, 8) != "command=")
        return false;
    out.Assign(line.data() + 8, static_cast<int>(line.size() - 8));
    return !out.IsEmpty();
}

// Puts bytes in place of path in one step, readable by the owner only.
bool ReplaceWith(const std::string& path, const std::string& bytes)
{
    ReplacingFile file;
    return file.Create(path.c_str()) == 0 && file.SetMode(0600) == 0 && file.Write(bytes.data(), bytes.size()) == 0 &&
           file.Commit() == 0;
}

bool IsValidTime(int hour, int minute)
{
    return (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) || (hour == 24 && minute == 0);
}

void CheckTimes(int startHour, int startMinute, int endHour, int endMinute)
{
    if (!IsValidTime(startHour, startMinute))
        HTHROW(HServerException, 10405);
    if (!IsValidTime(endHour, endMinute))
        HTHROW(HServerException, 10406);
    if (startHour * 60 + startMinute >= endHour * 60 + endMinute)
        HTHROW(HServerException, 10414);
}

// Restores the copy or removes the file; the caller holds the lock.
bool EndWindow(const char* dataDirectory, bool force)
{
    const std::string path = MaintPath(dataDirectory);
    std::string bytes;
    if (!ReadFileBytes(path.c_str(), bytes))
        return false;
    HBasicString<> owner;
    if (!force && OwnerOf(bytes, owner))
        return false;
    const std::string backup = MaintPath(dataDirectory, ".bak");
    if (FileExists(backup.c_str())) {
        std::string saved;
        if (!ReadFileBytes(backup.c_str(), saved) || !ReplaceWith(path, saved))
            return false;
        DeleteFile(backup.c_str());
        return true;
    }
    return DeleteFile(path.c_str()) || errno == ENOENT;
}

} // namespace

bool SetMaintWindow(const char* dataDirectory, int startHour, int startMinute, int endHour, int endMinute,
                    const char* text, const char* owner, int, bool force)
{
    const std::string path = MaintPath(dataDirectory);
    const MaintLock lock(dataDirectory);
    if (!lock.IsHeld())
        return false;
    std::string bytes;
    const bool exists = ReadFileBytes(path.c_str(), bytes);
    HBasicString<> present;
    const bool owned = exists && OwnerOf(bytes, present);
    if (owner) {
        if (exists && IsInForce(bytes)) {
            if (owned ? present.Compare(owner) != 0 : !force)
                return false;
        }
        if (startHour != 0 || startMinute != 0 || endHour != 0 || endMinute != 0)
            CheckTimes(startHour, startMinute, endHour, endMinute);
    } else {
        if (owned)
            return false;
        CheckTimes(startHour, startMinute, endHour, endMinute);
    }
    const std::string backup = MaintPath(dataDirectory, ".bak");
    // A job that takes over from itself keeps the copy of what stood before
    // its first window, so that the administrator's window comes back.
    const bool ownWindow = owner && owned && present.Compare(owner) == 0;
    if (!ownWindow) {
        DeleteFile(backup.c_str());
        if (owner && exists && !ReplaceWith(backup, bytes))
            return false;
    }
    HBasicString<> content;
    content.Format("Maintenance : File\r\nsh=%02ldsm=%02ldeh=%02ldem=%02ld\r\n%s\r\n", static_cast<long>(startHour),
                   static_cast<long>(startMinute), static_cast<long>(endHour), static_cast<long>(endMinute),
                   text ? text : "");
    if (owner) {
        content += "command=";
        content += owner;
        content += "\r\n";
    }
    return ReplaceWith(path, std::string(content.GetText(), static_cast<size_t>(content.GetLength())));
}

bool WriteMaintFile(const char* dataDirectory, bool force, int)
{
    const MaintLock lock(dataDirectory);
    return lock.IsHeld() && EndWindow(dataDirectory, force);
}

bool ReadMaintCommand(const char* dataDirectory, HBasicString<>& out, int)
{
    std::string bytes;
    out.Empty();
    return ReadFileBytes(MaintPath(dataDirectory).c_str(), bytes) && OwnerOf(bytes, out);
}

bool ReadMaintWindow(const char* dataDirectory, int& startHour, int& startMinute, int& endHour, int& endMinute,
                     HBasicString<>& text, int)
{
    std::string bytes;
    if (!ReadFileBytes(MaintPath(dataDirectory).c_str(), bytes))
        return false;
    HMaintenanceWindow window;
    window.Parse(bytes.data(), bytes.size());
    const std::string_view view(bytes);
    size_t position = 0;
    std::string_view line;
    if (!NextTextLine(view, position, line))
        return false;
    startHour = window.GetStartHour();
    startMinute = window.GetStartMinute();
    endHour = window.GetEndHour();
    endMinute = window.GetEndMinute();
    text = window.GetText();
    return true;
}

bool IsMaintOwnedBy(const char* dataDirectory, const char* owner)
{
    HBasicString<> present;
    return owner && ReadMaintCommand(dataDirectory, present, 0) && present.Compare(owner) == 0;
}

bool IsMaintenanceInForce(const char* dataDirectory)
{
    std::string bytes;
    return ReadFileBytes(MaintPath(dataDirectory).c_str(), bytes) && IsInForce(bytes);
}
