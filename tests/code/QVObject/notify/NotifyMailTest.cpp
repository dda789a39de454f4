// The notification mail reader on mails that Python's email package writes
// (RFC 2047 words in UTF-8 and ISO-2022-JP, folded headers, base64 and
// quoted-printable bodies) with the digest that hashlib computes: which
// mails are trusted, what the notification carries, and the links it may
// hold.
#include "QVObject/notify/HNotifyMailPersonal.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <ctime>
#include <string>
#include <vector>

#include "PythonReference.h"

namespace {

const std::string kKey = "digest key shared with the sending products";
// Lies well after the 2022 dates in the headers, so a receive time used in place of a header date
// shows up in the checks.
constexpr time_t kReceived = 1700000000;

struct HeaderSpec {
    std::string name;
    std::string value;
    std::string charset;  // empty: plain
};

// An aggregate that tests fill by position, so the member order matters:
// MakeMail({StandardHeaders()}) sets the headers and leaves the rest at their defaults.
struct MailSpec {
    std::vector<HeaderSpec> headers;
    bool digest = true;
    bool ordered = false;
    std::string body = "本文";
    std::string charset = "utf-8";
    std::string encoding = "base64";
    std::string forcedDigest{};
};

// Tests reach into this list by index: 3 is the application name, 4 its version, 5 the unique ID,
// 6 the link, 8 the notification subject and 9 its date. New headers belong at the end, or those
// tests change the wrong line.
std::vector<HeaderSpec> StandardHeaders()
{
    return {
        {"From", "山田 太郎 <taro@example.jp>", "utf-8"},
        {"Subject", "お知らせ", "iso-2022-jp"},
        {"Date", "Tue, 1 Feb 2022 10:00:00 +0900", ""},
        {"X-Tarvex-Notify-App-Name", "Tarvex Vanto", ""},
        {"X-Tarvex-Notify-App-Ver", "9.1", ""},
        {"X-Tarvex-Notify-App-UniqueID", "item-42", ""},
        {"X-Tarvex-Notify-App-URL", "https://a.example/item?id=42", ""},
        {"X-Tarvex-Notify-Name", "鈴木 花子", "iso-2022-jp"},
        {"X-Tarvex-Notify-Subject", "会議の議事録が更新されました", "utf-8"},
        {"X-Tarvex-Notify-Date", "Wed, 2 Feb 2022 09:30:00 +0900", ""},
    };
}

std::string MakeMail(const MailSpec& spec)
{
    picojson::array headers;
    for (const HeaderSpec& h : spec.headers) {
        headers.push_back(picojson::value(picojson::array{
            picojson::value(h.name), picojson::value(h.value),
            h.charset.empty() ? picojson::value() : picojson::value(h.charset)}));
    }
    picojson::object input;
    input["headers"] = picojson::value(headers);
    // A null key asks for a mail without a digest; such a mail can be accepted through an allowed
    // link alone.
    input["key"] = spec.digest ? picojson::value(kKey) : picojson::value();
    input["ordered"] = picojson::value(spec.ordered);
    input["body"] = picojson::value(spec.body);
    input["charset"] = picojson::value(spec.charset);
    input["encoding"] = picojson::value(spec.encoding);
    // The field is left out when empty, so the script sees a forced digest just when a test sets
    // one.
    if (!spec.forcedDigest.empty())
        input["digest"] = picojson::value(spec.forcedDigest);
    std::string mail = RunPythonScript(QV_TEST_SOURCE_DIR "/notify/fixtures/make_notify_mail.py",
                                       picojson::value(input).serialize());
    // A fatal assertion cannot be used in a function that returns a value, so an empty mail is
    // reported here and still returned.
    EXPECT_FALSE(mail.empty()) << "make_notify_mail.py wrote nothing";
    return mail;
}

// The mail at its blank line, as the receive path hands it over.
bool ParseMail(HNotifyMailPersonal& reader, const std::string& mail)
{
    const size_t blank = mail.find("\r\n\r\n");
    // The blank line counts as part of the headers. For "A: b\r\n\r\nxy" find gives 4, the header
    // length is 8 and the body is the last 2 bytes. Without a blank line the whole mail is headers
    // and the body is empty.
    const size_t headerLength = blank == std::string::npos ? mail.size() : blank + 4;
    return reader.Parse(mail.data(), static_cast<uint32_t>(headerLength), mail.data() + headerLength,
                        static_cast<uint32_t>(mail.size() - headerLength), kReceived);
}

// Replaces the first occurrence of from in the mail.
std::string Changed(std::string mail, const std::string& from, const std::string& to)
{
    const size_t at = mail.find(from);
    // Without this check a pattern that no longer occurs would leave the mail unchanged, and a
    // test would judge the wrong mail.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        mail.replace(at, from.size(), to);
    return mail;
}

// With no prefixes given, no link is allowed, so a mail this reader accepts was accepted for its
// digest.
HNotifyMailPersonal Reader(const std::vector<std::string>& prefixes = {})
{
    HNotifyMailPersonal reader(kKey);
    for (const std::string& prefix : prefixes)
        reader.AddAllowedPrefix(prefix);
    return reader;
}

time_t Tokyo(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    // timegm reads the fields as UTC whatever the local time zone is, and Tokyo is nine hours
    // ahead. 2 February 09:30 there becomes 00:30 UTC on the same day.
    return timegm(&tm) - 9 * 3600;
}

TEST(NotifyMailTest, AValidDigestIsTrustedWithoutAnyAllowedPrefixAndTheValuesAreDecoded)
{
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, MakeMail({StandardHeaders()})));
    const auto& f = reader.GetFields();
    EXPECT_EQ(f.appName, "Tarvex Vanto");
    EXPECT_EQ(f.appVer, "9.1");
    EXPECT_EQ(f.appUniqueID, "item-42");
    EXPECT_EQ(f.url, "https://a.example/item?id=42");
    EXPECT_EQ(f.name, "鈴木 花子");
    // The notification's own header fills subject, while mailSubject keeps the mail's Subject; the
    // two texts differ so that a mix-up is seen.
    EXPECT_EQ(f.subject, "会議の議事録が更新されました");
    EXPECT_EQ(f.mailSubject, "お知らせ");
    // From X-Tarvex-Notify-Date, not from the mail's Date, which is a day earlier.
    EXPECT_EQ(f.cTime, Tokyo(2022, 2, 2, 9, 30));
    EXPECT_EQ(f.rTime, kReceived);
    EXPECT_EQ(f.abstract, "本文");
    // No header supplies an icon, a version or a delay, so these three are the reader's own
    // values. The icon name follows the application: "Tarvex Vanto" gives notify_vanto16.png.
    EXPECT_EQ(f.iconURL, "notify_vanto16.png");
    EXPECT_EQ(f.version, "1.0");
    EXPECT_EQ(f.delay, 0);
}

TEST(NotifyMailTest, AChangedHeaderValueOrDigestIsRefusedUnlessTheLinkIsAllowed)
{
    const std::string mail = MakeMail({StandardHeaders()});
    // Relies on the digest header being the first line of the mail: the 32 characters after its
    // name are the hexadecimal digest.
    const std::string digest = mail.substr(std::string("X-Tarvex-Notify-Digest: ").size(), 32);
    struct Case {
        const char* what;
        std::string mail;
    } cases[] = {
        {"application version", Changed(mail, "App-Ver: 9.1", "App-Ver: 9.2")},
        {"unique id", Changed(mail, "item-42\r\n", "item-43\r\n")},
        {"link", Changed(mail, "id=42", "id=41")},
        {"notification date", Changed(mail, "09:30:00", "09:31:00")},
        {"digest", Changed(mail, digest, std::string(32, '0'))},
        {"digest in upper case", Changed(mail, digest, [&] {
             // The same digest in other letter case must not match, so the comparison is exact.
             std::string upper = digest;
             for (char& c : upper)
                 c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
             return upper;
         }())},
        {"digest left out", Changed(mail, "X-Tarvex-Notify-Digest: " + digest + "\r\n", "")},
        {"header added", Changed(mail, "X-Tarvex-Notify-App-Ver", "X-Tarvex-Notify-Abstract: added\r\nX-Tarvex-Notify-App-Ver")},
    };
    for (const Case& c : cases) {
        HNotifyMailPersonal untrusted = Reader({"https://other.example"});
        EXPECT_FALSE(ParseMail(untrusted, c.mail)) << c.what;
        HNotifyMailPersonal allowed = Reader({"https://other.example", "https://a.example"});
        EXPECT_TRUE(ParseMail(allowed, c.mail)) << c.what;
    }
}

TEST(NotifyMailTest, TheBodyIsOutsideTheDigestAndOnlyGivesTheAbstract)
{
    // By position: headers, digest, ordered, body, charset, encoding.
    std::string mail = MakeMail({StandardHeaders(), true, false, "元の本文", "utf-8", "base64"});
    const size_t body = mail.find("\r\n\r\n") + 4;
    // Replaces all that follows the blank line and leaves the digest as it was. The reader has no
    // prefixes, so a successful parse proves that the digest still verifies.
    mail.replace(body, std::string::npos, "5aSJ5pu0\r\n");  // base64 of "変更"
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, mail));
    EXPECT_EQ(reader.GetFields().abstract, "変更");
}

TEST(NotifyMailTest, WithoutADigestKeyNoDigestIsTrusted)
{
    HNotifyMailPersonal reader("");
    EXPECT_FALSE(ParseMail(reader, MakeMail({StandardHeaders()})));
    // The link is a separate way in that needs no key, and a refused mail does not keep the reader
    // from accepting the next one.
    reader.AddAllowedPrefix("https://a.example");
    EXPECT_TRUE(ParseMail(reader, MakeMail({StandardHeaders()})));
}

TEST(NotifyMailTest, LinksAreTrustedOnlyAsWebLinksUnderAnAllowedPrefixOnAHostBoundary)
{
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://a.example/item", true},
        {"https://a.example", true},
        {"HTTPS://A.Example/item", true},
        {"https://a.example?x=1", true},
        {"https://a.example.evil.test/item", false},
        {"https://a.example@evil.test/item", false},
        {"https://a.example:pw@evil.test/item", false},
        {"https://a.examplex/item", false},
        {"http://a.example/item", false},
        {"https://b.example/app/x", true},
        {"https://b.example/application", true},
        {"https://b.example/other", false},
        {"http://c.example:8080/x", true},
        {"http://c.example:80800/x", false},
        {"", false},
    };
    // The second prefix ends inside a path, where no boundary is asked for: "/app" covers
    // "/application" too. The third names a port, which must end there as well, so 8080 does not
    // cover 80800.
    HNotifyMailPersonal reader = Reader({"https://a.example", "https://b.example/app", "http://c.example:8080"});
    for (const Case& c : cases)
        EXPECT_EQ(reader.IsAllowedURL(c.url), c.allowed) << c.url;
    EXPECT_FALSE(Reader().IsAllowedURL("https://a.example/item"));
    // Listing a scheme that is no web scheme does not open it up; the web link rule holds whatever
    // the prefixes say.
    EXPECT_FALSE(Reader({"javascript:"}).IsAllowedURL("javascript:alert(1)"));
}

TEST(NotifyMailTest, ALinkThatIsNoWebLinkIsRefusedEvenWithAValidDigest)
{
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "/relative/item", "data:text/html,x"}) {
        std::vector<HeaderSpec> headers = StandardHeaders();
        // Index 6 is the link header. It is changed before MakeMail computes the digest, so the
        // digest is valid for the bad link and the refusal comes from the link itself.
        headers[6].value = url;
        HNotifyMailPersonal reader = Reader({"https://a.example"});
        EXPECT_FALSE(ParseMail(reader, MakeMail({headers}))) << url;
    }
}

// An unsuitable icon costs the notification its icon, not its acceptance: the mail's own link is
// allowed, so every case parses. A relative path is kept, and the scheme is recognised in upper
// case too. With a valid digest the foreign icon stays.
TEST(NotifyMailTest, AnAbsoluteIconOutsideTheAllowedPrefixesIsDroppedWithoutAValidDigest)
{
    struct Case {
        const char* icon;
        bool digest;
        const char* kept;
    } cases[] = {
        {"https://evil.test/icon.png", false, ""},
        {"HTTP://evil.test/icon.png", false, ""},
        {"https://a.example/icon.png", false, "https://a.example/icon.png"},
        {"images/icon.png", false, "images/icon.png"},
        {"https://evil.test/icon.png", true, "https://evil.test/icon.png"},
    };
    for (const Case& c : cases) {
        std::vector<HeaderSpec> headers = StandardHeaders();
        headers.push_back({"X-Tarvex-Notify-Icon-URL", c.icon, ""});
        MailSpec spec{headers};
        spec.digest = c.digest;
        HNotifyMailPersonal reader = Reader({"https://a.example"});
        ASSERT_TRUE(ParseMail(reader, MakeMail(spec))) << c.icon;
        EXPECT_EQ(reader.GetFields().iconURL, c.kept) << c.icon;
    }
}

TEST(NotifyMailTest, QuadenDigestsDoNotDependOnTheHeaderOrderOthersDo)
{
    for (const char* app : {"Tarvex Quaden", "Tarvex Vanto"}) {
        std::vector<HeaderSpec> headers = StandardHeaders();
        headers[3].value = app;
        std::vector<HeaderSpec> reordered = headers;
        // Swaps the version with the notification date and the unique ID with the notification
        // subject, so the mail's header order no longer matches the order of the digest input.
        std::swap(reordered[4], reordered[9]);  // App-Ver after the date
        std::swap(reordered[5], reordered[8]);
        MailSpec sorted{reordered};
        sorted.ordered = true;  // the Quaden sender's input
        const std::string mail = MakeMail(sorted);
        HNotifyMailPersonal reader = Reader();
        // Both mails get their digest the Quaden way. For "Tarvex Vanto" the reader takes the
        // headers in mail order, arrives at another digest and, having no allowed prefix, refuses.
        EXPECT_EQ(ParseMail(reader, mail), std::string(app) == "Tarvex Quaden") << app;
    }
}

TEST(NotifyMailTest, AFoldedHeaderIsOneValueAndItsLineBreakIsPartOfTheDigest)
{
    std::vector<HeaderSpec> headers = StandardHeaders();
    // Plain ASCII text, so the generator folds it at a space and does not split it into encoded
    // words.
    headers[8] = {"X-Tarvex-Notify-Subject",
                  "A subject long enough for the generator to fold it over more than one header line", ""};
    const std::string mail = MakeMail({headers});
    // Where the fold falls is up to Python's generator; if it moved, the checks below would no
    // longer test a fold.
    ASSERT_NE(mail.find("fold it\r\n over"), std::string::npos) << mail;
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, mail));
    EXPECT_EQ(reader.GetFields().subject,
              "A subject long enough for the generator to fold it over more than one header line");
    // The value shown to the user is unfolded, but the digest input keeps the line break and the
    // space after it as they stand in the mail.
    EXPECT_NE(reader.GetDigestInput().find("fold it\r\n over"), std::string::npos);
    HNotifyMailPersonal unfolded = Reader();
    // Joining the line gives the same subject but other bytes, so the digest fails.
    EXPECT_FALSE(ParseMail(unfolded, Changed(mail, "fold it\r\n over", "fold it over")));
}

TEST(NotifyMailTest, MissingNotificationHeadersTakeTheMailsOwn)
{
    std::vector<HeaderSpec> headers;
    for (const HeaderSpec& h : StandardHeaders()) {
        // Removes the three headers that have a counterpart in the mail: name falls back to From,
        // subject to Subject and the time to Date.
        if (h.name != "X-Tarvex-Notify-Name" && h.name != "X-Tarvex-Notify-Subject" && h.name != "X-Tarvex-Notify-Date")
            headers.push_back(h);
    }
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, MakeMail({headers})));
    EXPECT_EQ(reader.GetFields().name, "山田 太郎 <taro@example.jp>");
    EXPECT_EQ(reader.GetFields().subject, "お知らせ");
    EXPECT_EQ(reader.GetFields().cTime, Tokyo(2022, 2, 1, 10, 0));

    headers.push_back({"X-Tarvex-Notify-Date", "not a date", ""});
    // A notification date that cannot be read gives the current time, not the mail's Date or the
    // receive time, so the result is bounded by clock readings before and after. The text itself
    // stays in dateText.
    const time_t before = time(nullptr);
    ASSERT_TRUE(ParseMail(reader, MakeMail({headers})));
    EXPECT_GE(reader.GetFields().cTime, before);
    EXPECT_LE(reader.GetFields().cTime, time(nullptr));
    EXPECT_EQ(reader.GetFields().dateText, "not a date");
}

TEST(NotifyMailTest, TheAbstractIsTheBodyInUtf8CutAfter128BytesAtACharacterEnd)
{
    std::string text;
    // Each round adds 10 bytes, three characters of 3 bytes and one digit, so the text has 300
    // bytes in UTF-8 and is long enough to be cut.
    for (int i = 0; i < 30; ++i)
        text += "議事録" + std::to_string(i % 10);
    struct Case {
        const char* charset;
        const char* encoding;
    } cases[] = {
        {"shift_jis", "base64"}, {"iso-2022-jp", "base64"}, {"euc-jp", "quoted-printable"},
        {"utf-8", "quoted-printable"}, {"iso-2022-jp", "7bit"},
    };
    for (const Case& c : cases) {
        MailSpec spec{StandardHeaders()};
        // The leading line break and spaces must be gone from the abstract, since it is compared
        // from the start of text.
        spec.body = "\r\n  " + text;
        spec.charset = c.charset;
        spec.encoding = c.encoding;
        HNotifyMailPersonal reader = Reader();
        ASSERT_TRUE(ParseMail(reader, MakeMail(spec))) << c.charset;
        const std::string& abstract = reader.GetFields().abstract;
        // A cut at exactly 128 would split the character in bytes 126 to 128, counted from 0, so
        // the abstract runs on to its end at 129. With 3-byte characters the excess is at most 2
        // bytes.
        EXPECT_GE(abstract.size(), 128u) << c.charset;
        EXPECT_LE(abstract.size(), 130u) << c.charset;
        EXPECT_EQ(text.compare(0, abstract.size(), abstract), 0) << c.charset << ": " << abstract;
        // A UTF-8 continuation byte has the top bits 10; if the byte after the cut is one, a
        // character was split.
        EXPECT_TRUE(abstract.size() == text.size() || (text[abstract.size()] & 0xC0) != 0x80) << c.charset;
    }
}

TEST(NotifyMailTest, AnAbstractHeaderWinsAndABodyThatIsNoPlainTextGivesNone)
{
    std::vector<HeaderSpec> headers = StandardHeaders();
    headers.push_back({"X-Tarvex-Notify-Abstract", "要約", "utf-8"});
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, MakeMail({headers})));
    EXPECT_EQ(reader.GetFields().abstract, "要約");

    // Neither the content type nor the transfer encoding is part of the digest, so the mail is
    // still accepted; it just has no abstract. An empty result also shows that the abstract of the
    // mail read before does not linger.
    const std::string html = Changed(MakeMail({StandardHeaders()}), "text/plain", "text/html");
    ASSERT_TRUE(ParseMail(reader, html));
    EXPECT_EQ(reader.GetFields().abstract, "");
    const std::string eightBit = Changed(MakeMail({StandardHeaders()}), "Encoding: base64", "Encoding: x-uuencode");
    ASSERT_TRUE(ParseMail(reader, eightBit));
    EXPECT_EQ(reader.GetFields().abstract, "");
}

TEST(NotifyMailTest, MailsThatAreNoNotificationsAreLeftAlone)
{
    const std::string good = MakeMail({StandardHeaders()});
    struct Case {
        const char* what;
        std::string mail;
    } cases[] = {
        {"ordinary mail", "From: a@example.jp\r\nSubject: hello\r\n\r\nbody\r\n"},
        {"no application name", Changed(good, "X-Tarvex-Notify-App-Name: Tarvex Vanto\r\n", "")},
        {"no link", Changed(good, "X-Tarvex-Notify-App-URL: https://a.example/item?id=42\r\n", "")},
        {"undecodable value", Changed(good, "App-Ver: 9.1", "App-Ver: =?x-no-such-charset?b?OS4x?=")},
        {"header block cut before its line end", good.substr(0, good.find("X-Tarvex-Notify-App-URL"))},
        {"maker header that is no notification",
         "From: a@example.jp\r\nX-Tarvex-Other: x\r\nX-Tarvex-Notify-App-Name: A\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // The prefix covers the standard link, so a digest broken by the change cannot be what
        // refuses the mail.
        HNotifyMailPersonal reader = Reader({"https://a.example"});
        EXPECT_FALSE(ParseMail(reader, c.mail)) << c.what;
    }
    HNotifyMailPersonal reader = Reader();
    // Null pointers with zero lengths must give a refusal and not a read.
    EXPECT_FALSE(reader.Parse(nullptr, 0, nullptr, 0, kReceived));
}

TEST(NotifyMailTest, ResetForgetsTheLastMail)
{
    HNotifyMailPersonal reader = Reader();
    ASSERT_TRUE(ParseMail(reader, MakeMail({StandardHeaders()})));
    reader.Reset();
    EXPECT_EQ(reader.GetFields().appName, "");
    // Reset goes back to the defaults, and the default version is "1.0", not empty.
    EXPECT_EQ(reader.GetFields().version, "1.0");
    EXPECT_EQ(reader.GetDigestInput(), "");
    // The digest input is gone with the fields, so the earlier success must not be reported again.
    EXPECT_FALSE(reader.VerifyDigest());
}

}  // namespace
