// Drafts: saving and changing them with their files in the hidden cabinet
// folder, the limits checked before anything is written, the draft size and
// counter, where a reply's signature goes, the address history and the
// address list for display.
#include "QVObject/mail/MailDrafts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "MailDraftFixture.h"
#include "PythonReference.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailCompose.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "objects/model/HValues.h"

using namespace mailtest;

namespace {

// A null string becomes "", since building a std::string from null is undefined and would hide the
// failed comparison.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The compose form of a draft with its text and uploaded files.
struct DraftArgs : HProperties {
    // Add runs once per upload with the same name, so two files give two "File" entries side by
    // side, not one that is overwritten.
    explicit DraftArgs(const char* data, std::initializer_list<uint32_t> files = {})
    {
        AddArguments(*this, {{"Subject", "下書き"}, {"To", "to@example.jp"}, {"Data", data}, {"Group", "g"}});
        for (uint32_t file : files)
            Add("File")->GetValue().SetInt(static_cast<int32_t>(file));
    }
};

// The setting counts units of 1024 * 1024 bytes: 1 allows 1048576 bytes, which the limit test
// fills to the last byte.
void SetUserLimitMB(int32_t mebibytes)
{
    HValue value;
    GetMailConfigObject()->SetProperty("UserLimit", value.SetInt(mebibytes));
}

} // namespace

TEST_F(MailDraftTest, ADraftWithTwoFilesHasTheSizeOfItsTextAndFiles)
{
    // The sizes are chosen so that each part shows in the sum: 5 bytes of text, 10 and 20 of files
    // make 35, for the draft and for the user's note counter alike.
    const uint32_t ten = Upload("ten.txt", std::string(10, 'x'));
    const uint32_t twenty = Upload("二十.bin", std::string(20, 'y'));
    const uint32_t id = SaveMailDraft(DraftArgs("12345", {ten, twenty}), 0);
    HTarget* draft = GetMailElement(id);
    EXPECT_EQ(Text(draft, "ElementType"), "Note");
    EXPECT_EQ(draft->GetProperty("Size")->GetDWord(), 35u);
    EXPECT_EQ(GetNoteSize(), 35u);
    EXPECT_EQ(GetMailElementFolderId(id), GetMailUnsentFolder()->GetID());
    // The fake cabinet numbers files from 5001 in the order they are added, so this also checks
    // that the draft keeps the order of its uploads. It is an ASSERT because the at() calls below
    // throw on a missing id.
    ASSERT_EQ(Ids(draft, "FileIDs"), (std::vector<int32_t>{5001, 5002}));
    EXPECT_EQ(cabinet().files.at(5002).name, "二十.bin");
    EXPECT_EQ(cabinet().files.at(5002).folder, 900 + kOwner);
    EXPECT_EQ(cabinet().files.at(5002).group, "g");
    // The uploads are taken: their descriptions go.
    EXPECT_TRUE(FindDraftFiles()->GetByID(ten)->GetProperty("FileName")->IsEmpty());
    EXPECT_TRUE(FindDraftFiles()->GetByID(twenty)->GetProperty("Size")->IsEmpty());
}

TEST_F(MailDraftTest, SaveFolderIsTheNamedFolderElseUnsent)
{
    const uint32_t work = AddMailFolder("work", "", 0);
    // SaveFID may be a folder's number or a special folder's name. An unknown name, an unknown
    // number and a missing argument all fall back to Unsent rather than fail.
    const struct {
        HValue fid;
        uint32_t expected;
    } cases[] = {
        {HValue().SetInt(static_cast<int32_t>(work)), work},
        {HValue().SetString("Sent"), GetMailSentFolder()->GetID()},
        {HValue().SetString("nowhere"), GetMailUnsentFolder()->GetID()},
        {HValue().SetInt(4242), GetMailUnsentFolder()->GetID()},
        {HValue(), GetMailUnsentFolder()->GetID()},
    };
    for (const auto& c : cases) {
        DraftArgs args("x");
        // An empty value stands for the argument not being sent at all, so it is left out instead
        // of added empty.
        if (!c.fid.IsEmpty())
            args.Add("SaveFID")->GetValue() = c.fid;
        EXPECT_EQ(GetMailElementFolderId(SaveMailDraft(args, 0)), c.expected);
    }
    // The fallback belongs to SaveMailDraft: AddMailDraft given the root folder directly refuses
    // with 101.
    EXPECT_EQ(Outcome([] { AddMailDraft(DraftArgs("x"), GetMailRootFolder()->GetID()); }), 101);
}

TEST_F(MailDraftTest, RewritingADraftMovesItsCounterIndexesAndFiles)
{
    const uint32_t first = Upload("a.txt", std::string(10, 'a'));
    const uint32_t id = SaveMailDraft(DraftArgs("12345", {first}), 0);
    EXPECT_EQ(GetNoteSize(), 15u);
    // The user took the file off and added another.
    HProperties state;
    // The removal does not travel with the form. It waits in the saved compose data, where the
    // next SaveMailDraft picks it up, so this must be stored before that call.
    state.Add("DeleteFileIDs")->GetValue().SetInt(5001);
    SaveMailComposeData(state);
    const uint32_t second = Upload("b.txt", std::string(20, 'b'));
    const uint32_t work = AddMailFolder("work", "", 0);
    // The clock moves on so that the old and the new time differ; otherwise an index entry left
    // under the old time could not be told from the new one.
    system.now += 100;
    DraftArgs args("123", {second});
    args.Add("SaveFID")->GetValue().SetInt(static_cast<int32_t>(work));
    // A nonzero second argument names the draft to rewrite, and the same id comes back; 0 makes a
    // new draft.
    EXPECT_EQ(SaveMailDraft(args, static_cast<int32_t>(id)), id);

    HTarget* draft = GetMailElement(id);
    EXPECT_TRUE(cabinet().files.at(5001).removed);
    EXPECT_EQ(Ids(draft, "FileIDs"), (std::vector<int32_t>{5002}));
    // 3 bytes of text and the 20 of b.txt. The counter must give back the old 15 before it takes
    // the new 23; merely adding would leave 38.
    EXPECT_EQ(draft->GetProperty("Size")->GetDWord(), 23u);
    EXPECT_EQ(GetNoteSize(), 23u);
    EXPECT_EQ(GetMailElementFolderId(id), work);
    // The move must take the draft out of the old folder's elements as well as enter it in the new
    // one.
    EXPECT_EQ(GetMailFolderElements(GetMailUnsentFolder())->GetEntryCount(), 0);
    // The folder's what's-new index has it under the new time only.
    HTimeStampMap* whatsNew = GetMailFolderWhatsNew(GetMailFolder(work));
    EXPECT_EQ(whatsNew->GetEntryCount(), 1);
    EXPECT_EQ(draft->GetProperty("MTime")->GetInt(), system.now);
}

TEST_F(MailDraftTest, OnlyFilesOfTheUsersHiddenFolderAreRemoved)
{
    // Put straight into the table under folder 999, so the file exists but isFileInFolder denies
    // it for the owner's hidden folder.
    cabinet().files[7777] = {999, 50, "someone else's", ""};
    const uint32_t id = SaveMailDraft(DraftArgs("x", {Upload("a", "aaaa")}), 0);
    HProperties state;
    state.Add("DeleteFileIDs")->GetValue().SetInt(7777);
    SaveMailComposeData(state);
    // This form names no files, which is not a request to drop the ones the draft has: 5001 stays
    // listed and in the cabinet. Only DeleteFileIDs takes files away, and 7777 fails the folder
    // check.
    SaveMailDraft(DraftArgs("x"), static_cast<int32_t>(id));
    EXPECT_FALSE(cabinet().files.at(7777).removed);
    EXPECT_FALSE(cabinet().files.at(5001).removed);
    EXPECT_EQ(Ids(GetMailElement(id), "FileIDs"), (std::vector<int32_t>{5001}));
}

// The limits refuse before the draft, a cabinet file or a counter is
// written; what was committed before stays as it was.
TEST_F(MailDraftTest, LimitsRefuseBeforeAnythingIsWritten)
{
    // Starts the user's counter 10 bytes short of 1 MiB. With an empty draft text the 10-byte file
    // lands exactly on the limit, and the 11-byte file goes one byte over it.
    AdjustMailSize(true, false, false, false, 1024 * 1024 - 10);
    SetUserLimitMB(1);
    const uint32_t fits = Upload("fits", std::string(10, 'f'));
    const uint32_t over = Upload("over", std::string(11, 'o'));
    // The users' objects are made and committed first, so that HasChanges below reports only what
    // the refused save itself wrote.
    PrepareUsers({kOwner});
    ASSERT_TRUE(store.Commit(1));
    // Both limits are inclusive: a 10-byte file fails a file limit of 9 and passes one of 10. A
    // file limit of 0 means none, which is why the first row ends at the mail limit. The accepted
    // row comes last.
    const struct {
        const char* name;
        uint32_t file;
        int64_t fileLimit;
        int expected;
    } cases[] = {
        {"one byte over the mail limit", over, 0, 14706},
        {"over the folder's file limit", fits, 9, 14906},
        {"exactly at both limits", fits, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cabinet().fileSizeLimit = c.fileLimit;
        // The fake cabinet lives in memory, so reopening the store does not undo it; its file
        // count has to be compared within the same round.
        const size_t cabinetFiles = cabinet().files.size();
        const int outcome = Outcome([&] { SaveMailDraft(DraftArgs("", {c.file}), 0); });
        EXPECT_EQ(outcome, c.expected);
        if (outcome != 0) {
            EXPECT_EQ(cabinet().files.size(), cabinetFiles);
            EXPECT_FALSE(store.HasChanges());
            EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 0);
            EXPECT_EQ(GetNoteSize(), 0u);
            EXPECT_EQ(Text(FindDraftFiles()->GetByID(c.file), "FileName"), c.file == fits ? "fits" : "over");
        }
        if (c.expected == 14706) {
            // The error text's parameter is the limit as set, 1, not its number of bytes.
            EXPECT_EQ(host.parameters.Find("UserLimit")->GetValue().GetInt(), 1);
        }
        // Drops whatever this round wrote and returns to the commit above. The uploads were
        // committed with it, so their ids still work in the next round.
        ReopenStore();
    }
}

TEST_F(MailDraftTest, WithoutACabinetFilesAreRefusedAndTextDraftsStillSave)
{
    // The fixture's constructor bound the fake cabinet; this puts the empty hooks back. Upload
    // still works, since it writes only to the store and the file area.
    FakeCabinet::Unbind();
    const uint32_t file = Upload("a.txt", "abc");
    PrepareUsers({kOwner});
    ASSERT_TRUE(store.Commit(1));
    EXPECT_EQ(Outcome([&] { SaveMailDraft(DraftArgs("x", {file}), 0); }), 2);
    EXPECT_FALSE(store.HasChanges());
    // The cabinet is needed only when files come along: the 9 bytes of "text only" save even after
    // the refusal.
    const uint32_t id = SaveMailDraft(DraftArgs("text only"), 0);
    EXPECT_EQ(GetMailElement(id)->GetProperty("Size")->GetDWord(), 9u);
    // The upload is still there for the next try.
    EXPECT_EQ(Text(FindDraftFiles()->GetByID(file), "FileName"), "a.txt");
}

TEST_F(MailDraftTest, AnotherUsersDraftOrAnotherElementIsRefusedAndNothingChanges)
{
    const uint32_t draft = SaveMailDraft(DraftArgs("mine"), 0);
    const uint32_t folder = GetMailUnsentFolder()->GetID();
    HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", system.now, system.now, nullptr, true);
    AddMailToFolder(mail, GetMailInboxFolder(), false);
    // Ids are kept instead of pointers because the loop closes and reopens the store, after which
    // objects have to be looked up again.
    const uint32_t mailID = mail->GetID();
    // Without this, the other users' first access could create their folders and settings, and the
    // change count would move for a reason other than the refused call.
    PrepareUsers({kSecondUser, kAdministrator});
    ASSERT_TRUE(store.Commit(1));
    // Another user gets 10103, and the administrator is no exception. No user at all gives 10102.
    // The owner gets 501 for an element that is not a draft as well as for an id that does not
    // exist.
    const struct {
        uint32_t actor, element;
        int expected;
    } cases[] = {
        {kSecondUser, draft, 10103},
        {kAdministrator, draft, 10103},
        {0, draft, 10102},
        {kOwner, mailID, 501},
        {kOwner, 987654, 501},
    };
    for (const auto& c : cases) {
        system.ActAs(c.actor);
        // The count is taken after ActAs and compared right after the call, so a write that is
        // later undone would show as well.
        const uint64_t changes = store.GetChangeCount();
        EXPECT_EQ(Outcome([&] { ModifyMailDraft(c.element, DraftArgs("changed"), folder); }), c.expected)
            << c.actor << " on " << c.element;
        EXPECT_EQ(store.GetChangeCount(), changes);
        ReopenStore();
    }
    system.ActAs(kOwner);
    EXPECT_EQ(Text(GetMailElement(draft), "Data"), "mine");
}

TEST_F(MailDraftTest, TheQuoteIsFixedAtTheFirstSaveAndHtmlDraftsKeepBothForms)
{
    DraftArgs first("<p>a<br>b</p>");
    AddArguments(first, {{"EditMode", "1"}, {"QuotedMessage", "> q1"}, {"QuotedHtmlMessage", "<q>1</q>"}});
    const uint32_t id = SaveMailDraft(first, 0);
    HTarget* draft = GetMailElement(id);
    EXPECT_EQ(Text(draft, "HtmlData"), "<p>a<br>b</p>");
    // Only the start is compared: the br has become a line feed, while what follows the last line
    // is left open.
    EXPECT_EQ(Text(draft, "Data").find("a\nb"), 0u);
    // No EditMode here, so the draft turns into plain text. Its HtmlData and the HTML quote are
    // emptied, while the plain quote keeps "> q1" although the form now brings "> q2".
    DraftArgs second("plain");
    AddArguments(second, {{"QuotedMessage", "> q2"}});
    SaveMailDraft(second, static_cast<int32_t>(id));
    EXPECT_EQ(Text(draft, "QuotedMessage"), "> q1");
    EXPECT_TRUE(draft->GetProperty("HtmlData")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("QuotedHtmlMessage")->IsEmpty());
}

TEST_F(MailDraftTest, AutomaticLineBreaksApplyToTheDraftText)
{
    HValue value;
    GetPersonalMailObject()->SetProperty("AutoNewLine", value.SetInt(1));
    // MaxRows is the line width here: "aaaa bbbb " is 10 characters with its space, so the break
    // falls behind that space, which stays on the first line.
    GetPersonalMailObject()->SetProperty("MaxRows", value.SetInt(10));
    const uint32_t id = SaveMailDraft(DraftArgs("aaaa bbbb cccc"), 0);
    EXPECT_EQ(Text(GetMailElement(id), "Data"), "aaaa bbbb \ncccc");
}

TEST_F(MailDraftTest, AnyDraftFileTooLargeComparesWithTheLimit)
{
    const uint32_t small = Upload("s", "12345");
    const uint32_t large = Upload("l", std::string(50, 'l'));
    // A file is too large only above the limit: 50 bytes fail 49 and pass 50. Limits of 0 and -1
    // mean none, and an id without an upload, such as 4242, never counts as too large.
    const struct {
        std::vector<uint32_t> ids;
        int64_t limit;
        bool expected;
    } cases[] = {
        {{small, large}, 0, false}, {{small, large}, -1, false}, {{small, large}, 49, true},
        {{small, large}, 50, false}, {{small}, 4, true},         {{4242}, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnyDraftFileTooLarge(c.ids, c.limit), c.expected) << c.limit;
}

TEST(MailSignatureTest, PositionOfTheQuote)
{
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create((scratch / "s.odbx").c_str(), 3, nullptr));
    // The function reads its switch from the object it is given, so a bare object in a store of
    // its own is enough, without users or mail folders.
    HPersist* settings = store.CreateObject("Object");
    HValue value;
    settings->SetProperty("SignatureAboveQuotedMessage", value.SetInt(1));
    // The result is a byte offset into the body, or -1 when the signature has no place before a
    // quote. "Thanks." and its line feed give 8. In "> q\nx\n> q" the last quote starts at 4 + 2 =
    // 6. The quote must start a line and have only blank text behind it; for HTML, tags behind it
    // do not count as text.
    const struct {
        const char* name;
        const char* body;
        bool isHtml;
        const char* quoted;
        int expected;
    } cases[] = {
        {"quote on its own line at the end", "Thanks.\n> old\n> text", false, "> old\n> text", 8},
        {"blank, ideographic space and line ends after it", "Hi\n> q\n \xE3\x80\x80\r\n\t", false, "> q", 3},
        {"other text after the quote", "Hi\n> q\nmore", false, "> q", -1},
        {"quote not at a line start", "Hi > q", false, "> q", -1},
        {"quote at the very start", "> q\n", false, "> q", 0},
        {"the last occurrence counts", "> q\nx\n> q", false, "> q", 6},
        {"quote of \"0\"", "0", false, "0", -1},
        {"empty quote", "text", false, "", -1},
        {"HTML after the quote is reduced to text", "Hi\n<q>x</q><br>\n", true, "<q>x</q>", 3},
        {"HTML text after the quote", "Hi\n<q>x</q><p>more</p>", true, "<q>x</q>", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindQuotedMessagePosition(settings, c.body, c.isHtml, c.quoted), c.expected) << c.name;
    // With the switch off, even a body that would give 3 above yields -1, which sends the
    // signature to the end.
    settings->SetProperty("SignatureAboveQuotedMessage", value.SetInt(0));
    EXPECT_EQ(FindQuotedMessagePosition(settings, "Hi\n> q", false, "> q"), -1);
    store.Close(nullptr);
}

TEST(MailSignatureTest, ComposingTheBodyWithTheSignature)
{
    // A position inside the body puts the signature there, followed by a line feed; -1 or one past
    // the end, such as 99, appends it after a line feed. No stray line feed may remain: an empty
    // body gives the signature alone, and a body with just a line end before the quote loses that
    // line end.
    const struct {
        const char* name;
        const char* body;
        bool isHtml;
        const char* signature;
        int position;
        const char* expected;
    } cases[] = {
        {"before the quote of a reply", "Thanks.\n> old", false, "-- sig", 8, "Thanks.\n-- sig\n> old"},
        {"on top for a quote at the start", "> old", false, "-- sig", 0, "-- sig\n> old"},
        {"at the end without a position", "body", false, "-- sig", -1, "body\n-- sig"},
        {"at the end past the body", "body", false, "-- sig", 99, "body\n-- sig"},
        {"empty body: the signature alone", "", false, "-- sig", -1, "-- sig"},
        {"empty signature: the body", "body", false, "", 0, "body"},
        {"only a line end before the quote", "\n> old", false, "s", 1, "s\n> old"},
        {"HTML signature escaped inside a div", "<p>hi</p>", true, "a<b\n\"c\"", -1,
         "<p>hi</p>\n<div>a&lt;b<BR>\n&quot;c&quot;</div>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(ComposeBodyWithSignature(c.body, c.isHtml, c.signature, c.position).GetText()),
                  c.expected)
            << c.name;
    }
}

TEST_F(MailDraftTest, TheDraftTextWithItsSignature)
{
    HValue value;
    GetPersonalMailObject()->SetProperty("SignatureAboveQuotedMessage", value.SetInt(1));
    // Runs the two steps above together on a stored draft: the quote is found at 8 and the
    // signature goes in front of it. The position depends on the QuotedMessage saved with the
    // draft, so the form must carry it.
    DraftArgs args("Thanks.\n> old");
    AddArguments(args, {{"Signature", "-- me"}, {"QuotedMessage", "> old"}});
    EXPECT_EQ(std::string(GetDraftDataWithSignature(GetMailElement(SaveMailDraft(args, 0))).GetText()),
              "Thanks.\n-- me\n> old");
    DraftArgs empty("");
    AddArguments(empty, {{"Signature", "-- me"}});
    EXPECT_EQ(std::string(GetDraftDataWithSignature(GetMailElement(SaveMailDraft(empty, 0))).GetText()), "-- me");
}

TEST_F(MailDraftTest, TheInputHistoryKeepsTheFiftyNewestOnce)
{
    // Makes a sent mail and returns its id. The clock advances after each one, so no two mails
    // share a time.
    auto sent = [&](const std::string& to, const std::string& cc = "") {
        HTarget* mail = CreateMailElement(GetMailElementMap(), "SentMail", system.now, system.now, nullptr, true);
        mail->SetProperty("To", to.c_str());
        mail->SetProperty("CC", cc.c_str());
        AddMailToFolder(mail, GetMailSentFolder(), false);
        ++system.now;
        return mail->GetID();
    };
    // Ten more than the list holds: u60 ends up in front, u11 is the oldest left at index 49, and
    // u1 to u10 have dropped out.
    for (int i = 1; i <= 60; ++i)
        AddToInputHistory(sent("u" + std::to_string(i) + "@example.jp"));
    auto* history = dynamic_cast<HValues*>(GetPersonalMailObject()->GetObject("InputHistory"));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->GetCount(), 50);
    EXPECT_STREQ(history->GetAt(0)->GetString(), "u60@example.jp");
    EXPECT_STREQ(history->GetAt(49)->GetString(), "u11@example.jp");
    // Addresses are put in front one after another, To before CC, so the last one handled leads:
    // u11, u40, u30. u11 and u40 move up from their old places instead of appearing twice.
    AddToInputHistory(sent("\"山田\" <u30@example.jp>, u40@example.jp", "u11@example.jp"));
    EXPECT_EQ(history->GetCount(), 51 - 1);
    EXPECT_STREQ(history->GetAt(0)->GetString(), "u11@example.jp");
    EXPECT_STREQ(history->GetAt(1)->GetString(), "u40@example.jp");
    // Searched by its bracketed part because this entry keeps the display name in front of the
    // address.
    EXPECT_NE(std::string(history->GetAt(2)->GetString()).find("<u30@example.jp>"), std::string::npos);
    EXPECT_EQ(history->IndexOf(HValue().SetString("u40@example.jp")), 1);
    // A received mail records nothing.
    HTarget* received = CreateMailElement(GetMailElementMap(), "Mail", system.now, system.now, nullptr, true);
    received->SetProperty("To", "x@example.jp");
    AddToInputHistory(received->GetID());
    EXPECT_EQ(history->IndexOf(HValue().SetString("x@example.jp")), -1);
}

TEST_F(MailDraftTest, AddressListsForDisplay)
{
    // Entries are split at commas, trimmed, escaped and joined with a comma and a br. Empty
    // entries between commas are kept, so "a,,b" gives three lines, but a text of blanks alone
    // gives nothing.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"a@example.jp", "a@example.jp"},
        {" 山田 <a@example.jp> ,b@example.jp ", "山田 &lt;a@example.jp&gt;,<br>b@example.jp"},
        {"a,,b", "a,<br>,<br>b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(AddressListToHtml(c.text).GetText()), c.expected) << c.text;
    // Even this pure text conversion requires a user and refuses with 10102 without one.
    system.ActAs(0);
    EXPECT_EQ(Outcome([] { AddressListToHtml("a"); }), 10102);
}

TEST_F(MailDraftTest, TheMailSourceAsBase64ReadsBackWithPython)
{
    // Holds bytes beyond ASCII, CRLF line ends and a line with a lone dot, so any conversion or
    // early stop on the way would show in the round trip.
    const std::string raw = "Subject: =?UTF-8?B?5pel5pys6Kqe?=\r\nFrom: a@example.jp\r\n\r\n本文\r\n.\r\nend\r\n";
    // Prefix and Key have to match the directories below: the source is looked for under
    // files/Personal/, the owner's id and the mail's own id. Empty bytes write no file at all,
    // which makes the failing case.
    auto mailIn = [&](const std::string& bytes) {
        auto* mail = dynamic_cast<HMail*>(store.CreateObject("Mail"));
        static_cast<HTarget*>(store.GetRoot())->SetObject(("m" + std::to_string(mail->GetID())).c_str(), mail);
        HValue value;
        mail->SetProperty("Prefix", value.SetString("Personal"));
        mail->SetProperty("Key", value.SetString(std::to_string(kOwner).c_str()));
        const std::filesystem::path path = scratch / ("files/Personal/" + std::to_string(kOwner) + "/" +
                                                      std::to_string(mail->GetID()));
        std::filesystem::create_directories(path.parent_path());
        if (!bytes.empty())
            std::ofstream(path, std::ios::binary) << bytes;
        return mail;
    };
    HBasicString<> out;
    ASSERT_TRUE(EncodeMailSourceBase64(mailIn(raw), out));
    EXPECT_EQ(RunPythonReference("base64_decode.py", out.GetText()), raw);
    // Filled beforehand to show that a failed call empties the output and does not leave an
    // earlier result behind.
    out = "stale";
    EXPECT_FALSE(EncodeMailSourceBase64(mailIn(""), out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(EncodeMailSourceBase64(nullptr, out));
}

namespace {

// A received mail with a text part, a forwarded mail and, in the forwarded
// one, a Japanese subject.
const char kForwardingMail[] =
    "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: fwd\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nsee attached\r\n"
    "--b1\r\nContent-Type: message/rfc822\r\n\r\n"
    "From: c@example.jp\r\nTo: d@example.jp\r\nSubject: =?UTF-8?B?5pel5pys6Kqe?=\r\n"
    "Message-Id: <inner@example.jp>\r\nDate: Tue, 01 Dec 2026 10:00:00 +0900\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\ninner body\r\n"
    "--b1--\r\n";

} // namespace

// A received mail of the owner in the Inbox whose raw message is raw.
HTarget* ReceivedMail(const std::string& folder, const char* raw)
{
    // The element has to exist first, because the raw message is stored in a file named after its
    // id.
    HTarget* element = CreateMailElement(GetMailElementMap(), "Mail", 1700000000, 1700000000, "Mail", true);
    AddMailToFolder(element, GetMailInboxFolder(), false);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + std::to_string(element->GetID()), std::ios::binary) << raw;
    return element;
}

TEST_F(MailDraftTest, AForwardedMailIsIncludedWithItsHeadersAndText)
{
    const std::string folder = scratch / ("files/Personal/" + std::to_string(kOwner));
    HTarget* element = ReceivedMail(folder, kForwardingMail);

    // Parts are addressed by a dot and an index from 0: ".0" is the text and ".1" the forwarded
    // mail. A part of the wrong kind gives null, not an error.
    EXPECT_EQ(AddIncludedMailFromPart(element->GetID(), ".0"), nullptr) << "a text part is no mail";
    HMail* included = AddIncludedMailFromPart(element->GetID(), ".1");
    ASSERT_NE(included, nullptr);
    EXPECT_EQ(Text(included, "Subject"), "日本語");
    EXPECT_EQ(Text(included, "From"), "c@example.jp");
    EXPECT_EQ(Text(included, "MessageId"), "<inner@example.jp>");
    // 10:00 at +0900 is 01:00 UTC on 2026-12-01, which is 1796086800. The qualified call takes
    // HTarget's own GetProperty, whatever HMail declares under that name.
    EXPECT_EQ(included->HTarget::GetProperty("TimeStamp")->GetTimeStamp(), 1796086800);
    // The stored text is the forwarded mail itself.
    std::ifstream stored(folder + "/" + std::to_string(included->GetID()), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stored), {}};
    // rfind with position 0 tests for a prefix: the file must begin with the inner mail's headers,
    // without the boundary or the part's Content-Type line.
    EXPECT_EQ(text.rfind("From: c@example.jp\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("inner body"), std::string::npos);

    // Taken before the clearing, after which the object must no longer be used.
    const uint32_t includedID = included->GetID();
    ClearIncludedMails();
    // Clearing has two effects to check: the stored file is handed over for removal as an action,
    // and the collection below ends up empty.
    const std::string removal = "remove " + folder + "/" + std::to_string(includedID);
    EXPECT_NE(std::find(system.actions.actions.begin(), system.actions.actions.end(), removal),
              system.actions.actions.end());
    EXPECT_EQ(InterfaceOf<HCollection>(
                  GetChildObject(system.GetObject("Personal"), "Draft", IFACE_TARGET, nullptr)->GetObject("IncludedMails"))
                  ->GetCount(),
              0);

    // Only a received mail can be the source: a sent one is refused with 501, just like an id that
    // does not exist.
    HTarget* sent = CreateMailElement(GetMailElementMap(), "SentMail", system.now, system.now, nullptr, true);
    EXPECT_EQ(Outcome([&] { AddIncludedMailFromPart(sent->GetID(), ".1"); }), 501);
    EXPECT_EQ(Outcome([&] { AddIncludedMailFromPart(987654, ".1"); }), 501);
}

TEST_F(MailDraftTest, TheCalendarOfAReceivedMailIsRead)
{
    const std::string folder = scratch / ("files/Personal/" + std::to_string(kOwner));
    HTarget* element = ReceivedMail(folder,
                                    "Subject: invitation\r\nMIME-Version: 1.0\r\n"
                                    "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                                    "--b\r\nContent-Type: text/plain\r\n\r\nsee it\r\n"
                                    "--b\r\nContent-Type: text/calendar\r\n\r\n"
                                    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\n"
                                    "DTSTART:20261224T100000\r\nDTEND:20261224T113000\r\nSUMMARY:meeting\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n--b--\r\n");
    MailVCalendar reader;
    VCalendarEvent event;
    // ASSERT, since the event's fields mean nothing if the calendar could not be opened. DTEND
    // 113000 must come out as hour 11 and minute 30.
    ASSERT_TRUE(OpenMailVCalendar(element->GetID(), ".1", reader, event));
    EXPECT_STREQ(event.summary.GetText(), "meeting");
    EXPECT_EQ(event.startDate.year, 2026);
    EXPECT_EQ(event.startDate.day, 24);
    EXPECT_EQ(event.endTime.hour, 11);
    EXPECT_EQ(event.endTime.minute, 30);
    MailVCalendar other;
    // Unlike AddIncludedMailFromPart, which returns null for a part of the wrong kind, this call
    // refuses the text part with 501.
    EXPECT_EQ(Outcome([&] { OpenMailVCalendar(element->GetID(), ".0", other, event); }), 501) << "a text part";
    EXPECT_EQ(Outcome([&] { OpenMailVCalendar(987654, ".1", other, event); }), 501);
    system.ActAs(0);
    EXPECT_EQ(Outcome([&] { OpenMailVCalendar(element->GetID(), ".1", other, event); }), 10102);
}
