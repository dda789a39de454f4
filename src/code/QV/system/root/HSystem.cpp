// The generic layer of the system object (see HSystem.h).
#include "QV/system/root/HSystem.h"

#include <cstdio>
#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HBuiltInObjects.h"
#include "QV/system/root/HPerfObject.h"
#include "QV/system/login/HSession.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/crypto/Random.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HDatabase.h"
#include "objects/model/SharedValues.h"
#include "platform/DiskSpace.h"
#include "script/HtmlOutput.h"

namespace {

constexpr int kNoSystemObject = 501;
constexpr int kDiskFull = 103;
constexpr int kNoHttpResponse = 101;
constexpr int32_t kTempFileLifetime = 86400;

bool g_performanceCount = false;

const char* const kDebugFlagNames[HSystem::kDebugFlagCount] = {"YUIDebug", "JQueryDebug", "TinymceDebug",
                                                                "TouchDebug"};

int DebugFlagIndex(const char* name)
{
    for (int i = 0; i < HSystem::kDebugFlagCount; ++i) {
        if (StrICmp(name, kDebugFlagNames[i]) == 0)
            return i;
    }
    return -1;
}

const HValue& SharedBoolean(bool value)
{
    return value ? GetTrueValue() : GetFalseValue();
}

// The leading decimal number of a version text ("10.8" gives 10).
int32_t LeadingNumber(const char* text)
{
    int32_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        number = number * 10 + (*text - '0');
    return number;
}

// The folder paths follow the user folder: a change of it empties them all.
struct DataFolderCache {
    HBasicString<> userDirectory;
    HBasicString<> paths[HSystem::kDataFolderCount];
};

DataFolderCache& FolderCache()
{
    static DataFolderCache cache;
    return cache;
}

} // namespace

HSystem::HSystem()
{
    SetRequestTime(GetNow());
    SetSystem(this);
    SetStoreServices(this);
}

HSystem::~HSystem()
{
    SetStoreServices(nullptr);
    SetSystem(nullptr);
}

HSystem& HSystem::GetInstance()
{
    auto* system = dynamic_cast<HSystem*>(GetSystem());
    if (!system)
        HTHROW(HServerException, kNoSystemObject);
    return *system;
}

HServer& HSystem::Server()
{
    return dynamic_cast<HServer&>(*GetServer());
}

void HSystem::SetVersionTexts(const char* version, const char* build, const char* buildTimestamp)
{
    m_version = version;
    m_build = build;
    m_buildTimestamp = buildTimestamp;
}

bool HSystem::IsPerformanceCount()
{
    return g_performanceCount;
}

void HSystem::SetRequestTime(int32_t timeStamp)
{
    m_requestTime = timeStamp;
    m_requestDateTime.SetTimeT(timeStamp);
}

void HSystem::SetRequestDateTime(const HDateTime& dateTime)
{
    const int32_t timeStamp = dateTime.GetTimeT();
    if (timeStamp == -1)
        return;
    SetRequestTime(timeStamp);
    SetNow(timeStamp);
}

const HValue* HSystem::GetProperty(const char* name)
{
    if (StrICmp(name, "TimeStamp") == 0)
        return &m_result.SetTimeStamp(m_requestTime);
    if (StrICmp(name, "DateTime") == 0)
        return &m_result.SetDateTime(m_requestDateTime);
    if (StrICmp(name, "IsPost") == 0)
        return &SharedBoolean(Server().GetRequestMethod() == HServer::kPost);
    if (StrICmp(name, "Server") == 0)
        return &m_result.SetString(Server().GetProgramFileName());
    if (StrICmp(name, "Error") == 0)
        return &m_result.SetInt(Server().GetErrorCode());
    if (StrICmp(name, "ErrorCode") == 0)
        return &m_result.SetString(m_pageError);
    if (StrICmp(name, "ErrorLine") == 0)
        return &m_result.SetInt(Server().GetErrorLine());
    if (StrICmp(name, "Version") == 0)
        return &m_result.SetString(m_version);
    if (StrICmp(name, "MajorVersion") == 0)
        return &m_result.SetInt(LeadingNumber(m_version));
    if (StrICmp(name, "Build") == 0)
        return &m_result.SetString(m_build);
    if (StrICmp(name, "BuildTimestamp") == 0)
        return &m_result.SetString(m_buildTimestamp);
    if (StrICmp(name, "Release") == 0)
        return &SharedBoolean(true);
    if (StrICmp(name, "DiskFreeSpace") == 0)
        return GetDiskFreeSpaceValue();
    const int flag = DebugFlagIndex(name);
    if (flag >= 0)
        return &m_result.SetInt(m_debugFlags[flag]);
    return &HValue::GetNullValue();
}

const HValue* HSystem::GetDiskFreeSpaceValue()
{
    uint64_t bytes = 0;
    if (!GetAvailableDiskBytes(GetDataDirectory(), bytes))
        return &HValue::GetNullValue();
    return &m_result.SetInt(bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes));
}

int HSystem::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Holiday") == 0) {
        m_holiday = value.GetInt();
    } else if (StrICmp(name, "Error") == 0) {
        Server().SetErrorCode(value.GetInt());
    } else {
        static bool modes[3] = {};
        static const char* const modeNames[3] = {"CSV", "File", "JSON"};
        for (int i = 0; i < 3; ++i) {
            if (StrICmp(name, modeNames[i]) == 0) {
                modes[i] = value.GetInt() != 0;
                SetEmbedModes(modes[0], modes[1], modes[2]);
            }
        }
    }
    return 1;
}

HObject* HSystem::GetObject(const char* name)
{
    if (StrICmp(name, "Pages") == 0)
        return &m_pages;
    if (StrICmp(name, "Perf") == 0)
        return &HPerfObject::GetProcessObject();
    if (StrICmp(name, "Cookie") == 0)
        return &m_cookie;
    if (StrICmp(name, "Session") == 0) {
        HSession* session = GetSession();
        return session ? session->GetRoot() : nullptr;
    }
    if (StrICmp(name, "Env") == 0)
        return &m_env;
    if (StrICmp(name, "Year") == 0)
        return &m_year;
    if (StrICmp(name, "Month") == 0)
        return &m_month;
    if (StrICmp(name, "Week") == 0)
        return &m_week;
    if (StrICmp(name, "HttpService") == 0)
        return &m_httpService;
    return BuiltInObjects().Find(name);
}

HBuiltInObjects& HSystem::BuiltInObjects()
{
    if (!m_builtIns)
        m_builtIns = std::make_unique<HBuiltInObjects>();
    return *m_builtIns;
}

void HSystem::CheckDiskFreeSpace()
{
    uint64_t bytes = 0;
    if (GetAvailableDiskBytes(GetDataDirectory(), bytes) && bytes < m_minimumDiskFreeSpace)
        HTHROW(HServerException, kDiskFull);
}

int32_t HSystem::GetMinimumDiskFreeSpace() const
{
    return m_minimumDiskFreeSpace > INT32_MAX ? -1 : static_cast<int32_t>(m_minimumDiskFreeSpace);
}

void HSystem::Commit()
{
    SaveSession();
    m_fileActions.RunFileActions();
}

void HSystem::Close()
{
    CloseSession();
    if (Random() % 1000 == 3)
        DeleteStaleTempFiles();
}

void HSystem::DeleteStaleTempFiles()
{
    const int32_t requestTime = m_requestTime;
    WalkDirectory(
        GetTempDirectory(), EntryFile, false,
        [](const char* path, int, void* data) {
            struct stat status;
            if (StatFile(path, status) == 0 && S_ISREG(status.st_mode) &&
                status.st_mtime + kTempFileLifetime < *static_cast<const int32_t*>(data))
                RemoveFile(path);
            return 1;
        },
        const_cast<int32_t*>(&requestTime));
}

int HSystem::SetSetting(const char* key, const HValue& value)
{
    if (StrICmp(key, "TimeStamp") == 0)
        return SetTimeSetting(value);
    if (StrICmp(key, "MinimumDiskFreeSpace") == 0) {
        SetMinimumDiskFreeSpace(value.GetString());
        return 1;
    }
    const bool on = std::strcmp(value.GetString(), "1") == 0;
    if (StrICmp(key, "PerformanceCount") == 0 && on)
        g_performanceCount = true;
    const int flag = DebugFlagIndex(key);
    if (flag >= 0 && on)
        m_debugFlags[flag] = 1;
    return 0;
}

int HSystem::SetTimeSetting(const HValue& value)
{
    HDateTime dateTime = m_requestDateTime;
    switch (value.GetTag()) {
    case HValue::kTimeStamp:
        SetRequestTime(value.GetTimeStamp());
        SetNow(m_requestTime);
        return 1;
    case HValue::kDate:
        dateTime.date = *value.GetDate();
        break;
    case HValue::kTime:
        dateTime.time = *value.GetTime();
        break;
    case HValue::kDateTime:
        dateTime = *value.GetDateTime();
        break;
    default:
        return 0;
    }
    SetRequestDateTime(dateTime);
    return 1;
}

// "<number>[unit]" with the unit GB, MB or KB (any case); anything else
// counts bytes. Only a floor above the default replaces it.
void HSystem::SetMinimumDiskFreeSpace(const char* text)
{
    float number = 0;
    char unit[16] = "";
    if (std::sscanf(text, "%f%15s", &number, unit) < 1 || number <= 0)
        return;
    double bytes = number;
    if (StrICmp(unit, "GB") == 0)
        bytes *= 1073741824.0;
    else if (StrICmp(unit, "MB") == 0)
        bytes *= 1048576.0;
    else if (StrICmp(unit, "KB") == 0)
        bytes *= 1024.0;
    if (bytes >= 18446744073709551615.0)
        return;
    const auto minimum = static_cast<uint64_t>(bytes);
    if (minimum > kDefaultMinimumDiskFreeSpace)
        m_minimumDiskFreeSpace = minimum;
}

HHttpResponse& HSystem::HttpGetNoCache(const char* url)
{
    // The client, and with it these lines, goes with the request.
    HHttpClient& client = m_httpService.GetClient();
    client.AddHeader("Cache-Control", "no-cache");
    client.AddHeader("Pragma", "no-cache");
    client.AddHeader("Expires", "-1");
    HHttpResponse* response = m_httpService.RequestString(HHttpClient::kGet, url, nullptr, HHttpClient::kHttp10);
    if (!response)
        HTHROW(HServerException, kNoHttpResponse);
    return *response;
}

void HSystem::SetHttpError(const HHttpResponse& response)
{
    if (response.GetErrorCode() != 0)
        m_pageError.Format("HTTP_CLIENT_%ld", static_cast<long>(response.GetErrorCode()));
    else
        m_pageError.Format("HTTP_STATUS_%ld", static_cast<long>(response.GetStatusCode()));
}

void HSystem::SetErrorInfo(int code, const char* message, const char* name)
{
    HCGIArgs& args = GetRequestArgs();
    auto parameter = [&args](const char* key) -> HValue& { return args.FindOrAdd(key)->GetValue(); };
    if (name)
        parameter("ODBName").SetString(name);
    if (code)
        parameter("IErrCode").SetInt(code);
    if (message)
        parameter("IErrMsg").SetString(message);
}

void HSystem::ReportDatabaseError(HDatabase* store, const char* fileName)
{
    SetErrorInfo(store->GetErrorCode(), store->GetErrorText(), fileName);
}

void HSystem::SetDataFolderNames(const char* const (&names)[kDataFolderCount])
{
    for (int i = 0; i < kDataFolderCount; ++i)
        m_folderNames[i] = names[i];
}

const char* HSystem::GetDataSubdirectory(int index)
{
    if (index < 0 || index >= kDataFolderCount || !m_folderNames[index])
        return nullptr;
    DataFolderCache& cache = FolderCache();
    const HBasicString<>& userDirectory = GetUserDirectory();
    if (cache.userDirectory.Compare(userDirectory) != 0) {
        cache.userDirectory = userDirectory;
        for (HBasicString<>& path : cache.paths)
            path.Empty();
    }
    HBasicString<>& path = cache.paths[index];
    if (path.IsEmpty()) {
        path = userDirectory;
        if (!path.IsEmpty() && !EndsWithPathSeparator(path))
            path += '/';
        path += m_folderNames[index];
        path.TrimRightChar('/');
    }
    return path.GetText();
}
