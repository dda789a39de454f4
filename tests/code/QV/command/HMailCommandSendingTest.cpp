// The "Mail" command's composing, forwarding and receiving methods, one
// request per step: the compose form kept in the request's draft, drafts
// saved into folders, a received mail's attachments and included mails
// handed to a new mail, attachments stripped from stored mails, and mail
// received from and deleted on a private Dovecot on loopback. Each step is
// checked by what the user's store and files hold afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "MailCommandFixture.h"
#include "QV/program/MailHooks.h"
#include "QV/server/HServer.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "TestCertificates.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Configure puts this into the server's settings inside a request, before the mail method runs.
// The accounts with passwords are all added, changed and used under this one value.
constexpr char kSecretKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The same constant goes into Dovecot's user line and into the account form, so the login matches
// until the last test changes the account's copy alone.
constexpr char kPopPassword[] = "pop-secret-1";

// Bytes of the attachments of the mails below, as their senders had them.
constexpr char kMinutes[] = "minutes of the meeting\r\nline two\r\n";
// The encoded form of kMinutes, which has to change together with it: the 34 bytes, both line ends
// included, give 48 characters ending in "==". The tests put this form into the raw mail and
// expect the plain one back from the draft file.
constexpr char kMinutesBase64[] = "bWludXRlcyBvZiB0aGUgbWVldGluZw0KbGluZSB0d28NCg==";
constexpr char kLogo[] = "GIF89a-logo";
constexpr char kLogoBase64[] = "R0lGODlhLWxvZ28=";

// Fixture for the steps below. Mail, ListOf and Folder each open a request of their own, so one
// step sees of an earlier one only what outlived that request. A check that needs two calls in the
// same request has to call InRequest itself, as the Send step and the receive step do.
class MailCommandSending : public MailCommandFixture {
protected:
    // The base fixture is set up first, then the empty file tx5/module/Mail is added; opening the
    // unnamed stream is enough to create it. Its presence is what switches the mail module on: the
    // test of the switched-off module removes just this file and then gets code 14707.
    void SetUp() override
    {
        MailCommandFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Mail");
    }
    // Looks up the general server and writes to its settings, so it is called inside a request.
    // Code that opens its own request instead of using Mail has to call it again before sending or
    // receiving.
    static void Configure()
    {
        dynamic_cast<HServer*>(GetGeneralServer())->GetSettings().mailSecretKey = kSecretKey;
    }
    // Runs one method of the "Mail" command as the actor and gives its answer as text: "(null)"
    // for no value, "(object)" for an object, "code N" for a refusal, otherwise the value itself,
    // such as the id of a saved draft.
    std::string Mail(Actor actor, const char* method, const Parameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        return InRequest(actor, [&] {
            Configure();
            return Call("Mail", method, parameters, arguments);
        });
    }
    // The directory in which a user's files lie, each named by the plain id of its element. A test
    // can therefore go from an id in an answer straight to the bytes on disk.
    std::string UserFolder(const char* account = "taro")
    {
        return scratch / ("tx5/file/Personal/" + std::to_string(userIDs[account]));
    }
    // A received mail with a text, an attached file, an inline image and an
    // attached mail (parts ".0" to ".3").
    uint32_t PutMailWithParts(Actor actor = kUser)
    {
        // The line break before a boundary belongs to the boundary, not to the part. The attached
        // mail therefore ends at "The original text." without a line break, while the minutes keep
        // their last one because it is inside the base64 data. The attached mail has neither a
        // disposition nor a file name of its own.
        return PutRawMail(actor, TextValue("Inbox"),
                          std::string("From: Hanako <hanako@example.com>\r\nTo: taro@example.com\r\n"
                                      "Subject: with parts\r\nMessage-ID: <parts@example.com>\r\nMIME-Version: 1.0\r\n"
                                      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                                      "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSee the files.\r\n"
                                      "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n"
                                      "Content-Disposition: attachment; filename=\"minutes.txt\"\r\n"
                                      "Content-Transfer-Encoding: base64\r\n\r\n") +
                              kMinutesBase64 +
                              "\r\n--b1\r\nContent-Type: image/gif\r\nContent-ID: <logo>\r\n"
                              "Content-Disposition: inline; filename=\"logo.gif\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n" +
                              kLogoBase64 +
                              "\r\n--b1\r\nContent-Type: message/rfc822\r\n\r\n"
                              "From: Jiro <jiro@example.com>\r\nTo: hanako@example.com\r\nSubject: the original\r\n"
                              "Message-ID: <original@example.com>\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=us-ascii\r\n\r\nThe original text.\r\n"
                              "--b1--\r\n");
    }
    // "FileName=bytes;" for each id of the list object the read gives,
    // read from the user's draft files.
    std::string DraftFiles(const std::string& ids)
    {
        std::string text;
        // Walks text such as "12,15,": the comma at 2 gives "12" and moves on to 3, the comma at 5
        // gives "15" and moves on to 6, which is the size, so the trailing comma adds no empty id.
        // Text that is no list, such as "(null)", makes stoul throw and so fails the test.
        for (size_t at = 0; at < ids.size();) {
            const size_t end = ids.find(',', at);
            const std::string id = ids.substr(at, end - at);
            at = end == std::string::npos ? ids.size() : end + 1;
            if (id.empty())
                continue;
            text += Stored(std::stoul(id), "FileName") + "=" + ScratchDirectory::Read(UserFolder() + "/" + id) + ";";
        }
        return text;
    }
    // A mail of the administrator whose id names nothing in taro's store
    // (each user's store counts its own ids).
    uint32_t AdministratorsMail()
    {
        uint32_t id = 0;
        // Both stores count from their own start, so an administrator's id may also be the id of
        // something of taro's, and a test with it would then reach taro's own element. Mails are
        // added until Stored, which reads taro's store, finds nothing under the new id. The id of
        // 0 only forces the first round.
        for (int i = 0; i < 40 && (id == 0 || Stored(id, "Subject") != "(none)"); ++i)
            id = PutMailWithParts(kAdmin);
        // Catches the case that 40 mails were not enough. The mails stay in the administrator's
        // store, so callers take their StoreRows snapshot after this call.
        EXPECT_EQ(Stored(id, "Subject"), "(none)");
        return id;
    }
    // The values of the list the method answers, joined by ",".
    std::string ListOf(Actor actor, const char* method, const std::vector<HValue>& arguments)
    {
        return InRequest(actor, [&] {
            HArgs args;
            for (const HValue& value : arguments)
                args.Add(value);
            // Calls the method directly, since the Call helper would show a list only as
            // "(object)". An empty list gives "" and no answer gives "(null)", so the two stay
            // distinguishable. The list is read before the request ends.
            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call(method, args);
            HVector* list = InterfaceOf<HVector>(answer->GetObject());
            if (!list)
                return std::string(answer->GetTag() == HValue::kEmpty ? "(null)" : "(no list)");
            std::string ids;
            for (int32_t i = 0; i < list->GetCount(); ++i)
                ids += std::to_string(list->GetAt(i)->GetInt()) + ",";
            return ids;
        });
    }
    // "subject:size" of each mail of the special folder, oldest first.
    std::string Folder(const char* name)
    {
        return InRequest(kUser, [&] {
            std::string text;
            // Resolves the folder by its special name, such as "Inbox" or "Unsent". A draft with
            // the subject "plan" and the text "The plan." shows as "plan:9;", the size being the 9
            // bytes of the text.
            HFolder* folder = ResolveMailFolderObject(TextValue(name));
            WalkMailsAscending(GetMailFolderElements(folder), false, [&](HPersist* mail) {
                text += std::string(mail->GetProperty("Subject")->GetString()) + ":" +
                        std::to_string(mail->GetProperty("Size")->GetInt()) + ";";
            });
            return text;
        });
    }
};

TEST_F(MailCommandSending, ForwardFilesAreTheReceivedMailsAttachments)
{
    const uint32_t mail = PutMailWithParts();
    const std::string files = ListOf(kUser, "GetForwardFiles", {Id(mail)});
    // The attached mail is a file of its own.
    const std::string attachedMail = "notitle.eml=From: Jiro <jiro@example.com>\r\nTo: hanako@example.com\r\n"
                                     "Subject: the original\r\nMessage-ID: <original@example.com>\r\n"
                                     "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
                                     "The original text.;";
    // Besides the choice of parts, this checks that the base64 is decoded, that the order is that
    // of the parts, and that the attached mail, which has no file name, is called "notitle.eml".
    EXPECT_EQ(DraftFiles(files), std::string("minutes.txt=") + kMinutes + ";" + attachedMail)
        << "inline parts are left out";
    // Left out, the second argument means that inline parts are skipped; 0 brings them in. The
    // logo then stands between the other two, at its place in the mail.
    const std::string withInline = ListOf(kUser, "GetForwardFiles", {Id(mail), IntegerValue(0)});
    EXPECT_EQ(DraftFiles(withInline),
              std::string("minutes.txt=") + kMinutes + ";logo.gif=" + kLogo + ";" + attachedMail);
    // The list is the user's one list, filled anew by each call.
    EXPECT_EQ(InRequest(kUser, [] {
                  // Read in a later request than the call that filled it, so the list must be kept
                  // with the user. Only the ids of the second call are in it; had the calls added
                  // up, the ids of the first would stand here too.
                  HVector* list = InterfaceOf<HVector>(GetPersonalMailObject()->GetObject("ForwardFileIDs"));
                  std::string ids;
                  for (int32_t i = 0; list && i < list->GetCount(); ++i)
                      ids += std::to_string(list->GetAt(i)->GetInt()) + ",";
                  return ids;
              }),
              withInline);

    // A draft, another user's mail, no mail: nothing to forward, nothing made.
    const std::string draft = Mail(kUser, "Save", Form({{"Subject", "draft"}}), {IntegerValue(0)});
    ASSERT_GT(std::stoi(draft), 0) << draft;
    const uint32_t others = AdministratorsMail();
    // Taken after the draft and the administrator's mail exist, so that any difference below comes
    // from the refused calls alone.
    const auto before = StoreRows();
    for (const uint32_t id : {static_cast<uint32_t>(std::stoul(draft)), others, 999999u})
        EXPECT_EQ(ListOf(kUser, "GetForwardFiles", {Id(id)}), "(null)") << id;
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(MailCommandSending, AnIncludedMailIsTakenFromItsPartAndCleared)
{
    const uint32_t mail = PutMailWithParts();
    // Gives "id:subject:sender;" for each included mail of the draft, in a new request each time,
    // and "" when there is no draft, no list or no entry.
    const auto included = [&] {
        return InRequest(kUser, [] {
            std::string text;
            HObject* draft = GetGeneralSystem()->GetObject("Personal")->GetObject("Draft");
            HCollection* list = InterfaceOf<HCollection>(draft ? draft->GetObject("IncludedMails") : nullptr);
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += std::to_string(entry->GetID()) + ":" + entry->GetProperty("Subject")->GetString() + ":" +
                        entry->GetProperty("From")->GetString() + ";";
            }
            return text;
        });
    };
    EXPECT_EQ(Mail(kUser, "GetIncludedMail", {}, {Id(mail), TextValue(".3")}), "(object)");
    const std::string entry = included();
    ASSERT_NE(entry.find(":the original:Jiro <jiro@example.com>;"), std::string::npos) << entry;
    // The entry reads like "17:the original:Jiro ...;", so the text before the first colon is the
    // id and also the name of the file.
    const std::string file = UserFolder() + "/" + entry.substr(0, entry.find(':'));
    const std::string raw = ScratchDirectory::Read(file);
    EXPECT_NE(raw.find("Subject: the original"), std::string::npos) << raw;
    EXPECT_NE(raw.find("The original text."), std::string::npos) << raw;
    EXPECT_EQ(raw.find("See the files."), std::string::npos) << "only the attached mail";

    // A part that is no mail, another user's mail, no mail: nothing.
    const uint32_t others = AdministratorsMail();
    const auto before = StoreRows();
    // The parts count from ".0", so the mail's last one is ".3". The cases are its text, its
    // attached file, a number past the last part, a mail that is in another user's store, and an
    // id that no store has.
    const struct {
        uint32_t mail;
        const char* part;
    } nothing[] = {{mail, ".0"}, {mail, ".1"}, {mail, ".9"}, {others, ".0"}, {999999, ".3"}};
    for (const auto& c : nothing)
        EXPECT_EQ(Mail(kUser, "GetIncludedMail", {}, {Id(c.mail), TextValue(c.part)}), "(null)") << c.part;
    EXPECT_EQ(StoreRows(), before);

    // The guest's call comes before the user's own, while there is still something to clear; the
    // file check after it shows that the refusal removed nothing.
    EXPECT_EQ(Mail(kGuest, "ClearIncludedMail"), "code 10102");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Mail(kUser, "ClearIncludedMail"), "(null)");
    EXPECT_EQ(included(), "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "the included mail's file goes with it";
    // Clearing an already empty list is no error and answers the same as before.
    EXPECT_EQ(Mail(kUser, "ClearIncludedMail"), "(null)");
}

TEST_F(MailCommandSending, DraftsAreSavedIntoTheirFolder)
{
    // The special folders have to exist first, because a draft saved without a folder goes to
    // "Unsent" and is looked up there by name.
    MakeSpecialFolders(kUser);
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}}));
    // A draft id of 0 makes a new draft and answers its id; another id rewrites that draft and
    // answers the same id.
    const std::string first =
        Mail(kUser, "Save", Form({{"To", "hanako@example.com"}, {"Subject", "plan"}, {"Data", "The plan."}}),
             {IntegerValue(0)});
    ASSERT_GT(std::stoi(first), 0) << first;
    EXPECT_EQ(Folder("Unsent"), "plan:9;");
    EXPECT_EQ(Stored(std::stoul(first), "To"), "hanako@example.com");
    // The same draft rewritten and filed elsewhere; its id stays.
    EXPECT_EQ(Mail(kUser, "Save", Form({{"Subject", "plan 2"}, {"Data", "The new plan."}, {"SaveFID", work}}),
                   {ParsedValue(first.c_str())}),
              first);
    // Filing the draft in "Work" moves it: it is gone from "Unsent" and its one id now answers
    // with the new folder.
    EXPECT_EQ(Folder("Unsent"), "");
    EXPECT_EQ(Stored(std::stoul(first), "Subject"), "plan 2");
    EXPECT_EQ(InRequest(kUser, [&] { return Call("Mail", "GetElementFolderID", {}, {ParsedValue(first.c_str())}); }), work);

    // No such draft, the root, a received mail: refused, nothing changed.
    const uint32_t received = PutMail(kUser, TextValue("Inbox"), "received");
    const auto before = StoreRows();
    // A draft id that does not exist and the id of a received mail give the same code, so Save
    // cannot overwrite received mail. "Root" does resolve but is refused as a place for drafts,
    // unlike the unknown folder id further down, which falls back to "Unsent".
    const struct {
        int32_t draft;
        const char* folder;
        const char* answer;
    } refused[] = {
        {999999, "", "code 501"},
        {static_cast<int32_t>(received), "", "code 501"},
        {0, "Root", "code 101"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Mail(kUser, "Save", Form({{"Subject", "lost"}, {"SaveFID", c.folder}}), {IntegerValue(c.draft)}),
                  c.answer)
            << c.draft << " " << c.folder;
    // Covers the "Root" case above all: the save with id 0 must not leave a new draft behind when
    // its folder is refused.
    EXPECT_EQ(StoreRows(), before);
    // A folder that does not resolve: the Unsent folder.
    const std::string lost = Mail(kUser, "Save", Form({{"Subject", "astray"}, {"SaveFID", "999999"}}), {IntegerValue(0)});
    EXPECT_EQ(InRequest(kUser, [&] { return Call("Mail", "GetElementFolderID", {}, {ParsedValue(lost.c_str())}); }),
              std::to_string(SpecialFolder(kUser, "Unsent")));
}

// The compose form kept for the preview page and for going back to the
// form, in the draft the request names.
TEST_F(MailCommandSending, TheComposeFormIsKeptInTheRequestsDraft)
{
    const auto kept = [&](const char* child, const char* ssid) {
        return InRequest(kUser, [&] {
            // The two reading methods take no arguments and find the draft through the request's
            // own "SSID", so it has to be set before the call.
            GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString(ssid);
            const char* method = std::string(child) == "SaveData" ? "GetSaveDataDraft" : "GetPreviewDraft";
            HArgs none;
            HObject* form = GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call(method, none)->GetObject();
            if (!form)
                return std::string("(none)");
            std::string text;
            // A property that was never stored may come back as a null pointer, from which no
            // std::string may be built, so it is shown as empty. A draft that exists but holds
            // nothing thus reads "To=;Subject=;QuotedMessage=;", which differs from "(none)".
            for (const char* name : {"To", "Subject", "QuotedMessage"})
                text += std::string(name) + "=" + (form->GetProperty(name)->GetString() ? form->GetProperty(name)->GetString() : "") + ";";
            return text;
        });
    };
    // The mode decides what becomes of the quote: with "reply" it is kept as given, with an empty
    // mode "0" is stored in its place.
    const auto form = [](const char* subject, const char* quote, const char* mode = "reply") {
        return Form({{"SSID", "2-compose"},
                     {"To", "hanako@example.com"},
                     {"Subject", subject},
                     {"Data", "text"},
                     {"Mode", mode},
                     {"QuotedMessage", quote}});
    };
    EXPECT_EQ(Mail(kUser, "SaveData", form("Re: plan", "> the plan")), "1");
    EXPECT_EQ(kept("SaveData", "2-compose"), "To=hanako@example.com;Subject=Re: plan;QuotedMessage=> the plan;");
    // Not quoting: the quote is kept as "0".
    EXPECT_EQ(Mail(kUser, "SaveData", form("New", "> the plan", "")), "1");
    EXPECT_EQ(kept("SaveData", "2-compose"), "To=hanako@example.com;Subject=New;QuotedMessage=0;");

    // The preview keeps the quote of its first call.
    EXPECT_EQ(Mail(kUser, "Preview", form("Re: plan", "> first quote")), "1");
    // The second preview replaces the subject but not the quote, so a quote sent along with a
    // later preview has no effect on the stored one.
    EXPECT_EQ(Mail(kUser, "Preview", form("Re: plan 2", "> second quote")), "1");
    EXPECT_EQ(kept("PreviewData", "2-compose"), "To=hanako@example.com;Subject=Re: plan 2;QuotedMessage=> first quote;");
    // Another draft of the same user is apart.
    EXPECT_EQ(kept("SaveData", "2-other"), "To=;Subject=;QuotedMessage=;");

    // A request that names no draft stores nothing and answers false.
    const auto before = StoreRows();
    // Both methods are tried with no "SSID" at all and with one that leads to no draft. The guest
    // sends the complete form that worked for the user, so only the login can be the reason for
    // that refusal.
    for (const char* method : {"SaveData", "Preview"}) {
        EXPECT_EQ(Mail(kUser, method, Form({{"To", "x@example.com"}})), "0") << method;
        EXPECT_EQ(Mail(kUser, method, Form({{"SSID", "9-no-slot"}, {"To", "x@example.com"}})), "0") << method;
        EXPECT_EQ(Mail(kGuest, method, form("x", "y")), "code 10102") << method;
    }
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(MailCommandSending, AReceivedMailKeepsItsTextWhenItsAttachmentsGo)
{
    const uint32_t mail = PutMailWithParts();
    const uint32_t others = AdministratorsMail();
    const std::string draft = Mail(kUser, "Save", Form({{"Subject", "draft"}, {"Data", "text"}}), {IntegerValue(0)});
    ASSERT_GT(std::stoi(draft), 0) << draft;
    // Taken while the mail is still whole, for the size comparison below. The draft is not in this
    // folder, so the text starts with the received mail.
    const std::string whole = Folder("Inbox");
    const auto before = StoreRows();
    // A request without "EID" is an error, while an "EID" that leads to no received mail of the
    // user is passed over without one.
    EXPECT_EQ(Mail(kUser, "DeleteAttachFiles"), "code 501");
    EXPECT_EQ(Mail(kGuest, "DeleteAttachFiles", Form({{"EID", std::to_string(mail)}})), "code 10102");
    // Another user's mail, no mail, a draft: nothing.
    for (const std::string& id : {std::to_string(others), std::string("999999"), draft})
        EXPECT_EQ(Mail(kUser, "DeleteAttachFiles", Form({{"EID", id}})), "(null)") << id;
    EXPECT_EQ(StoreRows(), before);

    EXPECT_EQ(Mail(kUser, "DeleteAttachFiles", Form({{"EID", std::to_string(mail)}})), "(null)");
    const std::string stripped = Folder("Inbox");
    // The text reads "with parts:" and then the size; stoi starts after the first colon and stops
    // at the semicolon. This holds as long as the subject has no colon. Only "smaller" is asked
    // for, since the exact size depends on how the stripped mail is written.
    EXPECT_LT(std::stoi(stripped.substr(stripped.find(':') + 1)), std::stoi(whole.substr(whole.find(':') + 1)))
        << whole << " " << stripped;
    const std::string names = InRequest(kUser, [&] {
        std::string text;
        // Unlike GetForwardFiles with one argument, stripping takes the inline image as well, so
        // all three names are expected.
        HCollection* files = InterfaceOf<HCollection>(InterfaceOf<HTarget>(FindMailElement(mail))->GetObject("Files"));
        for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();)
            text += std::string(it->GetNext()->GetProperty("FileName")->GetString()) + ";";
        return text;
    });
    EXPECT_EQ(names, "minutes.txt;logo.gif;notitle.eml;") << "the files that went are named";
    // The text is still there to read.
    const std::string text = InRequest(kUser, [&] {
        HObject* element = FindMailElement(mail);
        // Prefix and Key are set before Data is read. They hold the same two values that end the
        // path UserFolder gives, "Personal" and the user's id.
        element->SetProperty("Prefix", "Personal");
        element->SetProperty("Key", std::to_string(userIDs["taro"]).c_str());
        return std::string(element->GetProperty("Data")->GetString());
    });
    EXPECT_NE(text.find("See the files."), std::string::npos) << text;
    // Looks at the disk as well: the call with the administrator's id, made as taro, must not have
    // touched the administrator's file.
    EXPECT_EQ(std::filesystem::exists(UserFolder("admin") + "/" + std::to_string(others)), true);
}

// A sent mail keeps a copy of each attached file; stripping it removes the
// copies, their sizes and theirs from the mail's size, and keeps the names.
TEST_F(MailCommandSending, ASentMailLosesItsAttachedFiles)
{
    // The certificate is issued for "localhost", the same name that the mail server entry below is
    // given, so the host name matches on the connection.
    TestCertificateAuthority authority(scratch.Path(), "smtp");
    SmtpReceiver receiver;  // aiosmtpd on loopback
    ASSERT_TRUE(receiver.Start(scratch, authority.Issue("smtp", "localhost"))) << receiver.Failure();
    const std::string server = Mail(kAdmin, "AddMailServer",
                                    Form({{"Name", "S"}, {"SMTP", "localhost"}, {"SMTPPort", std::to_string(receiver.Port())},
                                          {"POP3", ""}}));
    ASSERT_GT(std::atoi(server.c_str()), 0) << server;
    ASSERT_EQ(Mail(kUser, "AddAccount",
                   Form({{"UID", std::to_string(userIDs["taro"])}, {"MailServerID", server},
                         {"Mail", "taro@example.com"}, {"Name", "taro"}, {"Password", "pw"}}),
                   {IntegerValue(1)}),
              "(null)");
    // The account's id is needed for the Send form. The Mail helper would answer just "(object)",
    // so the command is called directly and the id read from the object inside the request.
    const std::string account = InRequest(kUser, [] {
        HArgs none;
        return std::to_string(
            GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call("GetPrimaryAccount", none)->GetObject()->GetID());
    });
    // SaveFiles on: the sent mail keeps its files.
    ASSERT_EQ(Mail(kUser, "SetCommon", {},
                   {IntegerValue(0), IntegerValue(0), IntegerValue(1), IntegerValue(0), IntegerValue(0),
                    IntegerValue(10), IntegerValue(0), IntegerValue(0), IntegerValue(0)}),
              "(null)");
    const std::string report(3000, 'r');
    // Makes the draft file straight from memory and gives its id as text, ready for the "File"
    // field of the form. An id of 0 means that no file was made.
    const std::string file = InRequest(kUser, [&] {
        return std::to_string(AddDraftFileFromData(userIDs["taro"], report.data(), static_cast<int64_t>(report.size()),
                                                   "report.txt"));
    });
    ASSERT_NE(file, "0");
    // InstallMailHooks has to run in the request that sends, so the Mail helper cannot be used
    // here and Configure is called by hand.
    EXPECT_EQ(InRequest(kUser, [&] {
                  Configure();
                  InstallMailHooks();
                  return Call("Mail", "Send",
                              Form({{"MailAccountID", account}, {"To", "hanako@example.com"}, {"Subject", "report"},
                                    {"Data", "See the report."}, {"File", file}}));
              }),
              "(null)");
    ASSERT_EQ(receiver.StoredMessages(), 1);
    const std::string sent = InRequest(kUser, [] {
        // The ids are joined without a separator, which works for the one mail sent here; mails 7
        // and 8 would read as "78".
        std::string ids;
        WalkMailsAscending(GetMailFolderElements(GetMailSentFolder()), false,
                           [&](HPersist* mail) { ids += std::to_string(mail->GetID()); });
        return ids;
    });
    ASSERT_FALSE(sent.empty());
    // "name:size:file there" of each file of the sent mail, and its size.
    const auto files = [&] {
        return InRequest(kUser, [&] {
            // Example: a mail of 3500 bytes gives "3500 report.txt:3000:1;" before stripping and
            // "500 report.txt:0:0;" after it. The entry stays in the list with its name, while its
            // size becomes 0 and its file is gone.
            HTarget* element = FindMailElement(std::stoul(sent));
            std::string text = std::to_string(element->GetProperty("Size")->GetInt()) + " ";
            HCollection* list = InterfaceOf<HCollection>(element->GetObject("Files"));
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                text += std::string(entry->GetProperty("FileName")->GetString()) + ":" +
                        std::to_string(entry->GetProperty("Size")->GetInt()) + ":" +
                        std::to_string(std::filesystem::exists(UserFolder() + "/" + std::to_string(entry->GetID()))) +
                        ";";
            }
            return text;
        });
    };
    const std::string whole = files();
    ASSERT_NE(whole.find(" report.txt:3000:1;"), std::string::npos) << whole;
    // stoi stops at the space and so reads the mail's size alone.
    const int size = std::stoi(whole);
    const int64_t total = std::stoll(Mail(kUser, "GetTotalSize"));
    EXPECT_EQ(Mail(kUser, "DeleteAttachFiles", Form({{"EID", sent}})), "(null)");
    EXPECT_EQ(files(), std::to_string(size - 3000) + " report.txt:0:0;");
    // The user's total has to fall by the same 3000 as the mail's own size; a copy left in the
    // count, or one taken off twice, would show here.
    EXPECT_EQ(std::stoll(Mail(kUser, "GetTotalSize")), total - 3000);
    // Once more: nothing left to remove.
    const auto before = StoreRows();
    EXPECT_EQ(Mail(kUser, "DeleteAttachFiles", Form({{"EID", sent}})), "(null)");
    EXPECT_EQ(StoreRows(), before);
}

// With the mail module off nothing is received; the page that asked for
// quiet failures gets null all the same.
TEST_F(MailCommandSending, AReceiveWhileTheModuleIsOffFailsOrIsQuiet)
{
    // Undoes what SetUp did for the module. The snapshot and the calls come after it.
    std::filesystem::remove(scratch / "tx5/module/Mail");
    const auto before = StoreRows();
    EXPECT_EQ(Mail(kUser, "Receive"), "code 14707");
    EXPECT_EQ(Mail(kUser, "Receive", {}, {TextValue("Sync"), IntegerValue(1), IntegerValue(1)}), "(null)");
    // The third argument, 1, asks for quiet failures. It covers the missing login too: the guest
    // gets null here, where the other methods answer code 10102.
    EXPECT_EQ(Mail(kGuest, "Receive", {}, {TextValue(""), IntegerValue(0), IntegerValue(1)}), "(null)");
    EXPECT_EQ(StoreRows(), before);
}

// A private Dovecot on loopback holds taro's mail: what fits the receive
// limit comes in, what does not stays on the server and is listed, and
// DELE deletes it there. A receive that fails either ends the request or,
// when the page asks, looks like one that worked, with the user still
// logged in for the rest of the page.
TEST_F(MailCommandSending, MailIsReceivedFromDovecotAndWhatStayedIsDeletedThere)
{
    // Declared before the Dovecot object and therefore destroyed after it, so this directory
    // object outlives the server that works in it. It is separate from the fixture's own scratch
    // directory.
    ScratchDirectory servers;
    TestCertificateAuthority authority(servers.Path(), "pop");
    std::filesystem::create_directories(servers.Path() + "/home/taro/Maildir/new");
    servers.Write("home/taro/Maildir/new/1.small",
                  "From: Hanako <hanako@example.com>\r\nTo: taro@example.com\r\nSubject: small one\r\n"
                  "Message-ID: <small@example.com>\r\n\r\nShort.\r\n");
    // The body alone has 4000 bytes, which puts this mail over the receive limit set below, while
    // the first one stays well under it.
    servers.Write("home/taro/Maildir/new/2.big", "From: Hanako <hanako@example.com>\r\nTo: taro@example.com\r\n"
                                                 "Subject: big one\r\nMessage-ID: <big@example.com>\r\n\r\n" +
                                                     std::string(4000, 'x') + "\r\n");
    DovecotServer dovecot;
    ASSERT_TRUE(dovecot.Start(servers, authority, std::string("taro:{PLAIN}") + kPopPassword + "\n")) << dovecot.Failure();
    // A Maildir keeps mail in "new" until the server has seen it and in "cur" after that, so both
    // are counted. Only "new" is made by hand and directory_iterator throws on a missing
    // directory, so this is first called after a receive has had Dovecot open the mailbox.
    const auto onServer = [&] {
        int count = 0;
        for (const char* sub : {"/new", "/cur"})
            for ([[maybe_unused]] const auto& entry :
                 std::filesystem::directory_iterator(servers.Path() + "/home/taro/Maildir" + sub))
                ++count;
        return count;
    };
    const std::string server = Mail(kAdmin, "AddMailServer",
                                    Form({{"Name", "Dovecot"}, {"SMTP", ""}, {"POP3", "localhost"},
                                          {"POP3Port", std::to_string(dovecot.Port())}}));
    ASSERT_GT(std::atoi(server.c_str()), 0) << server;
    ASSERT_EQ(Mail(kAdmin, "SetMailLimit", {}, {TextValue("recv"), IntegerValue(2)}), "(null)");
    // One form for both uses: AddAccount gets it with an empty "AID", SetAccount with the id of
    // the account to change.
    const auto account = [&](const char* password, const std::string& aid = "") {
        return Form({{"UID", std::to_string(userIDs["taro"])}, {"ID", std::to_string(userIDs["taro"])}, {"AID", aid},
                     {"MailServerID", server}, {"Mail", "taro@example.com"}, {"Name", "taro"},
                     {"Password", password}, {"Code", ""}});
    };
    ASSERT_EQ(Mail(kUser, "AddAccount", account(kPopPassword), {IntegerValue(1)}), "(null)");
    const std::string accountID = InRequest(kUser, [] {
        HArgs none;
        return std::to_string(
            GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call("GetPrimaryAccount", none)->GetObject()->GetID());
    });
    // The receive, and the page's next call as the same user.
    const auto receive = [&](std::vector<HValue> arguments) {
        // Opens its own request because the call after the receive has to run in the same one. A
        // receive that works, or fails quietly, gives "(null) user 1 then (object)"; "user 1"
        // means that taro is still the logged-in user.
        return InRequest(kUser, [&] {
            Configure();
            std::string answer;
            try {
                // The exception is caught here, inside the request, so that a loud failure gives
                // just "code N" and the page's next call is not made.
                answer = Call("Mail", "Receive", {}, arguments);
            } catch (const HToolsException& error) {
                return "code " + std::to_string(error.GetCode());
            }
            return answer + " user " + std::to_string(LoginUserID() == userIDs["taro"]) + " then " +
                   Call("Mail", "GetPrimaryAccount");
        });
    };
    // The oversized mail, as listed among the receive errors.
    const auto waiting = [&] {
        return InRequest(kUser, [] {
            HObject* mail = GetPersonalMailObject();
            std::string text = "new " + std::to_string(mail->GetProperty("NewMails")->GetInt()) + ":";
            HCollection* errors = InterfaceOf<HCollection>(mail->GetObject("ErrMails"));
            for (HIterator* it = errors ? errors->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* entry = it->GetNext();
                // The last number is 1 when the listed size is over 2048, which the 4000-byte body
                // ensures without the test having to know the exact size with headers.
                text += std::to_string(entry->GetID()) + "=" + entry->GetProperty("Subject")->GetString() + "," +
                        std::to_string(entry->GetProperty("Size")->GetInt() > 2048) + ";";
            }
            return text;
        });
    };
    EXPECT_EQ(receive({TextValue(""), IntegerValue(1)}), "(null) user 1 then (object)");
    // The text has to start with this mail; its size after the colon is left open.
    EXPECT_EQ(Folder("Inbox").find("small one:"), 0u) << Folder("Inbox");
    EXPECT_EQ(Folder("Inbox").find("big one"), std::string::npos);
    const std::string listed = waiting();
    ASSERT_NE(listed.find("=big one,1;"), std::string::npos) << listed;
    EXPECT_EQ(onServer(), 1) << "the received mail is gone from the server, the big one waits";
    // Cuts the id out from between the first colon and the first equals sign: in "new 1:5=big
    // one,1;" they stand at 5 and 7, so one character from 6 on is taken, "5".
    const std::string entry = listed.substr(listed.find(':') + 1, listed.find('=') - listed.find(':') - 1);

    // An id that is no entry deletes nothing; the entry's id deletes the mail.
    EXPECT_EQ(Mail(kUser, "DELE", Form({{"EID", "999999"}})), "(null)");
    EXPECT_EQ(onServer(), 1);
    EXPECT_EQ(waiting(), listed);
    // The guest names the real entry, so the call would delete the mail if it were let through;
    // the count of 1 after it shows that it was not.
    EXPECT_EQ(Mail(kGuest, "DELE", Form({{"EID", entry}})), "code 10102");
    EXPECT_EQ(onServer(), 1);
    EXPECT_EQ(Mail(kUser, "DELE", Form({{"EID", entry}})), "(null)");
    EXPECT_EQ(onServer(), 0);
    const std::string after = waiting();
    // DELE also takes the entry off the list of receive errors, so the page no longer offers a
    // mail that is gone from the server.
    EXPECT_EQ(after.find("big one"), std::string::npos) << after;

    // The server refuses the login from now on.
    ASSERT_EQ(Mail(kUser, "SetAccount", account("wrong password", accountID), {IntegerValue(1)}), "(null)");
    // Only the account's stored password has changed, not the server's. The new mail gives a
    // working login something to fetch, so an unchanged Inbox proves that nothing came in.
    servers.Write("home/taro/Maildir/new/3.late", "From: hanako@example.com\r\nSubject: late\r\n\r\nLate.\r\n");
    const std::string inbox = Folder("Inbox");
    const std::string failed = receive({TextValue(""), IntegerValue(1)});
    // Only the form "code N" with a number other than 0 is asked for, not one particular code.
    EXPECT_EQ(failed.rfind("code ", 0), 0u) << failed;
    EXPECT_NE(failed, "code 0");
    // The same text as after the successful receive above: with the third argument set, the page
    // cannot tell the failure from a success by the answer.
    EXPECT_EQ(receive({TextValue(""), IntegerValue(1), IntegerValue(1)}), "(null) user 1 then (object)");
    EXPECT_EQ(receive({TextValue("Sync"), IntegerValue(0), IntegerValue(1)}).rfind("(null) ", 0), 0u);
    EXPECT_EQ(Folder("Inbox"), inbox);
    EXPECT_EQ(onServer(), 1) << "the late mail waits on the server";
}

}  // namespace
