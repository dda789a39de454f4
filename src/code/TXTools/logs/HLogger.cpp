// The operation logger: the process's instance, its settings in logger.ini
// and the writing of records. Whether a record is written is decided by the
// application and operation names alone; the labels only change what shows.
#include "TXTools/logs/HLogger.h"

#include <new>

#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLog.h"
#include "TXTools/files/UserDirectory.h"

namespace {

// Creates the process's one logger, prepares its folders and turns each write call into one CSV
// line. The three public write methods end in WriteRecord, which asks ShouldLog, has HLog add the
// request's fields and passes the line to AppendRecord. The settings behind that decision are
// loaded on first need and changed in memory; SaveSettings puts them on disk. An empty m_directory
// marks a logger that is not ready: it writes no records and saves no settings.
constexpr char kLogFolder[] = "tx5/log/system";
constexpr char kSettingsFolder[] = "tx5/data/log/";
constexpr char kSettingsFile[] = "tx5/data/log/logger.ini";
constexpr char kGlobalSection[] = "Global";
constexpr char kStoreLimitKey[] = "StoreLimit";
constexpr char kLoggingOff[] = "no";
constexpr int kLevelCount = 5;

bool g_operationLogDisabled = false;

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

const char* LabelOrName(const char* label, const char* name)
{
    return label && *label ? label : TextOrEmpty(name);
}

}  // namespace

HLogger::HLogger() = default;

HLogger& HLogger::GetInstance()
{
    static HLogger* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) HLogger;
        if (!instance)
            HTHROW(HBadAllocException);
        // The result is not checked: a logger left without a directory still becomes the instance,
        // and its write calls return 0. Later calls of GetInstance do not try again.
        instance->Initialize();
    }
    return *instance;
}

const char* HLogger::GetLevelName(int level)
{
    static const char* const kNames[kLevelCount] = {"DEBUG", "INFO", "NOTIFY", "WARN", "ERROR"};
    return level >= 0 && level < kLevelCount ? kNames[level] : nullptr;
}

int HLogger::Initialize()
{
    if (g_operationLogDisabled)
        return 0;
    if (HasDirectory())
        return 1;
    // Without the user folder the paths would be relative to wherever the
    // process happens to run, scattering records where no viewer looks.
    const HBasicString<>& userDirectory = GetUserDirectory();
    if (userDirectory.IsEmpty())
        return 0;
    HBasicString<> directory(userDirectory);
    directory.Append(kLogFolder);
    if (!CreateDirectoryPath(directory, true))
        return 0;
    // Set only after the folder is known to exist, because a non-empty m_directory is what lets
    // WriteRecord and SaveSettings go ahead.
    m_directory = directory;
    HBasicString<> settingsFolder(userDirectory);
    settingsFolder.Append(kSettingsFolder);
    if (!IsDirectory(settingsFolder))
        CreateDirectoryPath(settingsFolder, false);
    m_now.SetTimeT(GetNow());
    HDate expiry;
    if (GetExpiryDate(expiry) && expiry.IsValid())
        DeleteFilesBefore(expiry);
    return 1;
}

int HLogger::Write(int level, const char* application, const char* operation, const char* detail)
{
    return WriteRecord(level, application, nullptr, operation, nullptr, detail);
}

int HLogger::WriteEx(int level, const char* application, const char* applicationLabel, const char* operation,
                     const char* operationLabel, const char* detail)
{
    return WriteRecord(level, application, applicationLabel, operation, operationLabel, detail);
}

int HLogger::WriteWithAppLabel(int level, const char* application, const char* applicationLabel,
                               const char* operation, const char* detail)
{
    return WriteRecord(level, application, applicationLabel, operation, nullptr, detail);
}

int HLogger::WriteRecord(int level, const char* application, const char* applicationLabel, const char* operation,
                         const char* operationLabel, const char* detail)
{
    if (!HasDirectory() || !ShouldLog(level, application, operation))
        return 0;
    HLog log;
    // The detail is the list's only field, so ToCSVLine puts it last, behind the time stamp, user,
    // URL and address. Level, application and operation lead the record because they are appended
    // to the line before that call.
    log.AddTail(TextOrEmpty(detail));
    HBasicString<> line;
    AppendLogField(line, GetLevelName(level));
    AppendLogField(line, LabelOrName(applicationLabel, application));
    AppendLogField(line, LabelOrName(operationLabel, operation));
    log.ToCSVLine(line, GetTimeStampText());
    return AppendRecord(line) ? 1 : 0;
}

const HBasicString<>& HLogger::GetTimeStampText()
{
    // Formatted once and kept: m_now is the time of initialisation, not of the single write, so
    // the text stays the same from record to record.
    if (m_timeStamp.IsEmpty())
        HLog::GetTimeStampText(m_now, m_timeStamp);
    return m_timeStamp;
}

bool HLogger::ShouldLog(int level, const char* application, const char* operation)
{
    // With the initial minimum of kNotify (2), level 1 is dropped, 2 to 4 go on to the settings
    // check, and 5 is refused. A level that passes therefore has a name for GetLevelName to
    // return.
    return IsLoggingOn() && level >= m_minLevel && level < kLevelCount && IsEnabled(application, operation);
}

bool HLogger::IsLoggingOn()
{
    HBasicString<> limit;
    // A missing store limit turns logging off just as "no" does, in upper or lower case.
    return GetStoreLimit(limit) && limit.CompareNoCase(kLoggingOff) != 0;
}

bool HLogger::IsEnabled(const char* application, const char* operation)
{
    HValue value;
    // An operation without a setting is off, and so is one set to a number other than 1, such as
    // 2.
    return GetSetting(application, operation, value) && value.GetInt() == 1;
}

bool HLogger::SetEnabled(const char* application, const char* operation, bool on)
{
    HValue value;
    value.SetInt(on ? 1 : 0);
    return SetSetting(application, operation, value);
}

bool HLogger::GetStoreLimit(HBasicString<>& limit)
{
    HValue value;
    if (!GetSetting(kGlobalSection, kStoreLimitKey, value))
        return false;
    limit = value.GetString();
    return true;
}

bool HLogger::SetStoreLimit(const char* limit)
{
    HValue value;
    value.SetString(limit);
    return SetSetting(kGlobalSection, kStoreLimitKey, value);
}

bool HLogger::GetSetting(const char* section, const char* key, HValue& value)
{
    if (!LoadSettings() || !section || !key)
        return false;
    try {
        // HasSection comes first so that asking for an unknown section ends in false without
        // reaching GetSection.
        return m_settings.HasSection(section) && m_settings.GetSection(section).Lookup(key, value);
    } catch (const HException&) {
        return false;
    }
}

bool HLogger::SetSetting(const char* section, const char* key, const HValue& value)
{
    if (!LoadSettings() || !key || !*key)
        return false;
    try {
        m_settings.GetSection(section, true)[key] = value;
    } catch (const HException&) {
        return false;
    }
    // Reached only after a successful load and store, so settings whose file could not be read are
    // never marked changed, and SaveSettings leaves that file alone.
    m_settingsChanged = 1;
    return true;
}

bool HLogger::RemoveSettings(const char* section)
{
    if (!LoadSettings() || !section)
        return false;
    m_settings.RemoveSection(section);
    return true;
}

bool HLogger::SaveSettings()
{
    if (!HasDirectory())
        return false;
    if (!m_settingsChanged)
        return true;
    HFileException error;
    if (!m_settings.Save(nullptr, &error))
        return false;
    m_settingsChanged = 0;
    return true;
}

bool HLogger::LoadSettings()
{
    // This return leaves m_settingsState untouched, so a later call can still load the file once
    // the user folder is set.
    if (GetUserDirectory().IsEmpty())
        return false;
    if (m_settingsState == NotLoaded) {
        HBasicString<> path;
        SettingsPath(path);
        HFileException error;
        const bool loaded = m_settings.Load(path, &error) || error.GetCause() == HFileException::fileNotFound;
        // Drops whatever a failed load had already taken in, so that no partial settings remain.
        if (!loaded)
            m_settings.RemoveAll();
        m_settingsState = loaded ? Loaded : LoadFailed;
    }
    return m_settingsState == Loaded;
}

void HLogger::SettingsPath(HBasicString<>& path) const
{
    path = GetUserDirectory();
    path.Append(kSettingsFile);
}

bool DisableOperationLog()
{
    // The flag must be set before GetInstance: if that call creates the logger, Initialize sees
    // the flag and leaves the directory empty, giving true. A logger that already has its
    // directory keeps it and goes on writing, giving false.
    g_operationLogDisabled = true;
    return !HLogger::GetInstance().HasDirectory();
}

void WriteOperationLogNoop(bool, const void*, const char*, const char*, const char*, const char*, int) {}
