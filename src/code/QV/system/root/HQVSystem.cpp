// The product's root object of the page scripts (see HQVSystem.h). Page
// kinds are tested on the request parameter "Page" by prefix, ignoring
// ASCII case, as the page names of the installation are spelt freely.
#include "QV/system/root/HQVSystem.h"

#include <cstdlib>
#include <cstring>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/server/HServerOS.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptOutput.h"
#include "script/TextEncodings.h"

namespace {

constexpr int kTicketMismatch = 14011;
constexpr int kNoSession = 101;
constexpr const char* kDefaultExternalFilePath = "/tx1080";

// Answers a reference to a shared value, so the property methods can return its address without
// writing their result value.
const HValue& SharedBoolean(bool value)
{
    return value ? GetTrueValue() : GetFalseValue();
}

const HValue& RequestValue(const char* name)
{
    return GetRequestArgs().GetValue(name);
}

const char* PageName()
{
    return RequestValue("Page").GetString();
}

// The length test turns away a page name shorter than the prefix before any comparison. With the
// prefix "DB", the page "dbList" matches and the page "D" does not.
bool PageBeginsWith(const char* prefix)
{
    const char* page = PageName();
    const int length = static_cast<int>(std::strlen(prefix));
    return static_cast<int>(std::strlen(page)) >= length && StrNICmp(page, prefix, length) == 0;
}

bool PageIs(const char* name)
{
    return StrICmp(PageName(), name) == 0;
}

// A personal page that is not a personal settings page: exports of another
// user's time card and the subscription pages of shared folders.
bool IsPersonalPageForOthers()
{
    // The export is personal for the user's own card, where "UID" is 0, and counts as another
    // user's for any other number.
    if (PageIs("PersonalTimeCardExport"))
        return RequestValue("UID").GetInt() != 0;
    if (PageIs("PersonalBulletinViewSubscribe") || PageIs("PersonalFileFolderSubscribe"))
        return true;
    if (PageIs("PersonalBulletinSubscribe") || PageIs("PersonalMyFolderSubscribe"))
        return !RequestValue("CP").IsEmpty();
    return false;
}

} // namespace

// Searched from the top by GetProperty, ignoring ASCII case, before the generic layer is asked. A
// name listed here therefore hides a generic property of the same name, as "IsPost" does. Several
// names may share one method.
const HQVSystem::PropertyEntry HQVSystem::kProperties[] = {
    {"IsAdminPage", &HQVSystem::GetIsAdminPage},
    {"HasAdminPagePrefix", &HQVSystem::GetHasAdminPagePrefix},
    {"IsPersonalAdminPage", &HQVSystem::GetIsPersonalAdminPage},
    {"IsManagePage", &HQVSystem::GetIsManagePage},
    {"IsBizPage", &HQVSystem::GetIsBizPage},
    {"IsDBPage", &HQVSystem::GetIsDBPage},
    {"QVServer", &HQVSystem::GetServerProgram},
    {"WorkFlowServer", &HQVSystem::GetServerProgram},
    {"SystemID", &HQVSystem::GetSystemID},
    {"LocationPath", &HQVSystem::GetLocationPath},
    {"HomeURL", &HQVSystem::GetHomeURL},
    {"RootURL", &HQVSystem::GetRootURL},
    {"ExternalFilePath", &HQVSystem::GetExternalFilePath},
    {"ResourceBaseURL", &HQVSystem::GetResourceBaseURL},
    {"ODBVersion", &HQVSystem::GetODBVersion},
    {"BuildVersion", &HQVSystem::GetBuildVersion},
    {"IsASP", &HQVSystem::GetFalse},
    {"IsCloud", &HQVSystem::GetFalse},
    {"UseNestedGroups", &HQVSystem::GetFalse},
    {"UseCloudMailQueue", &HQVSystem::GetFalse},
    {"DisableCustomizeJS", &HQVSystem::GetFalse},
    {"ASPVersion", &HQVSystem::GetNull},
    {"SmartURL", &HQVSystem::GetSmartURL},
    {"FormKey", &HQVSystem::GetFormKeyValue},
    {"LoginToken", &HQVSystem::GetLoginTokenValue},
    {"PApiVersion", &HQVSystem::GetPApiVersion},
    {"IsPost", &HQVSystem::GetCheckedIsPost},
    {"IsPostNoCSRF", &HQVSystem::GetUncheckedIsPost},
    {"LoginStatus", &HQVSystem::GetLoginStatus},
    {"IsRemoteAccess", &HQVSystem::GetIsRemoteAccess},
    {"ServerOS", &HQVSystem::GetServerOS},
};

namespace {

HQVSystem::CommandTableMaker g_commandTableMaker = nullptr;

} // namespace

void HQVSystem::SetCommandTableMaker(CommandTableMaker maker)
{
    g_commandTableMaker = maker;
}

// The table is kept once made, and this object owns it, so callers must not delete the pointer.
// While no maker is bound nothing is stored, and a later call tries again; binding another maker
// after the table exists changes nothing for this object.
HObject* HQVSystem::GetCommandTable()
{
    if (!m_command && g_commandTableMaker)
        m_command = g_commandTableMaker();
    return m_command.get();
}

// The order decides which object wins: the fixed names come first, then the database definition
// tables, and only then the data layer. A definition table or stored object called "Args", for
// example, cannot be reached by that name here. The fixed children are members, so their pointers
// last as long as the system object.
HObject* HQVSystem::GetObject(const char* name)
{
    if (!name)
        return nullptr;
    if (StrICmp(name, "x") == 0)
        return &m_layout;
    if (StrICmp(name, "Command") == 0)
        return GetCommandTable();
    if (StrICmp(name, "MIME") == 0)
        return &m_mime;
    if (StrICmp(name, "Errors") == 0)
        return &m_errors;
    if (StrICmp(name, "Args") == 0)
        return &m_args;
    if (StrICmp(name, "CSVFile") == 0)
        return &m_csvFile;
    if (StrICmp(name, "Modules") == 0)
        return &m_modules;
    if (StrICmp(name, "QVAdmin") == 0)
        return &m_admin;
    if (StrICmp(name, "MessageMgr") == 0)
        return GetMessageManager().GetCatalogueObject();
    if (HObject* table = FindDBDefinitionTable(name))
        return table;
    return HQVDataSystemLayer::GetObject(name);
}

const HValue* HQVSystem::GetProperty(const char* name)
{
    for (const auto& entry : kProperties) {
        if (StrICmp(name, entry.name) == 0)
            return (this->*entry.property)();
    }
    return HSystem::GetProperty(name);
}

// The generic layer is asked first, and a key it knows is finished there. Only a key it answers
// with 0 is compared with "CSRF"; any other unknown key passes that 0 on to the caller.
int HQVSystem::SetSetting(const char* key, const HValue& value)
{
    const int known = HQVDataSystemLayer::SetSetting(key, value);
    if (known || StrICmp(key, "CSRF") != 0)
        return known;
    m_csrfSetting = value.GetInt();
    return 1;
}

// Tells the flag set by SetAdminPage, not the page's name, and answers null rather than false when
// it is not set. "HasAdminPagePrefix" looks at the name alone, so the two can differ for the same
// request.
const HValue* HQVSystem::GetIsAdminPage()
{
    return m_adminPage ? &GetTrueValue() : &HValue::GetNullValue();
}

const HValue* HQVSystem::GetHasAdminPagePrefix()
{
    return &SharedBoolean(PageBeginsWith("System"));
}

// A name beginning with "Personal" counts unless IsPersonalPageForOthers claims it:
// "PersonalTimeCardExport" with "UID" 5 gives null, with "UID" 0 true. "MailServerList" serves
// both sides and counts as personal only while the administration flag is unset.
const HValue* HQVSystem::GetIsPersonalAdminPage()
{
    bool personalAdmin = false;
    if (PageBeginsWith("Personal"))
        personalAdmin = !IsPersonalPageForOthers();
    else if (PageIs("MailServerList"))
        personalAdmin = m_adminPage == 0;
    return personalAdmin ? &GetTrueValue() : &HValue::GetNullValue();
}

// One of the two request flags must be exactly 1, or the page name must begin with one of the
// three prefixes; a flag of 2 does not count.
const HValue* HQVSystem::GetIsManagePage()
{
    const bool manager = RequestValue("LibAdmin").GetInt() == 1 || RequestValue("ProjectAdmin").GetInt() == 1 ||
                         PageBeginsWith("AddressManage") || PageBeginsWith("ReportManage") ||
                         PageBeginsWith("WorkFlowManage");
    return &SharedBoolean(manager);
}

const HValue* HQVSystem::GetIsBizPage()
{
    return &SharedBoolean(PageBeginsWith("Biz"));
}

const HValue* HQVSystem::GetIsDBPage()
{
    return &SharedBoolean(PageBeginsWith("DB"));
}

const HValue* HQVSystem::GetServerProgram()
{
    return &Result().SetString("qv.exe");
}

// The answer is never null, but it points to text held by the configuration's property, so a
// caller that keeps it must copy it.
const char* HQVSystem::GetInstallationID()
{
    HObject* config = GetObject("Config");
    const char* id = config ? config->GetProperty("SystemID")->GetString() : nullptr;
    return id ? id : "";
}

const HValue* HQVSystem::GetSystemID()
{
    // Copied first, so the text no longer depends on the property's value when the result value is
    // written.
    const HBasicString<> id(GetInstallationID());
    return &Result().SetString(id);
}

// On false the URL may already hold the base URL, when only the program name is lacking, so
// callers must ignore it.
bool HQVSystem::MakeHomeURL(HBasicString<>& url)
{
    const char* program = Server().GetProgramFileName();
    if (!Server().GetBaseURL(url) || !program)
        return false;
    url += program;
    return true;
}

const HValue* HQVSystem::GetLocationPath()
{
    HBasicString<> url;
    if (!Server().GetBaseURL(url))
        return &HValue::GetNullValue();
    return &Result().SetString(url);
}

const HValue* HQVSystem::GetHomeURL()
{
    HBasicString<> url;
    if (!MakeHomeURL(url))
        return &HValue::GetNullValue();
    return &Result().SetString(url);
}

const HValue* HQVSystem::GetRootURL()
{
    HBasicString<> url;
    if (!MakeHomeURL(url))
        return &HValue::GetNullValue();
    // Cuts the URL at the first slash after the host. With the scheme "http" the mark is found at
    // 4 and the search starts at 7, past its own slashes; a host of six letters puts the next
    // slash at 13, and Left(13) keeps scheme and host. Without a scheme or a later slash the whole
    // URL is the answer.
    const int scheme = url.Find("://");
    const int path = scheme < 0 ? -1 : url.Find("/", scheme + 3);
    return &Result().SetString(path < 0 ? url : url.Left(path));
}

const HValue* HQVSystem::GetExternalFilePath()
{
    const HBasicString<>& path = Server().GetSettings().externalFilePath;
    return &Result().SetString(path.IsEmpty() ? HBasicString<>(kDefaultExternalFilePath) : path);
}

const HValue* HQVSystem::GetResourceBaseURL()
{
    return &Result().SetString(Server().GetResourceBaseURL());
}

const HValue* HQVSystem::GetODBVersion()
{
    HObject* config = GetObject("Config");
    if (!config)
        return &HValue::GetNullValue();
    return &Result().SetInt(config->GetProperty("Ver")->GetInt());
}

const HValue* HQVSystem::GetBuildVersion()
{
    HBasicString<> text;
    // Number and timestamp stand together with no separator: a timestamp text "0930" gives
    // "108510930".
    text.Format("%d%s", kProductVersion, HSystem::GetProperty("BuildTimestamp")->GetString());
    return &Result().SetString(text);
}

const HValue* HQVSystem::GetFalse()
{
    return &GetFalseValue();
}

const HValue* HQVSystem::GetNull()
{
    return &HValue::GetNullValue();
}

// A missing "Smart" object and an empty "URL" give the same null, so templates need only one test.
const HValue* HQVSystem::GetSmartURL()
{
    HObject* config = GetObject("Smart");
    if (!config || config->GetProperty("URL")->IsEmpty())
        return &HValue::GetNullValue();
    const HBasicString<> url(config->GetProperty("URL")->GetString());
    return &Result().SetString(url);
}

const HValue* HQVSystem::GetFormKeyValue()
{
    HBasicString<> key;
    return GetFormKey(key, false) ? &Result().SetString(key) : &HValue::GetNullValue();
}

const HValue* HQVSystem::GetLoginTokenValue()
{
    HBasicString<> token;
    return GetLoginToken(token) ? &Result().SetString(token) : &HValue::GetNullValue();
}

const HValue* HQVSystem::GetPApiVersion()
{
    return &Result().SetString("1.3.0");
}

// The order of the tests matters. Guests, and requests with a non-zero "CSRF" setting, get the
// generic answer with no ticket asked for. A logged-in request that is not a POST then gets null
// before the ticket is looked at, so that opening a page never throws for lack of one. The generic
// property is asked by its class name, because a plain GetProperty("IsPost") would find this
// method again and recurse without end.
const HValue* HQVSystem::GetCheckedIsPost()
{
    if (!IsLoggedIn() || m_csrfSetting != 0)
        return HSystem::GetProperty("IsPost");
    if (Server().GetRequestMethod() != HServer::kPost)
        return &HValue::GetNullValue();
    if (!CheckFormKey(RequestValue("csrf_ticket").GetString()))
        HTHROW(HQVException, kTicketMismatch);
    return HSystem::GetProperty("IsPost");
}

// The generic answer without the ticket comparison, whatever the login state or the "CSRF"
// setting.
const HValue* HQVSystem::GetUncheckedIsPost()
{
    return HSystem::GetProperty("IsPost");
}

// For a logged-in user an empty "_LoginCommand" in the session gives "Login" and any other text
// gives "Before". A session that cannot be read is an error here, not an empty command.
const HValue* HQVSystem::GetLoginStatus()
{
    if (!IsLoggedIn())
        return &HValue::GetNullValue();
    HBasicString<> command;
    if (!GetSessionValue("_LoginCommand", command))
        HTHROW(HServerException, kNoSession);
    return &Result().SetString(command.IsEmpty() ? "Login" : "Before");
}

const HValue* HQVSystem::GetIsRemoteAccess()
{
    // Only the presence of the variable counts; its text is not read.
    return &SharedBoolean(std::getenv("HTTP_X_TARVEX_REMOTE_ID") != nullptr);
}

const HValue* HQVSystem::GetServerOS()
{
    HBasicString<> text;
    HServerOS::GetServerOS(text);
    return &Result().SetString(text);
}

bool HQVSystem::DecideMailLinks()
{
    if (m_mailLinks < 0) {
        // Set before the lookups, so a guest, a switched-off module or a lookup that throws leaves
        // the decision at 0, and later calls do not repeat the work. For a user with the module
        // on, a missing "Config" or a "BrowserMail" of 0 makes it 1.
        m_mailLinks = 0;
        HObject* user = GetLoginUser();
        if (user && IsModuleAvailable("Mail")) {
            HObject* config = user->GetObject("Config");
            m_mailLinks = config && config->GetProperty("BrowserMail")->GetInt() != 0 ? 0 : 1;
        }
    }
    return m_mailLinks == 1;
}

// The address is needed in two forms: escaped as HTML for the visible text and URL-encoded for the
// parameter. The parameter is made from the address as given; made from the shown text, it would
// carry "&lt;" in place of "<". The address must not be null, and the link stays untouched when
// the answer is false.
bool HQVSystem::MakeMailLink(const char* address, HBasicString<>& link)
{
    if (!DecideMailLinks())
        return false;
    HBasicString<> shown(address);
    shown.Replace("<", "&lt;");
    shown.Replace(">", "&gt;");
    shown.Replace("\"", "&quot;");
    HBasicString<> parameter;
    UrlEncodeBytes(address, static_cast<int>(std::strlen(address)), parameter);
    const char* program = Server().GetProgramFileName();
    link.Format("<a href=\"%s?page=MailSend&text=%s\">%s</a>", program ? program : "", parameter.GetText(),
                shown.GetText());
    return true;
}

// Standard output has no text mode here, so the line feed is one byte in
// the page's own character set, in order with the text around it.
bool HQVSystem::PutRawLineBreak()
{
    if (RequestValue("csv").GetInt() > 0)
        return false;
    WriteOutput("\n", 1);
    return true;
}
