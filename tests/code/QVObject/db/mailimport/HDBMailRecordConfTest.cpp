// The mail-to-record settings on a real database store: which field types
// each mapping takes, the admitted senders (whole addresses only), the
// trust of user entries across a connect, the sorted list of mails kept on
// the server, what Reset keeps, what reads back after a reload, the editing
// copy and its way back, and the design right of every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "db/mailimport/MailRecordTestSupport.h"
#include "QVObject/db/catalogue/DBTexts.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HVector.h"

namespace {

// A setter as a plain function: GCC 12 with the sanitizers on miscompiles
// a call through a member-function pointer taken from a table here (the
// object is read from a slot never written).
template <void (HDBMailRecordConf::*set)(uint32_t)>
void Call(HDBMailRecordConf* conf, uint32_t id)
{
    (conf->*set)(id);
}

class HDBMailRecordConfTest : public DBMailRecordTest {
protected:
    std::vector<std::string> UIDs()
    {
        HStringList list;
        conf->CopyNotDeletedMailUIDs(list);
        std::vector<std::string> uids;
        for (auto* node = list.GetHeadPosition(); node;)
            uids.emplace_back(list.GetNext(node).GetText());
        return uids;
    }
    HTarget* UserWithMail(const char* name, const char* mail)
    {
        // The address is stored exactly as given, blanks and case included, which lets tests check
        // how the settings trim and compare it.
        HTarget* user = NewUser(name);
        user->SetProperty("Mail", mail);
        return user;
    }
    // A draft in the acting user's personal data, editing this database.
    HDBMailRecordConfDraft* NewDraft()
    {
        auto* draft = dynamic_cast<HDBMailRecordConfDraft*>(main.CreateObject(HDBMailRecordConfDraft::kClassName));
        // The draft goes under the root by the fixed name "Draft". A later call puts its new draft
        // in the same place, so a test must not go on using the earlier one.
        EXPECT_EQ(static_cast<HTarget*>(main.GetRoot())->SetObject("Draft", draft), 1);
        draft->SetDatabaseID(did);
        return draft;
    }
};

TEST_F(HDBMailRecordConfTest, EachMappingTakesOnlyItsFieldTypes)
{
    using Setter = void (*)(HDBMailRecordConf*, uint32_t);
    // Each mapping has accepted and refused fields, and its own error code for the refusal; 0
    // stands for no error. The date mapping takes dateText and dateTime but refuses dateOnly with
    // 13683.
    struct Case {
        const char* property;
        Setter set;
        uint32_t field;
        int expected;
    } cases[] = {
        {"FromFieldID", Call<&HDBMailRecordConf::SetFromFieldID>, from, 0},
        {"FromFieldID", Call<&HDBMailRecordConf::SetFromFieldID>, body, 13681},
        {"SubjectFieldID", Call<&HDBMailRecordConf::SetSubjectFieldID>, subject, 0},
        {"SubjectFieldID", Call<&HDBMailRecordConf::SetSubjectFieldID>, amount, 13682},
        {"DateFieldID", Call<&HDBMailRecordConf::SetDateFieldID>, dateText, 0},
        {"DateFieldID", Call<&HDBMailRecordConf::SetDateFieldID>, dateTime, 0},
        {"DateFieldID", Call<&HDBMailRecordConf::SetDateFieldID>, dateOnly, 13683},
        {"ContentFieldID", Call<&HDBMailRecordConf::SetContentFieldID>, body, 0},
        {"ContentFieldID", Call<&HDBMailRecordConf::SetContentFieldID>, from, 13685},
        {"FileFieldID", Call<&HDBMailRecordConf::SetFileFieldID>, files, 0},
        {"FileFieldID", Call<&HDBMailRecordConf::SetFileFieldID>, body, 13686},
        {"MailSourceFieldID", Call<&HDBMailRecordConf::SetMailSourceFieldID>, source, 0},
        {"MailSourceFieldID", Call<&HDBMailRecordConf::SetMailSourceFieldID>, dateTime, 13687},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.expected));
        // The mappings repeat in the table, so a value left by an earlier case is removed first;
        // otherwise the refused case could find a former ID and not 0.
        conf->RemoveProperty(c.property);
        const uint32_t id = c.field;
        HDBMailRecordConf* const target = conf;
        const Setter set = c.set;
        EXPECT_EQ(ThrownCode([target, set, id] { set(target, id); }), c.expected);
        EXPECT_EQ(conf->GetProperty(c.property)->GetDWord(), c.expected == 0 ? id : 0u)
            << "a refused field leaves the setting as it was";
        EXPECT_EQ(ThrownCode([target, set] { set(target, 999999); }), 501);
        c.set(conf, 0);
        EXPECT_TRUE(conf->GetProperty(c.property)->IsEmpty()) << "0 removes the setting";
    }
}

TEST_F(HDBMailRecordConfTest, HeaderItemsNeedATextFieldOnTheStoredSettingsOnly)
{
    // Empty input is dropped without an error, an ID that names no field throws 501, and a field
    // of the wrong type throws 13684. The count of 0 shows that the dropped calls left no item
    // behind.
    conf->AddFieldHeader(0, "X-Ticket");
    conf->AddFieldHeader(from, "");
    conf->AddFieldHeader(from, nullptr);
    EXPECT_EQ(conf->GetFieldHeaders()->GetCount(), 0) << "a 0 id or an empty header is ignored";
    EXPECT_EQ(ThrownCode([&] { conf->AddFieldHeader(999999, "X-Ticket"); }), 501);
    EXPECT_EQ(ThrownCode([&] { conf->AddFieldHeader(amount, "X-Ticket"); }), 13684);
    conf->AddFieldHeader(subject, "X-Ticket");
    conf->AddFieldHeader(body, "X-Notes");
    EXPECT_STREQ(conf->GetFieldHeader(body), "X-Notes");
    EXPECT_EQ(conf->GetFieldHeader(from), nullptr);

    HDBMailRecordConfDraft* draft = NewDraft();
    draft->AddFieldHeader(0, "X-Later");
    EXPECT_EQ(draft->GetFieldHeaders()->GetCount(), 1) << "the copy keeps a 0 id";
    EXPECT_EQ(ThrownCode([&] { draft->AddFieldHeader(amount, "X-Ticket"); }), 13684);
}

TEST_F(HDBMailRecordConfTest, NoFieldUntilAMappingNamesAnExistingField)
{
    EXPECT_TRUE(conf->HasNoField());
    // The flag can also be read as a property, whose name is matched in any case: "nofield" here,
    // "NoField" below.
    EXPECT_EQ(conf->GetProperty("nofield")->GetInt(), 1);
    // Written past SetFromFieldID, which would refuse an unknown ID with 501. This is the state a
    // setting is left in when its field is deleted later.
    conf->SetProperty("FromFieldID", 999999u);
    EXPECT_TRUE(conf->HasNoField()) << "an id of a deleted field names nothing";
    // One header item is enough; the stale FromFieldID is still set and does not count.
    conf->AddFieldHeader(body, "X-Notes");
    EXPECT_FALSE(conf->HasNoField());
    EXPECT_EQ(conf->GetProperty("NoField")->GetInt(), 0);
}

TEST_F(HDBMailRecordConfTest, ASenderIsAdmittedOnlyByItsWholeAddressInAnyCase)
{
    conf->AddAdmittedAddress("  a@b.c\t");
    conf->AddAdmittedAddress("b.c");
    conf->AddAdmittedUser(UserWithMail("taro", " Taro@Example.JP ")->GetID());
    struct Case {
        const char* sender;
        bool admitted;
    } cases[] = {
        {"a@b.c", true},
        {"A@B.C", true},
        {"Someone <a@B.c>", true},
        {" a@b.c ", true},
        {"xa@b.c", false},
        {"a@b.c.evil", false},
        {"a@b.cc", false},
        {"b.c", true},  // the listed text "b.c" is itself the whole text
        {"x@b.c", false},
        {"evil <x@y.z> a@b.c", false},
        {"", false},
        {nullptr, false},
        {"taro@example.jp", true},
        {"TARO@EXAMPLE.JP", true},
        {"xtaro@example.jp", false},
        {"taro@example.jp.evil", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conf->IsAdmitted(c.sender), c.admitted) << (c.sender ? c.sender : "null");
    EXPECT_EQ(Text(dynamic_cast<HObject*>(conf->GetAdmittedList()->GetHead()), "Address"), "a@b.c") << "trimmed";
}

TEST_F(HDBMailRecordConfTest, AddingAdmittedEntriesKeepsOneOfEach)
{
    HTarget* noMail = NewUser("nomail");
    HTarget* blank = UserWithMail("blank", "  ");
    HTarget* hanako = UserWithMail("hanako", "hanako@example.jp");
    // conf skips a user without a mail, a blank mail, an unknown user and an empty address without
    // an error, and leaves MTime unset, so nothing looks changed.
    conf->AddAdmittedUser(noMail->GetID());
    conf->AddAdmittedUser(blank->GetID());
    conf->AddAdmittedUser(999999);
    conf->AddAdmittedAddress(" \t ");
    conf->AddAdmittedAddress(nullptr);
    EXPECT_EQ(conf->GetAdmittedList()->GetCount(), 0);
    EXPECT_TRUE(conf->GetProperty("MTime")->IsEmpty()) << "nothing changed, nothing stamped";
    conf->AddAdmittedAddress("Sales@Example.jp");
    conf->AddAdmittedAddress("sales@example.JP");
    conf->AddAdmittedUser(hanako->GetID());
    conf->AddAdmittedUser(hanako->GetID());
    // Four additions leave two entries: the two spellings of the sales address count as one, and
    // the second entry for hanako is dropped.
    EXPECT_EQ(conf->GetAdmittedList()->GetCount(), 2);
    EXPECT_EQ(conf->GetProperty("MTime")->GetTimeStamp(), system.requestTime);
    // The list's own methods throw where those of conf skip: 13688 for a user without a mail, 501
    // for an unknown user and 13689 for a blank address.
    EXPECT_EQ(ThrownCode([&] { conf->GetAdmittedList()->AddUser(noMail->GetID()); }), 13688);
    EXPECT_EQ(ThrownCode([&] { conf->GetAdmittedList()->AddUser(999999); }), 501);
    EXPECT_EQ(ThrownCode([&] { conf->GetAdmittedList()->AddAddress(" "); }), 13689);
    // Entries keep the order of adding, so the head is the sales address. RemoveAdmitted takes the
    // ID of the entry, not that of the user behind it.
    const uint32_t first = conf->GetAdmittedList()->GetHead()->GetID();
    conf->RemoveAdmitted(first);
    EXPECT_FALSE(conf->IsAdmitted("sales@example.jp"));
    EXPECT_TRUE(conf->IsAdmitted("hanako@example.jp"));
    conf->ClearAdmitted();
    EXPECT_FALSE(conf->IsAdmitted("hanako@example.jp"));
}

TEST_F(HDBMailRecordConfTest, UserEntriesOlderThanTheConnectAreDroppedByTheNextChange)
{
    const uint32_t hanako = UserWithMail("hanako", "hanako@example.jp")->GetID();
    const uint32_t jiro = UserWithMail("jiro", "jiro@example.jp")->GetID();
    conf->AddAdmittedUser(hanako);
    conf->AddAdmittedAddress("list@example.jp");
    // The connect time lies 100 after the entries were made, so the user entry counts as older
    // than the connect. The address entry depends on no user and stays valid.
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(system.requestTime + 100));
    CommitAll();
    EXPECT_FALSE(conf->IsValidAdmittedUser());
    EXPECT_EQ(conf->GetProperty("IsValidAdmittedUser")->GetInt(), 0);
    EXPECT_FALSE(conf->IsAdmitted("hanako@example.jp")) << "not trusted after the connect";
    EXPECT_TRUE(conf->IsAdmitted("list@example.jp"));

    system.requestTime += 200;
    // The first change after the connect also drops the outdated user entries: hanako goes, the
    // address stays and jiro comes, which makes 2 and not 3.
    conf->AddAdmittedUser(jiro);
    EXPECT_EQ(conf->GetAdmittedList()->GetCount(), 2) << "hanako's entry went, jiro's came";
    EXPECT_TRUE(conf->IsValidAdmittedUser());
    EXPECT_TRUE(conf->IsAdmitted("jiro@example.jp"));
    EXPECT_FALSE(conf->IsAdmitted("hanako@example.jp"));
    // Later changes keep the entries made after the connect.
    conf->AddAdmittedUser(hanako);
    conf->AddAdmittedAddress("other@example.jp");
    EXPECT_TRUE(conf->IsAdmitted("jiro@example.jp"));
    EXPECT_TRUE(conf->IsAdmitted("hanako@example.jp"));
    EXPECT_EQ(conf->GetAdmittedList()->GetCount(), 4);
}

TEST_F(HDBMailRecordConfTest, KeptMailsStaySortedByteWiseAndUniqueAgainstAModel)
{
    // mt19937 with a fixed seed gives the same numbers on every run, so the step named in a
    // failure can be reached again.
    std::mt19937 random(46);
    // The pieces with bytes above 0x7F tell unsigned from signed comparison: 0xC3 sorts after "~"
    // (0x7E) as unsigned, but before "0" as a signed char. std::set<std::string> orders bytes as
    // unsigned, and the list must do the same. The empty piece yields shorter IDs and can yield an
    // empty one.
    const char* pieces[] = {"", "0", "1", "9", "A", "Z", "a", "z", "~", "\xc3\xa9", "\xe3\x81\x82", "-", "."};
    std::set<std::string> model;
    for (int step = 0; step < 400; ++step) {
        std::string uid;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
            uid += pieces[random() % std::size(pieces)];
        // About one step in four removes, and the ID may well not be in the list; the model
        // ignores that and so must the list. A second add of an ID must leave one entry too.
        if (random() % 4 == 0) {
            conf->RemoveNotDeletedMailUID(uid.c_str());
            model.erase(uid);
        } else {
            conf->AddNotDeletedMailUID(uid.c_str());
            model.insert(uid);
        }
        ASSERT_EQ(UIDs(), std::vector<std::string>(model.begin(), model.end())) << "step " << step;
    }
    CommitAll();
    EXPECT_EQ(UIDs(), std::vector<std::string>(model.begin(), model.end()));
    conf->ClearNotDeletedMailUIDs();
    EXPECT_TRUE(UIDs().empty());
}

TEST_F(HDBMailRecordConfTest, ResetKeepsEncryptionProviderAndSmtpPassword)
{
    conf->SetIsValid(true);
    conf->SetPOP3Server("pop.example.jp");
    conf->SetPOP3Port("995");
    conf->SetPOP3Account("box");
    conf->SetPOP3Password("pw");
    conf->SetPOP3EncryptionType(1);
    conf->SetOAuthIdentityProvider("google");
    conf->SetSMTPPassword("smtp-pw");
    conf->SetAPOP(true);
    conf->SetFromFieldID(from);
    conf->SetLimittedMailSize(10);
    conf->SetNotDeleteServerMail(true);
    conf->SetDeleteServerMailNotAdmitted(true);
    conf->SetReceiveAdmittedAddress(true);
    conf->AddFieldHeader(body, "X-Notes");
    conf->AddAdmittedAddress("a@b.c");
    conf->AddNotDeletedMailUID("u1");
    conf->Reset();
    EXPECT_FALSE(conf->IsValid());
    EXPECT_EQ(conf->GetPOP3Server(), "");
    EXPECT_EQ(conf->GetPOP3Port(), "");
    EXPECT_EQ(conf->GetPOP3Account(), "");
    EXPECT_EQ(conf->GetPOP3Password(), "");
    EXPECT_FALSE(conf->GetAPOP());
    EXPECT_EQ(conf->GetFromFieldID(), 0u);
    EXPECT_EQ(conf->GetLimittedMailSize(), 3072);
    EXPECT_FALSE(conf->GetNotDeleteServerMail());
    EXPECT_FALSE(conf->GetDeleteServerMailNotAdmitted());
    EXPECT_FALSE(conf->GetReceiveAdmittedAddress());
    EXPECT_EQ(conf->GetFieldHeaders()->GetCount(), 0);
    EXPECT_EQ(conf->GetAdmittedList()->GetCount(), 0);
    EXPECT_TRUE(UIDs().empty());
    // These three survive. The SMTP password stays although the POP3 password is cleared, so Reset
    // must not treat both alike.
    EXPECT_EQ(conf->GetPOP3EncryptionType(), 1);
    EXPECT_EQ(conf->GetOAuthIdentityProvider(), "google");
    EXPECT_EQ(conf->GetSMTPPassword(), "smtp-pw");
}

TEST_F(HDBMailRecordConfTest, SettingsReadBackAfterAReload)
{
    conf->SetIsValid(true);
    conf->SetPOP3Server("pop.example.jp");
    conf->SetPOP3Port("995");
    conf->SetPOP3Account("box");
    conf->SetPOP3Password("Pass-ワード");
    conf->SetPOP3EncryptionType(1);
    conf->SetAPOP(true);
    conf->SetFromFieldID(from);
    conf->SetSubjectFieldID(subject);
    conf->SetDateFieldID(dateTime);
    conf->SetContentFieldID(body);
    conf->SetFileFieldID(files);
    conf->SetMailSourceFieldID(source);
    conf->SetLimittedMailSize(512);
    conf->AddFieldHeader(dateText, "X-Ticket");
    conf->AddAdmittedAddress("a@b.c");
    conf->GetReceivedInfo()->SetProperty("NewMailCount", 3);
    CommitAll();
    // CommitAll points conf at the object loaded again, so a null here means the settings were not
    // stored; the ASSERT stops before conf is used.
    ASSERT_NE(conf, nullptr);
    EXPECT_TRUE(conf->IsValid());
    EXPECT_EQ(conf->GetPOP3Server(), "pop.example.jp");
    EXPECT_EQ(conf->GetPOP3PortNumber(), 995);
    EXPECT_EQ(conf->GetPOP3Account(), "box");
    EXPECT_EQ(conf->GetPOP3Password(), "Pass-ワード");
    EXPECT_EQ(conf->GetPOP3EncryptionType(), 1);
    EXPECT_EQ(conf->GetAuthKind(), 2);
    EXPECT_EQ(conf->GetFromFieldID(), from);
    EXPECT_EQ(conf->GetSubjectFieldID(), subject);
    EXPECT_EQ(conf->GetDateFieldID(), dateTime);
    EXPECT_EQ(conf->GetContentFieldID(), body);
    EXPECT_EQ(conf->GetFileFieldID(), files);
    EXPECT_EQ(conf->GetMailSourceFieldID(), source);
    EXPECT_EQ(conf->GetLimittedMailSize(), 512);
    EXPECT_STREQ(conf->GetFieldHeader(dateText), "X-Ticket");
    EXPECT_TRUE(conf->IsAdmitted("A@b.C"));
    EXPECT_EQ(GetMailReceivedInfoByDID(did)->GetProperty("NewMailCount")->GetInt(), 3);
    // FindMailRecordConfByDID only looks, so a new database gives null. GetMailReceivedInfo throws
    // 501 for a database without settings instead of returning null.
    EXPECT_EQ(FindMailRecordConfByDID(NewDatabase("Other")->GetID()), nullptr);
    EXPECT_EQ(ThrownCode([&] { GetMailReceivedInfo(InnerOf(NewDatabase("Third"))); }), 501);
}

TEST_F(HDBMailRecordConfTest, PortsAndAuthenticationKinds)
{
    struct Case {
        const char* port;
        // The sign tells the two results apart in one number: "995" gives 995, while "65536"
        // throws 10201 and becomes -10201. "-1" has to throw too and must not come out as -1.
        int expected;  // the port, or minus the error code
    } cases[] = {{"", 110}, {"0", 110}, {"110", 110}, {"995", 995}, {"65535", 65535},
                 {"65536", -10201}, {"-1", -10201}, {"12x", -10201}, {"x", -10201}};
    for (const Case& c : cases) {
        // The setter stores any of these texts without complaint; the text is checked only when
        // GetPOP3PortNumber turns it into a number. An empty text and "0" both mean the POP3 port
        // 110.
        conf->SetPOP3Port(c.port);
        int got = 0;
        const int code = ThrownCode([&] { got = conf->GetPOP3PortNumber(); });
        EXPECT_EQ(code != 0 ? -code : got, c.expected) << c.port;
    }
    EXPECT_EQ(conf->GetAuthKind(), 0);
    conf->SetAPOP(true);
    EXPECT_EQ(conf->GetAuthKind(), 2);
    conf->SetOAuthIdentityProvider("microsoft");
    EXPECT_TRUE(conf->UsesOAuth());
    // APOP is still on here, so OAuth takes precedence: kind 1, not 2. Without either the kind is
    // 0.
    EXPECT_EQ(conf->GetAuthKind(), 1);
}

TEST_F(HDBMailRecordConfTest, ThePlaceholderShowsNothingOfThePassword)
{
    // Null, empty, short and long passwords must all give the same text, so neither the length nor
    // the presence of a password can be read from it.
    const char* passwords[] = {nullptr, "", "a", "b", "0", "1", "secret", "another much longer password 1234567890"};
    for (const char* password : passwords)
        EXPECT_STREQ(GetPasswordPlaceholder(password), "***************") << (password ? password : "null");
}

TEST_F(HDBMailRecordConfTest, TheEditingCopyHoldsNoPasswordAndKeepsPortAndEncryption)
{
    conf->SetPOP3Server("pop.example.jp");
    conf->SetPOP3Port("995");
    conf->SetPOP3EncryptionType(1);
    conf->SetPOP3Account("box");
    conf->SetPOP3Password("stored-pw");
    conf->SetFromFieldID(from);
    conf->SetDateFieldID(dateTime);
    conf->AddFieldHeader(body, "X-Notes");
    conf->AddAdmittedAddress("a@b.c");
    conf->AddAdmittedUser(UserWithMail("hanako", "hanako@example.jp")->GetID());

    HDBMailRecordConfDraft* draft = NewDraft();
    draft->CopyFrom(*conf);
    EXPECT_EQ(draft->GetPOP3Password(), "");
    // The getter and the stored property are both checked; HTarget::GetProperty is named outright
    // to go past an override in the draft and read what it holds.
    EXPECT_TRUE(draft->HTarget::GetProperty("_POP3Password")->IsEmpty());
    EXPECT_EQ(draft->GetPOP3Port(), "995");
    EXPECT_EQ(draft->GetPOP3EncryptionType(), 1);
    EXPECT_EQ(draft->GetFromFieldID(), from);
    EXPECT_STREQ(draft->GetFieldHeader(body), "X-Notes");
    EXPECT_TRUE(draft->IsAdmitted("hanako@example.jp"));

    // Stored back unchanged: password, port and encryption stay.
    conf->CopyFrom(*draft);
    // An empty password in the draft means unchanged, not erase: as the draft never receives the
    // stored one, taking its value literally would lose the password at each save.
    EXPECT_EQ(conf->GetPOP3Password(), "stored-pw");
    EXPECT_EQ(conf->GetPOP3PortNumber(), 995);
    EXPECT_EQ(conf->GetPOP3EncryptionType(), 1);
    EXPECT_TRUE(conf->IsAdmitted("a@b.c"));
    EXPECT_TRUE(conf->IsAdmitted("hanako@example.jp"));

    // A new password typed into the copy replaces the stored one.
    draft->SetPOP3Password("new-pw");
    conf->CopyFrom(*draft);
    EXPECT_EQ(conf->GetPOP3Password(), "new-pw");

    // Another host without a new password: the stored one is not sent there.
    HDBMailRecordConfDraft* moved = NewDraft();
    moved->CopyFrom(*conf);
    moved->SetPOP3Server("pop.attacker.example");
    // Only the server differs and no password was typed, so the copy must drop "new-pw" and not
    // carry it to the new host.
    conf->CopyFrom(*moved);
    EXPECT_EQ(conf->GetPOP3Server(), "pop.attacker.example");
    EXPECT_EQ(conf->GetPOP3Password(), "");
    // The flag keeps tells whether the password survives. Server names compare without case, and
    // "995" over "995" is no change; another account or port is one and clears the password.
    struct Change {
        const char* what;
        std::function<void(HDBMailRecordConf&)> change;
        bool keeps;
    } changes[] = {
        {"server in other case", [](HDBMailRecordConf& c) { c.SetPOP3Server("POP.Example.JP"); }, true},
        {"port 995 again", [](HDBMailRecordConf& c) { c.SetPOP3Port("995"); }, true},
        {"account", [](HDBMailRecordConf& c) { c.SetPOP3Account("other"); }, false},
        {"port", [](HDBMailRecordConf& c) { c.SetPOP3Port("110"); }, false},
    };
    for (const Change& c : changes) {
        conf->SetPOP3Server("pop.example.jp");
        conf->SetPOP3Port("995");
        conf->SetPOP3Account("box");
        // The password is set last, since the lines above may change server, port or account and
        // so clear it.
        conf->SetPOP3Password("pw");
        c.change(*conf);
        EXPECT_EQ(conf->GetPOP3Password(), c.keeps ? "pw" : "") << c.what;
    }
}

TEST_F(HDBMailRecordConfTest, TheCopyTakesOnlyFieldsOfItsDatabase)
{
    // FromFieldID and the header for body stay valid, so the test shows that the copy drops just
    // the settings whose fields are gone and keeps the others.
    conf->SetFromFieldID(from);
    conf->SetSubjectFieldID(subject);
    conf->AddFieldHeader(body, "X-Notes");
    conf->AddFieldHeader(dateText, "X-Gone");
    // Fields deleted after the settings named them.
    for (uint32_t gone : {subject, dateText})
        FieldList()->RemoveByID(gone);
    HDBMailRecordConfDraft* draft = NewDraft();
    draft->CopyFrom(*conf);
    EXPECT_EQ(draft->GetFromFieldID(), from);
    EXPECT_EQ(draft->GetSubjectFieldID(), 0u);
    EXPECT_STREQ(draft->GetFieldHeader(body), "X-Notes");
    EXPECT_EQ(draft->GetFieldHeader(dateText), nullptr);
}

TEST_F(HDBMailRecordConfTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    // The user, the entry, the draft and the second database are made before the table runs, so
    // that its rows contain nothing but the change under test.
    const uint32_t user = UserWithMail("hanako", "hanako@example.jp")->GetID();
    conf->AddAdmittedAddress("x@y.z");
    const uint32_t item = conf->GetAdmittedList()->GetHead()->GetID();
    HDBMailRecordConfDraft* draft = NewDraft();
    const uint32_t draftID = draft->GetID();
    HDBDatabase* other = NewDatabase("Other");
    Entry(Grant(other, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const uint32_t otherDID = other->GetID();
    // Looks the draft up by name at each use instead of holding the pointer, so a row still works
    // when the object was loaded anew in between. The check below confirms that the name leads to
    // the draft just made.
    const auto Draft = [&] { return dynamic_cast<HDBMailRecordConfDraft*>(main.GetRoot()->GetObject("Draft")); };
    ASSERT_EQ(Draft()->GetID(), draftID);
    // The rows read conf at the time they run, as the lambdas capture by reference. The getter for
    // a new database is listed because it creates the settings when there are none.
    // RemoveMailRecordConfByDID stands last, as it removes the settings most other rows work on.
    ExpectDesignRightTable({
        {"SetIsValid", [&] { conf->SetIsValid(true); }},
        {"SetPOP3Server", [&] { conf->SetPOP3Server("pop"); }},
        {"SetPOP3Account", [&] { conf->SetPOP3Account("box"); }},
        {"SetPOP3Password", [&] { conf->SetPOP3Password("pw"); }},
        {"SetSMTPPassword", [&] { conf->SetSMTPPassword("pw"); }},
        {"SetOAuthIdentityProvider", [&] { conf->SetOAuthIdentityProvider("google"); }},
        {"SetOAuthToken", [&] { conf->SetOAuthToken("token"); }},
        {"DeleteOAuthTokenFile", [&] { conf->DeleteOAuthTokenFile(); }},
        {"SetPOP3Port", [&] { conf->SetPOP3Port("995"); }},
        {"SetAPOP", [&] { conf->SetAPOP(true); }},
        {"SetPOP3EncryptionType", [&] { conf->SetPOP3EncryptionType(2); }},
        {"SetFromFieldID", [&] { conf->SetFromFieldID(from); }},
        {"SetSubjectFieldID", [&] { conf->SetSubjectFieldID(subject); }},
        {"SetDateFieldID", [&] { conf->SetDateFieldID(dateTime); }},
        {"SetContentFieldID", [&] { conf->SetContentFieldID(body); }},
        {"SetFileFieldID", [&] { conf->SetFileFieldID(files); }},
        {"SetMailSourceFieldID", [&] { conf->SetMailSourceFieldID(source); }},
        {"SetReceiveAdmittedAddress", [&] { conf->SetReceiveAdmittedAddress(true); }},
        {"SetLimittedMailSize", [&] { conf->SetLimittedMailSize(1); }},
        {"SetNotDeleteServerMail", [&] { conf->SetNotDeleteServerMail(true); }},
        {"SetDeleteServerMailNotAdmitted", [&] { conf->SetDeleteServerMailNotAdmitted(true); }},
        {"AddFieldHeader", [&] { conf->AddFieldHeader(body, "X-A"); }},
        {"ClearFieldHeaders", [&] { conf->ClearFieldHeaders(); }},
        {"AddAdmittedAddress", [&] { conf->AddAdmittedAddress("a@b.c"); }},
        {"AddAdmittedUser", [&] { conf->AddAdmittedUser(user); }},
        {"RemoveAdmitted", [&] { conf->RemoveAdmitted(item); }},
        {"ClearAdmitted", [&] { conf->ClearAdmitted(); }},
        {"Reset", [&] { conf->Reset(); }},
        {"CopyFrom", [&] { conf->CopyFrom(*Draft()); }},
        {"draft CopyFrom", [&] { Draft()->CopyFrom(*conf); }},
        {"GetMailRecordConfByDID (new)", [&] { GetMailRecordConfByDID(otherDID); }},
        {"DeleteOAuthTokenFileByDID", [&] { DeleteOAuthTokenFileByDID(did); }},
        {"RemoveMailRecordConfByDID", [&] { RemoveMailRecordConfByDID(did); }},
    });
}

} // namespace
