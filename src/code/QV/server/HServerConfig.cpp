// Applying qv.ini and debug.ini to the server. Each section is applied on its
// own: a missing section, or a failure inside one, leaves the others applied.
// Keys compare without regard to ASCII case, section names exactly.
#include <cstdio>
#include <cstring>

#include "QV/server/ConfigEntries.h"
#include "QV/server/HServer.h"
#include "QV/server/RequestPairs.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HSystemServices.h"
#include "script/HHttpService.h"

namespace {

using ApplySetting = void (*)(HServerSettings&, const HValue&);

struct HSettingKey {
    const char* key;
    ApplySetting apply;
};

HBasicString<> Text(const HValue& value)
{
    return value.GetString();
}

bool SwitchOn(const HValue& value)
{
    return StrICmp(value.GetString(), "On") == 0;
}

bool SwitchOne(const HValue& value)
{
    return std::strcmp(value.GetString(), "1") == 0;
}

int64_t MegabytesToBytes(const HValue& value)
{
    int megabytes = 0;
    return std::sscanf(value.GetString(), "%d", &megabytes) == 1 ? static_cast<int64_t>(megabytes) << 20 : 0;
}

void SetMegabytes(int32_t& member, const HValue& value)
{
    const char* text = value.GetString();
    if (!*text)
        return;
    long megabytes = 0;
    member = std::sscanf(text, "%ld", &megabytes) == 1 ? static_cast<int32_t>(megabytes) : 0;
}

HBasicString<> Folder(const HValue& value)
{
    HBasicString<> folder = value.GetString();
    const char last = folder.IsEmpty() ? 0 : folder.GetText()[folder.GetLength() - 1];
    if (last != '/' && last != '\\')
        folder += "/";
    return folder;
}

HBasicString<> URL(const HValue& value)
{
    HBasicString<> url = value.GetString();
    if (url.IsEmpty() || url.GetText()[url.GetLength() - 1] != '/')
        url += "/";
    return url;
}

// The proxy of the system object's HTTP service, when it has one.
void SetHttpServiceProxy(const HValue& value)
{
    if (auto* service = dynamic_cast<HHttpService*>(GetSystem()->GetObject("HttpService")))
        service->SetProxy(value.GetString());
}

constexpr HSettingKey kServerKeys[] = {
    {"UseHttpHost", [](HServerSettings& s, const HValue& v) { s.useHttpHost = SwitchOn(v); }},
    {"ExternalFilePath", [](HServerSettings& s, const HValue& v) { s.externalFilePath = Text(v); }},
    {"DefaultCookiePath", [](HServerSettings& s, const HValue& v) { s.defaultCookiePath = Text(v); }},
    {"SessionExpires", [](HServerSettings& s, const HValue& v) { s.sessionExpires = v.GetInt(); }},
    {"HttpProxy", [](HServerSettings&, const HValue& v) { SetHttpServiceProxy(v); }},
    {"LoginCookieKey", [](HServerSettings& s, const HValue& v) { s.loginCookieKey = Text(v); }},
    {"TXApiKey", [](HServerSettings& s, const HValue& v) { s.txApiKey = Text(v); }},
    {"FormKeySalt", [](HServerSettings& s, const HValue& v) { s.formKeySalt = Text(v); }},
    {"RedirectKeySalt", [](HServerSettings& s, const HValue& v) { s.redirectKeySalt = Text(v); }},
    {"PostMaxSize", [](HServerSettings& s, const HValue& v) { s.postMaxBytes = MegabytesToBytes(v); }},
    {"UploadMaxFileSize", [](HServerSettings& s, const HValue& v) { s.uploadMaxFileBytes = MegabytesToBytes(v); }},
    {"ReproxyURL", [](HServerSettings& s, const HValue& v) { s.reproxyURL = URL(v); }},
    {"DesignThemeBaseURL", [](HServerSettings& s, const HValue& v) { s.designThemeBaseURL = URL(v); }},
    {"SharedFileDir", [](HServerSettings& s, const HValue& v) { s.sharedFileDir = Folder(v); }},
    {"UserDir",
     [](HServerSettings& s, const HValue& v) {
         if (*v.GetString())
             s.userDir = Folder(v);
     }},
    {"ExportMaxDbBackupSize", [](HServerSettings& s, const HValue& v) { SetMegabytes(s.exportMaxDbBackupMB, v); }},
    {"ExportMaxDbAttachSize", [](HServerSettings& s, const HValue& v) { SetMegabytes(s.exportMaxDbAttachMB, v); }},
    {"ExportMaxFileSize", [](HServerSettings& s, const HValue& v) { SetMegabytes(s.exportMaxFileMB, v); }},
    {"MailSendAndReceiveMaxSize",
     [](HServerSettings& s, const HValue& v) { SetMegabytes(s.mailSendAndReceiveMaxMB, v); }},
    {"UsePush", [](HServerSettings& s, const HValue& v) { s.usePush = SwitchOne(v); }},
    {"Locale", [](HServerSettings& s, const HValue& v) { s.locale = Text(v); }},
    {"BaseURL",
     [](HServerSettings& s, const HValue& v) { s.baseURL = *v.GetString() ? URL(v) : HBasicString<>(); }},
    {"MailSecretKey", [](HServerSettings& s, const HValue& v) { s.mailSecretKey = Text(v); }},
    {"NotifyMailDigestKey", [](HServerSettings& s, const HValue& v) { s.notifyMailDigestKey = Text(v); }},
    {"Cloud", [](HServerSettings& s, const HValue& v) { s.cloud = SwitchOne(v); }},
};

constexpr HSettingKey kUpperLimitKeys[] = {
    {"MailCount", [](HServerSettings& s, const HValue& v) { s.mailCount = v.GetInt(); }},
    {"ServerMailCount", [](HServerSettings& s, const HValue& v) { s.serverMailCount = v.GetInt(); }},
    {"ScheduleCount", [](HServerSettings& s, const HValue& v) { s.scheduleCount = v.GetInt(); }},
    {"FileCount", [](HServerSettings& s, const HValue& v) { s.fileCount = v.GetInt(); }},
    {"CustomappRecordCount", [](HServerSettings& s, const HValue& v) { s.customappRecordCount = v.GetInt(); }},
    {"MessageCount", [](HServerSettings& s, const HValue& v) { s.messageCount = v.GetInt(); }},
    {"BulletinCount", [](HServerSettings& s, const HValue& v) { s.bulletinCount = v.GetInt(); }},
    {"WorkFlowCount", [](HServerSettings& s, const HValue& v) { s.workFlowCount = v.GetInt(); }},
    {"ReportCount", [](HServerSettings& s, const HValue& v) { s.reportCount = v.GetInt(); }},
    {"CustomappTaskDatabaseCount",
     [](HServerSettings& s, const HValue& v) { s.customappTaskDatabaseCount = v.GetInt(); }},
};

constexpr HSettingKey kPapiKeys[] = {
    {"log_file", [](HServerSettings& s, const HValue& v) { s.papiLogFile = Text(v); }},
    {"log_account", [](HServerSettings& s, const HValue& v) { s.papiLogAccount = Text(v); }},
};

constexpr HSettingKey kDebugServerKeys[] = {
    {"ThrowException", [](HServerSettings& s, const HValue& v) { s.throwException = v.GetInt(); }},
    {"ThrowPoint", [](HServerSettings& s, const HValue& v) { s.throwPoint = Text(v); }},
    {"MailConversationLog", [](HServerSettings& s, const HValue& v) { s.mailConversationLog = SwitchOne(v); }},
    {"XFrameOptions",
     [](HServerSettings& s, const HValue& v) {
         s.xFrameOptions = Text(v);
         s.xFrameOptions.Trim();
     }},
    {"ResourceBaseURL", [](HServerSettings& s, const HValue& v) { s.resourceBaseURL = Text(v); }},
    {"NetServiceApiBaseURL", [](HServerSettings& s, const HValue& v) { s.netServiceApiBaseURL = URL(v); }},
};

constexpr HSettingKey kOnlineDBKeys[] = {
    {"NoCache", [](HServerSettings& s, const HValue& v) { s.noCache = SwitchOne(v); }},
};

constexpr HSettingKey kLimitKeys[] = {
    {"MAKE_INDEX_UNIT", [](HServerSettings& s, const HValue& v) { s.makeIndexUnit = v.GetInt(); }},
    {"IMPORT_UNIT", [](HServerSettings& s, const HValue& v) { s.importUnit = v.GetInt(); }},
};

constexpr HSettingKey kAutoReceiveKeys[] = {
    {"Disable", [](HServerSettings& s, const HValue& v) { s.autoReceiveDisabled = v.GetInt() == 1; }},
    {"Interval", [](HServerSettings& s, const HValue& v) { s.autoReceiveInterval = v.GetInt(); }},
};

template <size_t N>
void ApplyKeys(HConfigFile& file, const char* sectionName, const HSettingKey (&keys)[N], HServerSettings& settings)
{
    ForEachConfigEntry(file, sectionName, [&](const HBasicString<>& key, const HValue& value) {
        for (const HSettingKey& known : keys) {
            if (StrICmp(key.GetText(), known.key) == 0)
                known.apply(settings, value);
        }
    });
}

} // namespace

bool HServer::LoadConfig(const char* path)
{
    return LoadAndApply(path, &HServer::ApplyConfig);
}

bool HServer::LoadDebugConfig(const char* path)
{
    return LoadAndApply(path, &HServer::ApplyDebugConfig);
}

bool HServer::LoadAndApply(const char* path, void (HServer::*apply)(HConfigFile&))
{
    HConfigFile file;
    HFileException failure;
    if (!file.Load(path, &failure))
        return failure.GetCause() == HFileException::fileNotFound;
    (this->*apply)(file);
    return true;
}

void HServer::ApplyConfig(HConfigFile& file)
{
    ApplyKeys(file, "PAPI", kPapiKeys, m_settings);
    ApplyKeys(file, "Server", kServerKeys, m_settings);
    ApplyKeys(file, "UpperLimit", kUpperLimitKeys, m_settings);
}

void HServer::ApplyDebugConfig(HConfigFile& file)
{
    ApplyKeys(file, "Server", kDebugServerKeys, m_settings);
    ForEachConfigEntry(file, "Env", [](const HBasicString<>& key, const HValue& value) {
        HBasicString<> assignment;
        assignment.Format("%s=%s", key.GetText(), value.GetString());
        PutEnv(assignment.GetText());
    });
    HBasicString<> cookies;
    GetEnv("HTTP_COOKIE", cookies);
    ForEachConfigEntry(file, "Cookie", [&cookies](const HBasicString<>& key, const HValue& value) {
        cookies = ReplaceCookie(cookies.GetText(), key.GetText(), value.GetString()).c_str();
    });
    if (!cookies.IsEmpty()) {
        HBasicString<> assignment;
        assignment.Format("HTTP_COOKIE=%s", cookies.GetText());
        PutEnv(assignment.GetText());
    }
    ApplyKeys(file, "OnlineDB", kOnlineDBKeys, m_settings);
    ApplyKeys(file, "Limit", kLimitKeys, m_settings);
    ApplyKeys(file, "AutoReceive", kAutoReceiveKeys, m_settings);
}
