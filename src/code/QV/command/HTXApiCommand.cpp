// The command object "TXApi" (see HTXApiCommand.h).
#include "QV/command/HTXApiCommand.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/TXApiToken.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HQVAdmin.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/files/Environment.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptObjectSupport.h"
#include "script/TextEncodings.h"

namespace {

// Access reads the cookie by this name and IssueAccessCookie sets it. After a change of the name,
// clients would need a new hand-over through ProductAuth, since their old cookie would no longer
// be looked at.
constexpr char kCookieName[] = "TX_API";

// The request's server: its settings, base URL and program name are those
// of every server of this program.
HServer& Server()
{
    // The cast gives null both when there is no server and when it is of another type. Either case
    // throws, so callers use the reference without a test.
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, 501);
    return *server;
}

std::string ApiKey()
{
    return Server().GetSettings().txApiKey.GetText();
}

std::string InstallationID()
{
    return GetQVSystem()->GetInstallationID();
}

// An access token expiring then goes into the cookie; false when none can
// be made (no key or no installation identifier).
bool IssueAccessCookie(int64_t expires)
{
    // The token is made from the expiry, the installation identifier and the key. Access has to
    // read it with the same identifier and key, so both sides take them from the two functions
    // above.
    const std::string token = MakeTXApiAccessToken(expires, InstallationID(), ApiKey());
    if (token.empty())
        return false;
    // The cookie gets the token's own expiry, but that is only a request to the browser. Access
    // tests the time inside the token, which holds even if a client keeps the cookie longer.
    SetCookie(kCookieName, EncodeTXApiToken(token).c_str(), static_cast<time_t>(expires), "", nullptr, true);
    return true;
}

// The system's login takes its input from the request's parameters, so the login methods write
// their arguments there first. A parameter of the same name that came with the request is
// replaced.
void SetParameter(const char* name, const HBasicString<>& value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue().SetString(value);
}

// The system's own login of that kind ("Login" or "Admin") from the
// parameters set; false when it throws.
bool RunSystemLogin(const char* kind)
{
    // True means only that the login request did not throw. The methods that run "Login" therefore
    // ask IsLoggedIn as well before they report success.
    try {
        GetQVSystem()->HandleLoginRequest(kind);
    } catch (...) {
        return false;
    }
    return true;
}

HQVAdmin& Administrator()
{
    auto* admin = dynamic_cast<HQVAdmin*>(GetQVSystem()->GetObject("QVAdmin"));
    if (!admin)
        HTHROW(HServerException, 501);
    return *admin;
}

// Null when the user list does not offer the collection interface; the callers test for it before
// they use it.
HCollection* Users()
{
    return InterfaceOf<HCollection>(GetQVSystem()->GetUsers());
}

// A new list of the main store, as the pages' id lists are.
HVector& NewIdList(HPersist*& items)
{
    // One object is handed back in two forms: the parameter is what the method answers to the
    // script, and the returned reference is the interface through which ids are added.
    items = CreateObjectInStore("Items", "Quaden");
    HVector* list = InterfaceOf<HVector>(items);
    if (!list)
        throw HInvalidArgumentException();
    return *list;
}

// The whole text has to be one decimal number that fits 32 bits: "12" is read, while "", "12a", "
// 5", "+5" and "4294967296" are refused. After a refusal the value must not be used, as "12a"
// leaves 12 in it.
bool ReadUnsigned(std::string_view text, uint32_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Empty pieces are kept: "3,,7" gives "3", "" and "7", and an empty text gives one empty piece.
// The pieces are views into the given text, which has to stay alive and unchanged while they are
// used.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator);; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

// The session's user when its login is still the user's stored one; 0
// otherwise.
uint32_t SessionLoginUser(HSession& session)
{
    HObject* root = session.GetRoot();
    // The login text holds a user id and a password digest. GetSessionParam has such a text made
    // by MakeLoginText and stored in the session; here it is taken apart again.
    const char* login = root ? root->GetProperty("_Login")->GetString() : "";
    uint32_t id = 0;
    HBasicString<> digest;
    if (!login || !*login || !HGeneralSystemLayer::ParseLoginText(login, id, digest) || id == 0)
        return 0;
    // Asked each time and not only at login, so a user who is barred from mobile use later loses a
    // session that was already open.
    if (HSmartLogic::IsMobileForbidden(id))
        return 0;
    HCollection* users = Users();
    HObject* user = users ? users->GetByID(id) : nullptr;
    // The digest is compared with the user's present password, so a session from before a password
    // change is no longer accepted. A user who has been removed is not found and gives 0 too.
    return user && GetQVSystem()->CheckPasswordHash(user, digest.GetText()) ? id : 0;
}

} // namespace

HTXApiCommand::HTXApiCommand() = default;
HTXApiCommand::~HTXApiCommand() = default;

const HValue* HTXApiCommand::Call(const char* method, HArgs& args)
{
    // The table is built once, and DispatchCommand looks the script's method name up in it. A new
    // method needs a row here as well as its declaration, or a page cannot call it by name.
    static const HCommandMethod<HTXApiCommand> table[] = {
        {"Access", 0, &HTXApiCommand::Access},
        {"ProductAuth", 0, &HTXApiCommand::ProductAuth},
        {"AdminLogin", 0, &HTXApiCommand::AdminLogin},
        {"UserLogin", 0, &HTXApiCommand::UserLogin},
        {"CheckSession", 0, &HTXApiCommand::CheckSession},
        {"HideCopyright", 0, &HTXApiCommand::HideCopyright},
        {"GetDate", 1, &HTXApiCommand::GetDate},
        {"GetStartTs", 3, &HTXApiCommand::GetStartTs},
        {"IsAdminPassword", 0, &HTXApiCommand::IsAdminPassword},
        {"GetSessionParam", 0, &HTXApiCommand::GetSessionParam},
        {"GetScriptPath", 0, &HTXApiCommand::GetScriptPath},
        {"GetScriptSuffix", 0, &HTXApiCommand::GetScriptSuffix},
        {"GetDocRoot", 0, &HTXApiCommand::GetDocRoot},
        {"EncodeXML", 1, &HTXApiCommand::EncodeXML},
        {"GetUIDs", 1, &HTXApiCommand::GetUIDs},
        {"SearchUsersByCondition", 1, &HTXApiCommand::SearchUsersByCondition},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HTXApiCommand::Access(HArgs&)
{
    HBasicString<> cookie;
    if (!GetCookie(kCookieName, cookie) || cookie.IsEmpty())
        return CommandFalse();
    int64_t expires = 0;
    // The expiry is taken from the token once it has been read with this installation's identifier
    // and key. A cookie that cannot be read ends here, before any time is compared.
    if (!ReadTXApiAccessToken(DecodeTXApiToken(cookie.GetText()), InstallationID(), ApiKey(), expires))
        return CommandFalse();
    const int64_t now = GetQVSystem()->GetRequestTime();
    // The moment of expiry itself already counts as too late: a token expiring at 5000 is accepted
    // at 4999 and refused at 5000.
    if (now >= expires)
        return CommandFalse();
    // Renewed only in the second half of its life, so that a page asking on
    // every request does not set a cookie on every answer.
    if (now + kTXApiTokenLifetime / 2 < expires)
        return CommandTrue();
    // Taking a lifetime of 1000 as an example, a token expiring at 5000 is left alone at 4400,
    // because 4400 + 500 is below 5000. At 4500 the sum is no longer below it, and a new cookie
    // runs until 5500.
    return CommandBoolean(IssueAccessCookie(now + kTXApiTokenLifetime));
}

const HValue* HTXApiCommand::ProductAuth(HArgs& args)
{
    CommandText("");
    const HBasicString<> given = CommandArgText(args, 0);
    if (given.IsEmpty())
        return CommandNull();
    int64_t expires = 0;
    std::string payload;
    // The hand-over token is read with the key alone; unlike the access token, it is not given the
    // installation's identifier.
    if (!ReadTXApiHandOverToken(DecodeTXApiToken(given.GetText()), ApiKey(), expires, payload))
        return CommandNull();
    const int64_t now = GetQVSystem()->GetRequestTime();
    // The time is tested first, so an expired hand-over token sets no cookie. The new cookie's
    // lifetime counts from now and does not depend on how long the hand-over token would still
    // have run.
    if (now >= expires || !IssueAccessCookie(now + kTXApiTokenLifetime))
        return CommandNull();
    // The answer carries the hand-over token's expiry and payload, not those of the cookie: 5000
    // and "abc" become "5000:abc" before encoding. The expiry is digits, so the first colon is the
    // boundary even if the payload has colons of its own.
    return CommandText(EncodeTXApiToken(std::to_string(expires) + ":" + payload).c_str());
}

// There are two ways in. With an id the user logs in with his own password and the administrator
// object then decides about him; without one the password is the administrator's and the "Admin"
// login is run.
const HValue* HTXApiCommand::AdminLogin(HArgs& args)
{
    const HBasicString<> id = CommandArgText(args, 0);
    const HBasicString<> password = CommandArgText(args, 1);
    SetParameter("Password", password);
    if (!id.IsEmpty()) {
        SetParameter("_ID", id);
        // Both are emptied on purpose, so that values the request may have brought under these
        // names do not take part in this login.
        SetParameter("_Login", "");
        SetParameter("_System", "");
        if (!RunSystemLogin("Login") || !GetQVSystem()->IsLoggedIn())
            return CommandFalse();
        // The rights are asked only after the login has succeeded. A false can therefore also mean
        // that the password was right but the user is turned down as administrator.
        return CommandBoolean(!Administrator().IsDenied());
    }
    // Without a password there is no administrator login, whether or not
    // one is set.
    if (password.IsEmpty())
        return CommandFalse();
    return CommandBoolean(RunSystemLogin("Admin"));
}

const HValue* HTXApiCommand::UserLogin(HArgs& args)
{
    const HBasicString<> id = CommandArgText(args, 0);
    const HBasicString<> password = CommandArgText(args, 1);
    const int32_t mode = CommandArgInt(args, 2);
    const HBasicString<> account = CommandArgText(args, 3);
    const int32_t kind = CommandArgInt(args, 4);
    HQVSystem& system = *GetQVSystem();
    // Every mode but 2 goes through the system's ordinary login, where kind 3 names the user by
    // account and any other kind by id. Mode 2 needs kind 3 and an account name and does not use
    // the id.
    if (mode != 2) {
        if (kind == 3)
            SetParameter("_Account", account);
        else
            SetParameter("_ID", id);
        SetParameter("Password", password);
        SetParameter("_Login", "1");
        SetParameter("_System", "login");
        // Both halves are needed: the login may end without throwing and still leave nobody logged
        // in.
        return CommandBoolean(RunSystemLogin("Login") && system.IsLoggedIn());
    }
    // The smartphone client's login by its app login name, under the same
    // request check and slowing of failed attempts as every API login.
    if (kind != 3 || account.IsEmpty() || !system.IsApiLoginRequest())
        return CommandFalse();
    HObject* user = HSmartLogic::FindUserBySmartName(account.GetText());
    // The null test has to come first, since the other two use the user. All three stand before
    // TryPassword, so a user barred from mobile use is refused even with the right password.
    if (!user || HSmartLogic::IsMobileForbidden(user->GetID()) || !HSmartLogic::GetUserSmart(user, false))
        return CommandFalse();
    return CommandBoolean(system.TryPassword(user->GetID(), account.GetText(), password.GetText(), true));
}

const HValue* HTXApiCommand::CheckSession(HArgs& args)
{
    CommandText("");
    const HBasicString<> id = CommandArgText(args, 0);
    if (id.IsEmpty())
        return CommandText("");
    // Only the caller's own session: an id somebody saw tells him nothing.
    HSession* session = GetQVSystem()->GetSession();
    // The id given is compared with the id of the request's own session and is not used to look a
    // session up. A valid id of another session gets the same empty answer as a wrong one.
    if (!session || !SameSecret(session->GetID().GetText(), id.GetText()))
        return CommandText("");
    const uint32_t user = SessionLoginUser(*session);
    // The user's id goes back as decimal text, and an empty text covers every failure, so the
    // caller cannot tell an expired login from a wrong session id. The temporary string lives
    // until CommandText has returned.
    return CommandText(user ? std::to_string(user).c_str() : "");
}

const HValue* HTXApiCommand::HideCopyright(HArgs&)
{
    // The system's method is called through its script interface and gets an empty argument list;
    // arguments given to this method are not passed on.
    HArgs none;
    GetQVSystem()->Call("HideCopyright", none);
    return CommandNull();
}

const HValue* HTXApiCommand::GetDate(HArgs& args)
{
    // Only the date of the converted moment is answered and its time of day is dropped. A number
    // that cannot be converted gives null.
    HDateTime local = HDateTime::None();
    if (!local.SetTimeT(CommandArgInt(args, 0)))
        return CommandNull();
    return CommandDate(local.date);
}

const HValue* HTXApiCommand::GetStartTs(HArgs& args)
{
    const HDateTime* moment = CommandArgDateTime(args, 2);
    // When the first argument is 1, the date comes from the second argument and the third supplies
    // at most the time of day. Otherwise the third supplies both, and without it there is no date
    // and the answer is null.
    const HDate* date = CommandArgInt(args, 0) == 1 ? CommandArgDate(args, 1) : (moment ? &moment->date : nullptr);
    if (!date)
        return CommandNull();
    // A field holding 0xFF is unset and counts as 0: hour 9 with minute and second unset gives
    // 09:00:00. MakeTimeT would otherwise be given 255 as a minute.
    const auto field = [](uint8_t value) { return value == 0xFF ? 0 : static_cast<int>(value); };
    const HTime time = moment ? moment->time : HTime::None();
    // The stamp is a signed 32-bit number of seconds and so ends in January 2038. When MakeTimeT
    // reports that it cannot make one, the answer is null and not 0.
    int32_t stamp = 0;
    if (!MakeTimeT(stamp, date->year, date->month, date->day, field(time.hour), field(time.minute),
                   field(time.second)))
        return CommandNull();
    return &GetScriptResult().SetTimeStamp(stamp);
}

const HValue* HTXApiCommand::IsAdminPassword(HArgs&)
{
    // The answer is 0 without an administrator password and 2 with one, and 1 does not occur. A
    // page should test for nonzero and not compare with 1.
    return CommandInt(Administrator().GetPasswordDigest().IsEmpty() ? 0 : 2);
}

const HValue* HTXApiCommand::GetSessionParam(HArgs& args)
{
    CommandText("");
    const HBasicString<> name = CommandArgText(args, 0);
    HQVSystem& system = *GetQVSystem();
    HObject* current = system.GetLoginUser();
    if (name.IsEmpty() || !current)
        return CommandText("");
    // The client's session is handed over only to the user it belongs to.
    HObject* user = HSmartLogic::FindUserBySmartName(name.GetText());
    // The name from the page only selects a user; that user must be the one already logged in.
    // Asking with somebody else's smartphone name gives the same empty text as an unknown name.
    if (!user || user->GetID() != current->GetID() || HSmartLogic::IsMobileForbidden(user->GetID()) ||
        !HSmartLogic::GetUserSmart(user, false))
        return CommandText("");
    HBasicString<> digest, login;
    if (!system.GetPasswordHash(user, digest) || !HGeneralSystemLayer::MakeLoginText(user->GetID(), digest.GetText(), login))
        return CommandText("");
    // The login is stored before the session's id is handed out. CheckSession later takes that id
    // and finds this login text in the session, so without this step the id would lead to no user.
    system.StoreLoginInSession(user->GetID(), login.GetText(), true);
    HSession* session = system.GetSession();
    return CommandText(session ? session->GetID() : HBasicString<>());
}

const HValue* HTXApiCommand::GetScriptPath(HArgs&)
{
    HBasicString<> url;
    if (!Server().GetBaseURL(url))
        return CommandNull();
    const std::string_view text(url.GetText(), static_cast<size_t>(url.GetLength()));
    const size_t scheme = text.find("//");
    const size_t path = text.find('/', scheme == std::string_view::npos ? 0 : scheme + 2);
    if (path == std::string_view::npos)
        return CommandNull();
    const std::string_view rest = text.substr(path);
    // The last character is dropped whatever it is, which relies on a base URL ending in a slash:
    // "/cgi/app/" becomes "/cgi/app" and a bare "/" becomes empty. The rest holds at least the
    // slash that was found, so the subtraction cannot go below 0.
    return CommandText(std::string(rest.substr(0, rest.size() - 1)).c_str());
}

const HValue* HTXApiCommand::GetScriptSuffix(HArgs&)
{
    const char* program = Server().GetProgramFileName();
    // The first dot counts, not the last, and it belongs to the answer: "app.cgi" gives ".cgi" and
    // "app.v2.exe" gives ".v2.exe".
    const char* dot = program ? std::strchr(program, '.') : nullptr;
    return CommandText(dot ? dot : "");
}

const HValue* HTXApiCommand::GetDocRoot(HArgs&)
{
    HBasicString<> name, port;
    GetEnv("SERVER_NAME", name);
    if (name.IsEmpty())
        return CommandText("");
    const bool hasPort = GetEnv("SERVER_PORT", port) && !port.IsEmpty();
    HBasicString<> root;
    if (!hasPort || port.Compare("80") == 0)
        root.Format("http://%s", name.GetText());
    else if (port.Compare("443") == 0)
        root.Format("https://%s", name.GetText());
    else
        root.Format("http://%s:%s", name.GetText(), port.GetText());
    return CommandText(root);
}

const HValue* HTXApiCommand::EncodeXML(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()));
    for (const char* c = text.GetText(); *c; ++c) {
        // A plain char may be signed, and the bytes of UTF-8 text from 0x80 up would then be
        // negative and fall under the test for control characters. As unsigned values they pass
        // and are copied unchanged.
        const auto byte = static_cast<unsigned char>(*c);
        // XML has no form for these, so a text holding one is refused.
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
            return CommandNull();
        // Each character is looked at once and the replacement goes to a separate string, so the
        // ampersand that begins an entity is not escaped a second time.
        switch (byte) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *c;
        }
    }
    return CommandText(out.c_str());
}

const HValue* HTXApiCommand::GetUIDs(HArgs& args)
{
    RequireLoginUser();
    const HBasicString<> text = CommandArgText(args, 0);
    HCollection* users = Users();
    HPersist* items = nullptr;
    HVector& list = NewIdList(items);
    if (!text.IsEmpty()) {
        // Pieces that are not plain numbers, are 0 or name no user are left out silently. With
        // user 3 known, "3,abc,,3" gives 3 twice: order and repetitions are kept. A blank after a
        // comma makes that piece unreadable.
        for (const std::string_view piece : Split(text.GetText(), ',')) {
            uint32_t id = 0;
            if (ReadUnsigned(piece, id) && id != 0 && users && users->GetByID(id))
                list.Add(HValue().SetInt(static_cast<int32_t>(id)));
        }
    }
    return CommandObject(items);
}

const HValue* HTXApiCommand::SearchUsersByCondition(HArgs& args)
{
    RequireLoginUser();
    HBasicString<> text = CommandArgText(args, 0);
    // Decoding works on the text itself, so it has to come before the test for emptiness and
    // before the views into the text are taken.
    UrlDecode(text);
    HPersist* items = nullptr;
    HVector& list = NewIdList(items);
    HCollection* users = Users();
    if (text.IsEmpty() || !users)
        return CommandObject(items);
    // The ideographic space separates words as the ASCII one does.
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    const std::string_view given(text.GetText(), static_cast<size_t>(text.GetLength()));
    std::string words;
    for (size_t at = 0; at < given.size();) {
        // The space is three bytes long in UTF-8, so all three are compared and skipped together.
        // Near the end substr simply gives a shorter piece that does not match, and the single
        // byte is copied.
        const bool space = given.substr(at, kIdeographicSpace.size()) == kIdeographicSpace;
        words += space ? ' ' : given[at];
        at += space ? kIdeographicSpace.size() : 1;
    }
    std::vector<std::string_view> wanted;
    // Several spaces in a row leave empty pieces, which are dropped here. The words kept are views
    // into the rewritten string, so it must not be changed until the search is over.
    for (const std::string_view word : Split(words, ' '))
        if (!word.empty())
            wanted.push_back(word);
    for (HIterator* it = users->GetIterator(); it && it->HasNext();) {
        HObject* user = it->GetNext();
        const char* name = user ? user->GetProperty("Name")->GetString() : nullptr;
        if (!name)
            continue;
        const std::string_view held(name);
        // Every word has to occur somewhere in the name, in any order and with the same case: "Lee
        // An" finds "Anna Lee", while "lee" does not.
        bool all = true;
        for (const std::string_view word : wanted)
            all = all && held.find(word) != std::string_view::npos;
        if (all)
            list.Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }
    return CommandObject(items);
}
