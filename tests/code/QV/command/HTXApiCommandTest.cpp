// The command object "TXApi" called as a page calls it: its dispatch, the
// access cookie's check and renewal, the hand-over from a companion
// product, the logins that never take a missing password for the
// administrator's, the session answers given only to their own user, and
// the helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "CommandFixture.h"
#include "QV/command/HCommandBase.h"
#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/TXApiToken.h"
#include "QV/system/settings/HSmartLogic.h"
#include "TXTools/files/Environment.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

// At gives this key to the server and the tests sign with the same one, so a token counts as
// genuine unless a case deliberately uses another key.
constexpr const char* kKey = "5c4b3a29180706f5e4d3c2b1a09f8e7d5c4b3a29180706f5e4d3c2b1a09f8e7d";
// The identifier takes part in the signature of an access token, so a token made for another
// installation fails even under the same key.
constexpr const char* kInstallation = "QV-TEST-INSTALLATION";
// The request time of every request here: 2026-12-28 12:00:00 in Tokyo.
constexpr const char* kNow = "dt.2026-12-28T12:00:00";

// At runs one request under fixed conditions and gives back what it noted. CookieOf and
// IssuedExpiry are the two directions of the access cookie: the first builds the header that a
// browser would send, the second reads the one that the command sets.
class TXApiCommand : public CommandFixture {
protected:
    // One request as the actor at kNow, with the installation's key and
    // identifier and the cookie header given; body's notes, or "code <n>".
    std::string At(Actor actor, const std::function<std::string(int64_t now)>& body, const std::string& cookie = "",
                   const char* key = kKey)
    {
        // The notes of an earlier request are removed, so that they cannot be taken for those of a
        // request that stops before noting anything.
        std::filesystem::remove(scratch / "notes");
        const int code = As(
            actor,
            [&](TestRootSystem& system) {
                // The key, the identifier and the cookie must be in place before body runs, since
                // the handlers read them during the call. The cast is to a reference, so a server
                // of another type throws instead of giving a null pointer.
                dynamic_cast<HServer&>(*GetServer()).GetSettings().txApiKey = key;
                system.GetObject("Config")->SetProperty("SystemID", kInstallation);
                // Without a cookie the variable is still set, to an empty value, so that none from
                // the surroundings is used.
                PutEnv(("HTTP_COOKIE=" + cookie).c_str());
                Note(body(system.GetRequestTime()));
            },
            kNow);
        // A request that ended with an error code reports only that code, whatever it noted
        // before.
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        // Cuts off the one character that Note puts behind the text, so a body that returned an
        // empty text also comes back as empty.
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    static std::string CookieOf(const std::string& plain) { return "TX_API=" + EncodeTXApiToken(plain); }
    // The expiry that the access cookie of a Set-Cookie line carries, signed
    // for this installation; -1 for none or a bad one.
    static int64_t IssuedExpiry(const std::string& output)
    {
        const size_t start = output.find("TX_API=");
        if (start == std::string::npos)
            return -1;
        const size_t end = output.find(';', start);
        // The 7 is the length of "TX_API=". If no semicolon follows, end is npos and the count
        // becomes very large, which substr limits to the rest of the text.
        const std::string value = output.substr(start + 7, end - start - 7);
        int64_t expires = -1;
        // The expiry is given out only when the token's signature holds. The condition is
        // evaluated first, so expires is already filled when it is returned.
        return ReadTXApiAccessToken(DecodeTXApiToken(value), kInstallation, kKey, expires) ? expires : -1;
    }
};

} // namespace

// The test does not state what each method answers, only that its three spellings answer alike,
// and that one argument fewer than the minimum gives null.
TEST_F(TXApiCommand, DispatchReachesEveryNameInAnyCaseAndRefusesTooFewArguments)
{
    ExpectEveryRowFound("TXApi");
    const struct {
        const char* name;
        int minimum;
    } rows[] = {
        {"Access", 0},          {"ProductAuth", 0},     {"AdminLogin", 0},      {"UserLogin", 0},
        {"CheckSession", 0},    {"HideCopyright", 0},   {"GetDate", 1},         {"GetStartTs", 3},
        {"IsAdminPassword", 0}, {"GetSessionParam", 0}, {"GetScriptPath", 0},   {"GetScriptSuffix", 0},
        {"GetDocRoot", 0},      {"EncodeXML", 1},       {"GetUIDs", 1},         {"SearchUsersByCondition", 1},
    };
    // The installation's identifier is stored by the first request.
    At(kUser, [](int64_t) { return std::string(); });
    const auto before = StoreRows();
    for (const auto& row : rows) {
        std::string lower(row.name), upper(row.name);
        // The cast to unsigned char is needed because tolower and toupper are undefined for
        // negative values, which a plain char can hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Just as many arguments as the method needs, all of them the number 1: enough to pass the
        // count, without regard to what the method makes of them.
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), HValue().SetInt(1));
        const std::string answers = At(kUser, [&](int64_t) {
            std::string seen;
            for (const std::string& name : {std::string(row.name), lower, upper})
                seen += Call("TXApi", name.c_str(), {}, enough) + "|";
            return seen;
        });
        // The part before the first bar is one answer, and the whole must be that answer three
        // times. This works only as long as no answer contains a bar itself.
        const std::string first = answers.substr(0, answers.find('|'));
        EXPECT_EQ(answers, first + "|" + first + "|" + first + "|") << row.name;
        if (row.minimum > 0) {
            // One argument too few. Methods without a minimum are left out, as there is no shorter
            // list for them and 0 - 1 cast to size_t would ask for an enormous vector.
            const std::vector<HValue> short_(static_cast<size_t>(row.minimum - 1), HValue().SetInt(1));
            EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", row.name, {}, short_); }), "(null)") << row.name;
        }
    }
    // GetUID is GetUIDs without its last letter, so a lookup that accepts the beginning of a name
    // would be caught here.
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "GetUID", {}, {HValue().SetString("1")}); }), "(null)");
    EXPECT_EQ(StoreRows(), before);
}

// A cookie lives for 600 seconds. With more than 300 left it is accepted as it is, with 300 or
// less it is accepted and replaced by one that expires at now + 600, and once its expiry is
// reached it is refused.
TEST_F(TXApiCommand, AccessChecksTheCookieAndRenewsItInTheSecondHalfOfItsLife)
{
    // The time is fetched through a request of its own. Every request runs at the same fixed
    // moment, so expiries computed from this value outside a request are exact to the second.
    const int64_t now = std::stoll(At(kGuest, [](int64_t t) { return std::to_string(t); }));
    const auto signed_ = [&](int64_t expires) { return CookieOf(MakeTXApiAccessToken(expires, kInstallation, kKey)); };
    // Changing the whole token to upper case alters only the letters of the digest, as the digits
    // of the expiry have no case. The digest is therefore compared exactly.
    std::string upper = MakeTXApiAccessToken(now + 400, kInstallation, kKey);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string cookie;
        const char* answer;
        int64_t renewedTo;  // -1: no cookie set
        const char* why;
    } cases[] = {
        {signed_(now + 400), "1", -1, "400 s ahead: kept"},
        {signed_(now + 301), "1", -1, "just over half its life ahead: kept"},
        {signed_(now + 300), "1", now + 600, "half its life ahead: renewed"},
        {signed_(now + 200), "1", now + 600, "200 s ahead: renewed"},
        {signed_(now + 1), "1", now + 600, "a second ahead: renewed"},
        {signed_(now), "0", -1, "expiring now"},
        {signed_(now - 1), "0", -1, "expired"},
        {"", "0", -1, "no cookie"},
        {"TX_API=", "0", -1, "an empty cookie"},
        {CookieOf(MakeTXApiAccessToken(now + 400, "QV-ANOTHER", kKey)), "0", -1, "another installation's token"},
        {CookieOf(MakeTXApiAccessToken(now + 400, kInstallation, "another key")), "0", -1, "signed with another key"},
        {CookieOf(upper), "0", -1, "the digest in upper case"},
        {CookieOf(std::to_string(now + 400) + ":0123"), "0", -1, "a truncated digest"},
        {CookieOf(std::to_string(now + 400)), "0", -1, "no digest"},
        {"TX_API=%%%zz", "0", -1, "no token at all"},
    };
    for (const auto& c : cases) {
        const std::string seen = At(
            kGuest,
            [&](int64_t) {
                // The capture has to exist before the call, because the Set-Cookie line is written
                // while the handler runs.
                CapturedOutput output;
                const std::string answer = Call("TXApi", "Access");
                return answer + " " + std::to_string(IssuedExpiry(output.Text())) + " " +
                       (output.Text().find("HttpOnly") != std::string::npos ? "HttpOnly" : "-");
            },
            c.cookie);
        // HttpOnly is expected exactly when a cookie is renewed; without a new cookie there must
        // be neither an expiry nor the flag.
        const std::string want = std::string(c.answer) + " " + std::to_string(c.renewedTo) + " " +
                                 (c.renewedTo >= 0 ? "HttpOnly" : "-");
        EXPECT_EQ(seen, want) << c.why;
    }
    // Without an installation key nothing is accepted.
    EXPECT_EQ(At(kGuest, [&](int64_t) { return Call("TXApi", "Access"); }, signed_(now + 400), ""), "0");
}

// A good token is answered with its expiry and payload, encoded again without the signature, and
// brings an access cookie. A bad one brings neither.
TEST_F(TXApiCommand, AHandOverTokenGivesTheAccessCookieOnceSignedAndUnexpired)
{
    const int64_t now = std::stoll(At(kGuest, [](int64_t t) { return std::to_string(t); }));
    const auto handOver = [&](int64_t expires, const char* payload, const char* key) {
        return HValue().SetString(EncodeTXApiToken(MakeTXApiHandOverToken(expires, payload, key)).c_str());
    };
    const std::string good = EncodeTXApiToken(MakeTXApiHandOverToken(now + 60, "user=taro", kKey));
    // Despite its name this is the whole plain token, with its parts separated by colons and the
    // payload last. The cases cut it at the last colon, either to put another payload behind the
    // old signature or to leave the payload out.
    const std::string signature = MakeTXApiHandOverToken(now + 60, "user=taro", kKey);
    const struct {
        HValue token;
        std::string answer;
        bool cookie;
        const char* why;
    } cases[] = {
        {HValue().SetString(good.c_str()), EncodeTXApiToken(std::to_string(now + 60) + ":user=taro"), true, "good"},
        {handOver(now, "user=taro", kKey), "(null)", false, "expired"},
        {handOver(now + 60, "user=taro", "another key"), "(null)", false, "another installation's key"},
        {HValue().SetString(EncodeTXApiToken(signature.substr(0, signature.rfind(':')) + ":user=root").c_str()),
         "(null)", false, "a swapped payload"},
        {HValue().SetString(EncodeTXApiToken(signature.substr(0, signature.rfind(':'))).c_str()), "(null)", false,
         "two parts"},
        {HValue().SetString(""), "(null)", false, "empty"},
    };
    for (const auto& c : cases) {
        const std::string seen = At(kGuest, [&](int64_t) {
            CapturedOutput output;
            const std::string answer = Call("TXApi", "ProductAuth", {}, {c.token});
            return answer + " " + std::to_string(IssuedExpiry(output.Text()));
        });
        // The cookie's life is counted from the request and not taken from the token: a token with
        // 60 seconds left still gives a cookie for 600.
        EXPECT_EQ(seen, c.answer + " " + std::to_string(c.cookie ? now + 600 : -1)) << c.why;
    }
}

// An empty text equals an unset one in a plain comparison, so a missing password has to be refused
// before it is compared with anything.
TEST_F(TXApiCommand, NoPasswordNeverMeansTheAdministrator)
{
    const std::vector<HValue> none = {HValue().SetString(""), HValue().SetString("")};
    EXPECT_EQ(At(kGuest, [&](int64_t) { return Call("TXApi", "IsAdminPassword"); }), "0");
    EXPECT_EQ(At(kGuest, [&](int64_t) { return Call("TXApi", "AdminLogin", {}, none); }), "0");
    // Being logged in as an ordinary user does not help either.
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "AdminLogin", {}, none); }), "0");
    // A password given by a request that is no login form is refused too.
    EXPECT_EQ(At(kGuest,
                 [&](int64_t) {
                     return Call("TXApi", "AdminLogin", {}, {HValue().SetString(""), HValue().SetString("secret")});
                 }),
              "0");
}

// First a session with taro's login is made and its id carried out. Then requests with and without
// that session's cookie ask about it, as taro and as a guest.
TEST_F(TXApiCommand, SessionAnswersGoOnlyToTheirOwnUser)
{
    const uint32_t taro = userIDs["taro"];
    // Taro's client: a session holding his login, and his app login name.
    const auto prepare = [&](TestRootSystem& system) {
        HObject* user = InterfaceOf<HCollection>(system.GetUsers())->GetByID(taro);
        // The same text is given to MakeLoginText below, so that the login kept in the session
        // belongs to this account as it is stored.
        user->SetProperty("_md5", "pbkdf2-sha256$1$00$11");
        // This is the name that GetSessionParam compares with its argument. Hanako gets one too,
        // so that taro can ask with a name that exists but is not his.
        HSmartLogic::GetUserSmart(user, true)->SetProperty("Name", "taro-phone");
        HObject* hanako = InterfaceOf<HCollection>(system.GetUsers())->GetByID(userIDs["hanako"]);
        HSmartLogic::GetUserSmart(hanako, true)->SetProperty("Name", "hanako-phone");
    };
    std::string session;
    ASSERT_EQ(As(kUser,
                 [&](TestRootSystem& system) {
                     prepare(system);
                     CapturedOutput cookie;
                     HBasicString<> login;
                     ASSERT_TRUE(HGeneralSystemLayer::MakeLoginText(taro, "pbkdf2-sha256$1$00$11", login));
                     system.StoreLoginInSession(taro, login.GetText(), false);
                     // The request itself returns only a number, so the session's id leaves it as
                     // a note.
                     Note(system.GetSession()->GetID().GetText());
                 }),
              0);
    session = Notes().substr(0, Notes().size() - 1);
    // An empty id would make the following questions meaningless, so the test stops here.
    ASSERT_FALSE(session.empty());

    // The cookie attaches the request to the given session, as a returning browser does.
    const auto inSession = [&](Actor actor, const std::string& sessionId, const std::function<std::string()>& call) {
        return At(actor, [&](int64_t) { return call(); }, "QVSESSID=" + sessionId);
    };
    const std::string own = inSession(kUser, session, [&] {
        return Call("TXApi", "CheckSession", {}, {HValue().SetString(session.c_str())});
    });
    EXPECT_EQ(own, std::to_string(taro));
    // Another session's id tells nothing, however it is asked for.
    const std::string other = At(kUser, [&](int64_t) {
        return Call("TXApi", "CheckSession", {}, {HValue().SetString(session.c_str())});
    });
    // The asker is taro again, only without the session's cookie: knowing the id is not enough,
    // even for the user it belongs to.
    EXPECT_EQ(other, "");
    EXPECT_EQ(At(kGuest, [&](int64_t) { return Call("TXApi", "CheckSession", {}, {HValue().SetString("x")}); }), "");

    // Handing a client session over: only to the user whose app login
    // name it is.
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "GetSessionParam", {}, {HValue().SetString("hanako-phone")}); }),
              "");
    EXPECT_EQ(At(kGuest, [&](int64_t) { return Call("TXApi", "GetSessionParam", {}, {HValue().SetString("taro-phone")}); }),
              "");
    const std::string handed = At(kUser, [&](int64_t) {
        CapturedOutput cookie;
        const std::string id = Call("TXApi", "GetSessionParam", {}, {HValue().SetString("taro-phone")});
        // The hand-over must also put taro's login into the session, so the user is read from the
        // request's current session and noted behind the id.
        HSession* current = GetQVSystem()->GetSession();
        return id + " " + (current ? current->GetRoot()->GetProperty("_UID")->GetString() : std::string("-"));
    });
    // The id has 48 characters and one blank follows, so the user's number starts at position 49.
    EXPECT_EQ(handed.size(), 48 + 1 + std::to_string(taro).size()) << handed;
    EXPECT_EQ(handed.substr(49), std::to_string(taro));
}

TEST_F(TXApiCommand, Helpers)
{
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "EncodeXML", {}, {HValue().SetString("a<b>&\"c'")}); }),
              "a&lt;b&gt;&amp;&quot;c&apos;");
    // Tab and carriage return are control characters that pass unchanged; the ones in the loop
    // below make the whole text be refused with null.
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "EncodeXML", {}, {HValue().SetString("tab\tline\r")}); }),
              "tab\tline\r");
    // A \x escape takes in every hexadecimal digit that follows it, so each control character here
    // stands at the end or before a character that is no such digit.
    for (const char* bad : {"a\x01", "\x1b[0m", "del\x7f"})
        EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "EncodeXML", {}, {HValue().SetString(bad)}); }),
                  "(null)")
            << bad;

    const auto docRoot = [&](const char* name, const char* port) {
        return At(kGuest, [&](int64_t) {
            // A missing name or port is sent as an empty variable and not left alone, so that no
            // value from the surroundings is used.
            PutEnv(name ? (std::string("SERVER_NAME=") + name).c_str() : "SERVER_NAME=");
            PutEnv((std::string("SERVER_PORT=") + (port ? port : "")).c_str());
            return Call("TXApi", "GetDocRoot");
        });
    };
    // Port 443 gives https and 80 or an empty port gives http, all without a port in the address.
    // Any other port gives http with the port written out, and without a host name the answer is
    // empty.
    EXPECT_EQ(docRoot("host", "8080"), "http://host:8080");
    EXPECT_EQ(docRoot("host", "443"), "https://host");
    EXPECT_EQ(docRoot("host", "80"), "http://host");
    EXPECT_EQ(docRoot("host", nullptr), "http://host");
    EXPECT_EQ(docRoot(nullptr, "80"), "");

    // 2026-12-28 12:00:00 in Tokyo.
    EXPECT_EQ(At(kUser, [&](int64_t) { return Call("TXApi", "GetDate", {}, {HValue().SetInt(1798426800)}); }),
              "da.2026.12.28");
    HDateTime moment{};
    moment.Set(2026, 12, 28, 9, 30, 15, 0);
    HDate day{};
    day.Set(2027, 1, 2);
    const auto startTs = [&](int32_t kind) {
        return At(kUser, [&](int64_t) {
            HArgs args;
            args.Add(HValue().SetInt(kind));
            args.Add(HValue().SetDate(day));
            args.Add(HValue().SetDateTime(moment));
            // Called directly because the arguments are dates and because the answer must be a
            // time stamp by its type, which the text of Call would not show.
            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("TXApi")->Call("GetStartTs", args);
            return answer->GetTag() == HValue::kTimeStamp ? std::to_string(answer->GetTimeStamp()) : "(other)";
        });
    };
    // Kind 1 takes the date of its own argument, any other that of the
    // moment; the time of day is always the moment's.
    EXPECT_EQ(startTs(1), "1798849815");
    // 9:30:15 is 8985 seconds before noon, so 1798426800 - 8985 = 1798417815 for the moment's own
    // day. The answer for kind 1 is five days or 432000 seconds later, on 2027-01-02.
    EXPECT_EQ(startTs(0), "1798417815");
}

// Both methods give a list object to a logged-in user, empty if nothing fits, and refuse a guest
// with a code instead of an empty list.
TEST_F(TXApiCommand, UserListsAreForLoggedInUsersAndHoldOnlyUsers)
{
    const uint32_t taro = userIDs["taro"], hanako = userIDs["hanako"];
    const auto ids = [&](Actor actor, const char* method, const std::string& text) {
        return At(actor, [&](int64_t) {
            for (const auto& [account, id] : userIDs) {
                HObject* user = InterfaceOf<HCollection>(GetQVSystem()->GetUsers())->GetByID(id);
                // Taro and hanako share the family name and differ in the given name, while the
                // administrator's name shares nothing with them. So one word can find both, and a
                // second one can single out taro.
                user->SetProperty("Name", account == "taro" ? "山田 太郎" : account == "hanako" ? "山田 花子" : "管理者");
            }
            HArgs args;
            args.Add(HValue().SetString(text.c_str()));
            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("TXApi")->Call(method, args);
            HVector* list = answer->GetObject() ? InterfaceOf<HVector>(answer->GetObject()) : nullptr;
            // An answer without a list reads "(none)", which keeps it apart from a list that is
            // empty.
            std::string seen = list ? "" : "(none)";
            for (int i = 0; list && i < list->GetCount(); ++i)
                seen += std::to_string(list->GetAt(i)->GetInt()) + ",";
            return seen;
        });
    };
    const std::string t = std::to_string(taro), h = std::to_string(hanako);
    // What is not the id of an existing user is dropped without an error: a word, an unknown
    // number, an empty place and a negative number. The others keep their order.
    EXPECT_EQ(ids(kUser, "GetUIDs", t + ",x,99999,," + h + ",-1"), t + "," + h + ",");
    EXPECT_EQ(ids(kUser, "GetUIDs", ""), "");
    EXPECT_EQ(ids(kGuest, "GetUIDs", t), "code 10102");
    // Words separated by an ideographic space, URL-encoded as a link sends them.
    EXPECT_EQ(ids(kUser, "SearchUsersByCondition", "%E5%B1%B1%E7%94%B0%E3%80%80%E5%A4%AA"), t + ",");
    // The two words before had to match together, which left only taro; the family name alone
    // finds both. The text is also accepted without URL encoding.
    EXPECT_EQ(ids(kUser, "SearchUsersByCondition", "山田"), t + "," + h + ",");
    EXPECT_EQ(ids(kUser, "SearchUsersByCondition", "佐藤"), "");
    EXPECT_EQ(ids(kGuest, "SearchUsersByCondition", "山田"), "code 10102");
}
