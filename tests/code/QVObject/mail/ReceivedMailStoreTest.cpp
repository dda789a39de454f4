// Storing a received mail into a real SQLite store: the properties compared
// with what Python's email package reads from mails it composed itself, the
// duplicate test, notification mails and their numbering, the filter
// headers, files without a header block, refused dates, the queued file
// actions and the failures.
#include "QVObject/mail/ReceivedMailStore.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "PythonReference.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HNotifyMail.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "ThrownText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

constexpr int32_t kRequestTime = 1700000000;

// The system object of a request of user 7: "Personal" is the root of the
// user's personal store, and file actions are only recorded.
class MailTestSystem : public HGeneralSystem {
public:
    MailTestSystem(HDatabase& personal, std::string fileFolder) : files(std::move(fileFolder)), m_personal(personal)
    {
        SetSystem(this);
    }
    ~MailTestSystem() override { SetSystem(nullptr); }

    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return kRequestTime; }
    const char* GetFileDirectory() override { return files.c_str(); }
    HFileActions& GetFileActions() override { return actions; }
    HObject* GetObject(const char* name) override
    {
        return std::strcmp(name, "Personal") == 0 ? m_personal.GetRoot() : nullptr;
    }

    std::string files;
    RecordedFileActions actions;

private:
    HDatabase& m_personal;
};

// Accepts every mail it is shown and remembers what it was handed.
class RecordingRecogniser : public HNotifyMail {
public:
    RecordingRecogniser(bool recognises, bool forUser) : m_recognises(recognises), m_forUser(forUser) {}

    bool Recognise(const char* headerBlock, uint32_t headerLength, const char* bodyExcerpt, uint32_t excerptLength,
                   time_t now, int32_t mode) override
    {
        header.assign(headerBlock, headerLength);
        excerpt = bodyExcerpt != nullptr ? std::string(bodyExcerpt, excerptLength) : "<none>";
        this->now = now;
        this->mode = mode;
        return m_recognises;
    }
    bool IsForUser() override { return m_forUser; }

    std::string header;
    std::string excerpt;
    time_t now = 0;
    int32_t mode = 0;

private:
    bool m_recognises;
    bool m_forUser;
};

// The names of an object's properties, sorted.
struct PropertyNames : HObject {
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue&) override
    {
        names.push_back(name);
        return 1;
    }
    static std::vector<std::string> Of(HObject* object)
    {
        PropertyNames recorder;
        object->EnumProperties(&recorder);
        std::sort(recorder.names.begin(), recorder.names.end());
        return recorder.names;
    }
    std::vector<std::string> names;
};

// The stored property: a mail's script properties ("ReplyTo", "CharSet")
// answer computed values.
std::string Text(HObject* object, const char* name)
{
    auto* target = dynamic_cast<HTarget*>(object);
    const HValue* value = target ? target->HTarget::GetProperty(name) : object->GetProperty(name);
    return value->GetTag() == HValue::kString ? value->GetText() : "<absent>";
}

std::string SimpleMail(const char* date, const char* messageId)
{
    std::string text;
    if (date != nullptr)
        text += std::string("Date: ") + date + "\r\n";
    if (messageId != nullptr)
        text += std::string("Message-Id: ") + messageId + "\r\n";
    return text + "Subject: plain\r\n\r\nbody line\r\n";
}

// "Class code" of the HToolsException family an action throws; "none" without one.
class ReceivedMailStoreTest : public ::testing::Test {
protected:
    ReceivedMailStoreTest()
    {
        RegisterMailClasses();
        EXPECT_TRUE(store.Create(StorePath().c_str(), 3, nullptr)) << store.GetErrorText();
        elements = store.CreateObject("TimeStampMap");
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Elements", elements), 1);
    }
    ~ReceivedMailStoreTest() override { store.Close(nullptr); }

    std::string StorePath() const { return scratch / "personal.odbx"; }
    std::string Files() const { return scratch / "files"; }

    int Store(const std::string& file, HNotifyMail* recogniser = nullptr, const std::vector<const char*>& filters = {},
              const char* storeFolder = "Personal", const char* userId = "7", HObject* map = nullptr)
    {
        HStringList names;
        for (const char* name : filters)
            names.AddTail(name);
        mail = nullptr;
        return StoreReceivedMail(map != nullptr ? map : elements, file.c_str(), storeFolder, userId, stamp, size, mail,
                                 names, recogniser);
    }
    int32_t ElementCount() { return elements->GetProperty("Count")->GetInt(); }
    std::vector<std::string> MoveInto(const std::string& file, const std::string& target) const
    {
        return {"remove " + target, "move " + file + " -> " + target};
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestSystem system{store, Files()};
    HObject* elements = nullptr;
    HValue stamp;
    int size = -1;
    HMail* mail = nullptr;
};

} // namespace

// Python's email package composes the mails (ISO-2022-JP and UTF-8 words,
// folded address lists, three Received headers) and reads them back.
TEST_F(ReceivedMailStoreTest, StoresTheHeadersPythonReadsFromItsOwnMails)
{
    picojson::value answers;
    const std::string output = RunPythonReference("compose_received_mails.py", scratch.Path());
    ASSERT_TRUE(picojson::parse(answers, output).empty()) << output;
    std::vector<uint32_t> ids;
    for (const char* name : {"japanese", "utf8"}) {
        SCOPED_TRACE(name);
        const picojson::object& expected = answers.get(name).get<picojson::object>();
        auto header = [&](const std::string& key) {
            auto found = expected.find(key);
            return found != expected.end() ? found->second.get<std::string>() : std::string("<absent>");
        };
        system.actions.actions.clear();
        const std::string file = scratch / name;
        ASSERT_EQ(Store(file), kMailStored);
        ASSERT_NE(mail, nullptr);
        ids.push_back(mail->GetID());
        EXPECT_EQ(stamp.GetTag(), HValue::kTimeStamp);
        EXPECT_EQ(stamp.GetTimeStamp(), static_cast<int32_t>(expected.at("time").get<double>()));
        EXPECT_EQ(size, static_cast<int>(expected.at("size").get<double>()));
        EXPECT_EQ(*mail->GetProperty("TimeStamp"), stamp);
        const std::pair<const char*, std::string> properties[] = {
            {"Subject", header("Subject")},     {"From", header("From")},
            {"To", header("To")},               {"Cc", header("Cc")},
            {"ToRaw", header("To:raw")},        {"CcRaw", header("Cc:raw")},
            {"MessageId", header("Message-Id")}, {"Date", header("Date")},
            {"Organization", header("Organization")}, {"CT", header("Content-Type")},
            {"ReplyTo", header("Reply-To")},
        };
        for (const auto& [property, value] : properties)
            EXPECT_EQ(Text(mail, property), value) << property;
        const std::string target = Files() + "/Personal/7/" + std::to_string(mail->GetID());
        EXPECT_EQ(system.actions.actions, MoveInto(file, target));
    }
    EXPECT_EQ(ElementCount(), 2);

    // Committed and opened again, the records come back as stored mails.
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr));
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr)) << store.GetErrorText();
    int loadedNow = 0;
    int found = 0;
    auto* reloaded = dynamic_cast<HMail*>(store.LoadObject(ids[0], &loadedNow, &found));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_STREQ(reloaded->ClassName(), "Mail");
    EXPECT_EQ(Text(reloaded, "Subject"), "会議の件");
}

TEST_F(ReceivedMailStoreTest, AMessageIdSeenUnderTheSameTimeStampIsADuplicate)
{
    struct Case {
        const char* date;
        const char* messageId;
        int expected;
    } cases[] = {
        {"Tue, 1 Feb 2022 10:20:30 +0900", "<a@example.jp>", kMailStored},
        {"Tue, 1 Feb 2022 10:20:30 +0900", "<a@example.jp>", kMailDuplicate},
        {"Tue, 1 Feb 2022 01:20:30 +0000", "<a@example.jp>", kMailDuplicate},  // the same instant
        {"Tue, 1 Feb 2022 10:20:31 +0900", "<a@example.jp>", kMailStored},
        {"Tue, 1 Feb 2022 10:20:30 +0900", "<A@example.jp>", kMailStored},  // byte for byte
        {"Tue, 1 Feb 2022 10:20:30 +0900", "<A@example.jp>", kMailDuplicate},
        {"Tue, 1 Feb 2022 10:20:30 +0900", nullptr, kMailStored},
        {"Tue, 1 Feb 2022 10:20:30 +0900", nullptr, kMailStored},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + (c.messageId ? c.messageId : "(none)"));
        system.actions.actions.clear();
        const std::string file = scratch.Write("download", SimpleMail(c.date, c.messageId));
        EXPECT_EQ(Store(file), c.expected);
        stored += c.expected == kMailStored;
        EXPECT_EQ(ElementCount(), stored);
        if (c.expected == kMailDuplicate) {
            EXPECT_EQ(mail, nullptr);
            EXPECT_TRUE(system.actions.actions.empty());
        }
    }
}

// Each request's queued move is carried out, as after its commit: eleven
// notifications nobody has read yet lie in eleven files, the last one above
// the ten that are taken in turn.
TEST_F(ReceivedMailStoreTest, ElevenUnreadNotificationsAreAllKept)
{
    RecordingRecogniser recogniser(true, true);
    const std::string folder = Files() + "/NotifyMail/7/";
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        const std::string mail = SimpleMail("Tue, 1 Feb 2022 10:20:30 +0900", ("<n" + std::to_string(i) + "@x>").c_str());
        const std::string file = scratch.Write("download", mail);
        system.actions.actions.clear();
        EXPECT_EQ(Store(file, &recogniser), kNotificationMail);
        const std::string target = folder + std::to_string(i);
        ASSERT_EQ(system.actions.actions, std::vector<std::string>{"move " + file + " -> " + target});
        EXPECT_EQ(GetPersonalMailObject()->GetProperty("NotifyMailLastID")->GetInt(), (i - 1) % 10 + 1);
        std::filesystem::rename(file, target);
    }
    for (int i = 1; i <= 11; ++i) {
        EXPECT_NE(ScratchDirectory::Read(folder + std::to_string(i)).find("<n" + std::to_string(i) + "@x>"),
                  std::string::npos)
            << i;
    }
    EXPECT_EQ(ElementCount(), 0);
    EXPECT_EQ(recogniser.header, "Date: Tue, 1 Feb 2022 10:20:30 +0900\r\nMessage-Id: <n11@x>\r\nSubject: plain\r\n\r\n");
    EXPECT_EQ(recogniser.excerpt, "body line\r\n");
    EXPECT_EQ(recogniser.now, kRequestTime);
    EXPECT_EQ(recogniser.mode, 3);
}

// A number of 1 to 10 is taken again only once its file is gone; until then
// the mail gets the first free number above 10, and nothing is removed.
TEST_F(ReceivedMailStoreTest, NotificationNumberIsReusedOnlyOnceItsFileIsGone)
{
    struct Case {
        int32_t lastId;
        std::vector<int> present;
        int expected;
    } cases[] = {
        {2, {1, 2, 4, 5, 6, 7, 8, 9, 10}, 3},
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11},
        {10, {1, 11, 12, 14}, 13},
        {5, {}, 6},
    };
    RecordingRecogniser recogniser(true, true);
    const std::string folder = Files() + "/NotifyMail/7/";
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (int n : c.present) {
            std::ofstream(folder + std::to_string(n)) << "unread " << n;
        }
        GetPersonalMailObject()->SetProperty("NotifyMailLastID", c.lastId);
        const std::string file = scratch.Write("download", SimpleMail("Tue, 1 Feb 2022 10:20:30 +0900", "<m@x>"));
        system.actions.actions.clear();
        EXPECT_EQ(Store(file, &recogniser), kNotificationMail);
        EXPECT_EQ(system.actions.actions,
                  std::vector<std::string>{"move " + file + " -> " + folder + std::to_string(c.expected)})
            << c.expected;
        EXPECT_EQ(GetPersonalMailObject()->GetProperty("NotifyMailLastID")->GetInt(), c.lastId % 10 + 1);
        for (int n : c.present) {
            EXPECT_EQ(ScratchDirectory::Read(folder + std::to_string(n)), "unread " + std::to_string(n));
        }
    }
}

TEST_F(ReceivedMailStoreTest, AMailNotRecognisedOrNotForTheUserIsStored)
{
    const std::string file = scratch.Write("download", SimpleMail("Tue, 1 Feb 2022 10:20:30 +0900", nullptr));
    RecordingRecogniser notRecognised(false, true);
    RecordingRecogniser otherUser(true, false);
    for (HNotifyMail* recogniser : {static_cast<HNotifyMail*>(&notRecognised), static_cast<HNotifyMail*>(&otherUser)})
        EXPECT_EQ(Store(file, recogniser), kMailStored);
    EXPECT_EQ(ElementCount(), 2);
    EXPECT_EQ(GetPersonalMailObject()->GetProperty("NotifyMailLastID")->GetTag(), HValue::kEmpty);
}

TEST_F(ReceivedMailStoreTest, NotificationNumbersRunFromOneToTen)
{
    struct Case {
        HValue stored;
        int32_t next;
    } cases[] = {
        {HValue(), 1},
        {HValue().SetInt(1), 2},
        {HValue().SetInt(9), 10},
        {HValue().SetInt(10), 1},
        {HValue().SetInt(0), 1},
        {HValue().SetInt(-4), 1},
        {HValue().SetInt(42), 1},
        {HValue().SetString("x"), 1},
    };
    HObject* personalMail = GetPersonalMailObject();
    for (const Case& c : cases) {
        personalMail->SetProperty("NotifyMailLastID", c.stored);
        EXPECT_EQ(GetNextNotifyMailID(), c.next) << c.stored.GetString();
    }
    for (const auto& [set, kept] : {std::pair{1, 1}, {10, 10}, {0, 1}, {11, 1}, {-1, 1}}) {
        SetNotifyMailLastID(set);
        EXPECT_EQ(personalMail->GetProperty("NotifyMailLastID")->GetInt(), kept) << set;
    }
}

TEST_F(ReceivedMailStoreTest, FilterHeadersAreStoredByNameAndRepeatedOnesNumbered)
{
    const std::string file = scratch.Write("download",
                                           "Received: from a by b;\r\n\tTue, 1 Feb 2022 10:20:31 +0900\r\n"
                                           "X-Received: not a Received header\r\n"
                                           "Received: from b by c\r\n"
                                           "Resent-Date: Tue, 1 Feb 2022 11:00:00 +0900\r\n"
                                           "Received: from c by d\r\n"
                                           "Resent-Date: Tue, 1 Feb 2022 12:00:00 +0900\r\n"
                                           "X-Mailer: =?UTF-8?B?5pel5pys?= Mailer\r\n"
                                           "X-Mailer: second\r\n"
                                           "\r\nReceived: in the body\r\n");
    ASSERT_EQ(Store(file, nullptr, {"Received", "resent-date", "X-Mailer", "X-Missing", "Resent-To"}), kMailStored);
    const std::pair<const char*, const char*> texts[] = {
        {"Received:0", "from a by b; Tue, 1 Feb 2022 10:20:31 +0900"},
        {"Received:1", "from b by c"},
        {"Received:2", "from c by d"},
        {"resent-date:0", "Tue, 1 Feb 2022 11:00:00 +0900"},
        {"resent-date:1", "Tue, 1 Feb 2022 12:00:00 +0900"},
        {"X-Mailer", "日本 Mailer"},
        {"X-Missing", ""},
    };
    for (const auto& [property, value] : texts)
        EXPECT_EQ(Text(mail, property), value) << property;
    EXPECT_EQ(*mail->GetProperty("Received:Count"), HValue().SetInt(3));
    EXPECT_EQ(*mail->GetProperty("resent-date:Count"), HValue().SetInt(2));
    EXPECT_EQ(*mail->GetProperty("Resent-To:Count"), HValue().SetInt(0));
    EXPECT_EQ(Text(mail, "Received:3"), "<absent>");
}

TEST_F(ReceivedMailStoreTest, AFileWithoutBlankLineHasNoHeaders)
{
    const std::string file =
        scratch.Write("download", "Date: Tue, 1 Feb 2022 10:20:30 +0900\r\nSubject: never read\r\nbody\r\n");
    ASSERT_EQ(Store(file, nullptr, {"Subject", "Received"}), kMailStored);
    EXPECT_EQ(stamp.GetTimeStamp(), kRequestTime);
    EXPECT_EQ(PropertyNames::Of(mail), (std::vector<std::string>{"Received:Count", "Subject", "TimeStamp"}));
    EXPECT_EQ(Text(mail, "Subject"), "");
    EXPECT_EQ(size, static_cast<int>(std::filesystem::file_size(file)));
}

TEST_F(ReceivedMailStoreTest, RefusedOrMissingDatesTakeTheRequestTime)
{
    for (const char* date : std::initializer_list<const char*>{"Mon, 31 Feb 2022 10:00:00 +0900", "Sat, 1 Jan 2039 00:00:00 +0000",
                             "Tue, 19 Jan 2038 03:14:08 +0000", "Feb 1 2022 10:00:00 +0900", "", nullptr}) {
        SCOPED_TRACE(date ? date : "(no Date header)");
        const std::string file = scratch.Write("download", SimpleMail(date, nullptr));
        ASSERT_EQ(Store(file), kMailStored);
        EXPECT_EQ(stamp.GetTimeStamp(), kRequestTime);
        EXPECT_EQ(Text(mail, "Date"), date && *date ? date : "<absent>");
    }
    const std::string file = scratch.Write("download", SimpleMail("Tue, 19 Jan 2038 12:14:07 +0900", nullptr));
    ASSERT_EQ(Store(file), kMailStored);
    EXPECT_EQ(stamp.GetTimeStamp(), INT32_MAX);
}

TEST_F(ReceivedMailStoreTest, AFailedHeaderDecodingIsRecordedOnTheMail)
{
    struct Case {
        const char* subject;
        const char* convertFailure;
    } cases[] = {
        {"=?UTF-8?B?5pel5pys?=", "<absent>"},
        {"=?x-no-such-charset?B?5pel5pys?=", "1"},
        {"plain words", "<absent>"},
    };
    for (const Case& c : cases) {
        const std::string file = scratch.Write("download", std::string("Subject: ") + c.subject + "\r\n\r\nbody\r\n");
        ASSERT_EQ(Store(file), kMailStored) << c.subject;
        const HValue* failure = mail->GetProperty("ConvertFailure");
        EXPECT_EQ(failure->GetTag() == HValue::kInteger ? std::to_string(failure->GetInt()) : "<absent>",
                  c.convertFailure)
            << c.subject;
        EXPECT_EQ(Text(mail, "CharSet"), "<absent>") << c.subject;
    }
}

// An index that takes every time stamp once refuses a second mail of the
// same instant: the mail must not be stored without its entry (it would
// have no id to name its file by).
TEST_F(ReceivedMailStoreTest, AMailTheIndexRefusesIsNotStored)
{
    HObject* unique = store.CreateObject("UniqueTimeStampMap");
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Unique", unique), 1);
    const char* date = "Tue, 1 Feb 2022 10:20:30 +0900";
    EXPECT_EQ(Store(scratch.Write("first", SimpleMail(date, "<1@x>")), nullptr, {}, "Personal", "7", unique),
              kMailStored);
    system.actions.actions.clear();
    const std::string second = scratch.Write("second", SimpleMail(date, "<2@x>"));
    EXPECT_EQ(ThrownText([&] { Store(second, nullptr, {}, "Personal", "7", unique); }), "server 502");
    EXPECT_TRUE(system.actions.actions.empty());
    EXPECT_EQ(unique->GetProperty("Count")->GetInt(), 1);
}

TEST_F(ReceivedMailStoreTest, FailuresQueueNothing)
{
    const std::string file = scratch.Write("download", SimpleMail("Tue, 1 Feb 2022 10:20:30 +0900", nullptr));
    HObject plain;
    RecordingRecogniser recogniser(true, true);
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* thrown;
    } cases[] = {
        {"element map not stored", [&] { Store(file, nullptr, {}, "Personal", "7", &plain); }, "server 502"},
        {"element map not a map", [&] { Store(file, nullptr, {}, "Personal", "7", store.GetRoot()); }, "server 502"},
        {"message file missing", [&] { Store(scratch / "missing"); }, "server 101"},
        {"no store folder", [&] { Store(file, nullptr, {}, ""); }, "server 101"},
        {"user id leading out", [&] { Store(file, nullptr, {}, "Personal", "../.."); }, "server 101"},
        {"notification folder cannot be made",
         [&] {
             system.files = scratch.Write("plain-file", "x");
             Store(file, &recogniser);
         },
         "server 101"},
    };
    for (const Case& c : cases) {
        system.actions.actions.clear();
        EXPECT_EQ(ThrownText(c.action), c.thrown) << c.what;
        EXPECT_TRUE(system.actions.actions.empty()) << c.what;
    }
}
