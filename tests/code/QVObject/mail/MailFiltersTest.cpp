// Mail filters, spam filters and auto-forward rules: the operators and
// condition lists, editing with its limits, the filing of received mail
// (filters, spam filters, the older filter form), and a model of the filters
// in Python (fixtures/mail_filter_model.py) judging our folder choice on
// random mails and filters.
#include "QVObject/mail/MailFilters.h"

#include <cctype>
#include <random>
#include <sstream>

#include "MailFilterForm.h"
#include "MailFolderFixture.h"
#include "PythonReference.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

using namespace mailtest;

namespace {

using Form = FilterForm;

// A null string is returned as "", so comparisons with this helper do not tell an unset property
// from an empty one; tests that care use IsEmpty() instead.
std::string Text(HObject* object, const std::string& name)
{
    const char* text = object->GetProperty(name.c_str())->GetString();
    return text ? text : "";
}

// Adds to the mail folder fixture what filter tests need: mails that wait unfiled, for the filing
// code to place, and lookups of filters and rules by id. The lookups go to the list on each call,
// so a test sees the stored state after an edit and holds no pointer across it.
class MailFilters : public MailFolderTest {
protected:
    // A received mail, in no folder yet, with the header fields receiving
    // stores ("Cc" as the header is spelt).
    HTarget* NewMail(const char* subject, const char* from, const char* to = "", const char* cc = "")
    {
        // Each mail is one second younger than the one before, so no two mails of a test share
        // their times.
        ++ctime;
        HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", ctime, ctime, nullptr, false);
        mail->SetProperty("Subject", subject);
        mail->SetProperty("From", from);
        mail->SetProperty("To", to);
        mail->SetProperty("Cc", cc);
        return mail;
    }
    uint32_t StoredMail(const char* subject, const char* from)
    {
        // The mail is put into the Inbox directly, without asking the filters, so a test can have
        // a mail there whatever filters exist.
        HTarget* mail = NewMail(subject, from);
        AddMailToFolder(mail, GetMailInboxFolder(), true);
        return mail->GetID();
    }
    HTarget* Filter(uint32_t id) { return InterfaceOf<HTarget>(GetItemByID(GetMailFilterList(), id, IFACE_TARGET)); }
    HTarget* Rule(uint32_t id)
    {
        return InterfaceOf<HTarget>(GetItemByID(GetAutoForwardRuleList(), id, IFACE_TARGET));
    }
    // Gives -1 when the list is missing, so a test can tell a rule without a list from one whose
    // list is empty.
    static int32_t Values(HObject* owner, const char* list)
    {
        HVector* values = InterfaceOf<HVector>(owner->GetObject(list));
        return values ? values->GetCount() : -1;
    }

    int32_t ctime = 1600000000;
};

// Shorthand for conditions on subject and sender; the To and copy fields are passed empty.
bool Matches(Form& filter, const char* subject, const char* from)
{
    return MailFilterMatches(subject, from, "", "", &filter);
}

} // namespace

// CO asks whether the value contains the text and BE whether it begins with it, both with exact
// case, while SA compares the whole value without regard to ASCII case. NCO and NSA give the
// opposite of CO and SA. An empty text matches just an empty value, so "xabcx" CO "" is false
// although each string contains the empty one. Operator names are read in either case, and an
// unknown one matches nothing, not even two empty strings.
TEST(MailFilterConditions, TheOperatorTable)
{
    const struct {
        const char *value, *text, *op;
        bool match;
    } cases[] = {
        {"xabcx", "abc", "CO", true},   {"xabcx", "ABC", "CO", false}, {"xabcx", "", "CO", false},
        {"", "", "CO", true},           {"", "a", "CO", false},        {"xabcx", "abc", "NCO", false},
        {"xabcx", "ABC", "NCO", true},  {"xabcx", "", "NCO", true},    {"", "a", "NCO", true},
        {"", "", "NCO", false},         {"ABC", "abc", "SA", true},    {"ABC", "abcd", "SA", false},
        {"ABC", "", "SA", false},       {"", "", "SA", true},          {"", "a", "SA", false},
        {"ABC", "abc", "NSA", false},   {"ABC", "x", "NSA", true},     {"ABC", "", "NSA", true},
        {"", "a", "NSA", true},         {"", "", "NSA", false},        {"abc", "ab", "BE", true},
        {"abc", "AB", "BE", false},     {"abc", "bc", "BE", false},    {"abc", "", "BE", false},
        {"", "", "BE", true},           {"abc", "ab", "be", true},     {"abc", "ab", "nco", false},
        {"abc", "ab", "XX", false},     {"", "", "XX", false},         {"abc", "ab", "", false},
        // Japanese is compared byte for byte; full-width letters are no
        // case of the ASCII ones.
        {"【セール】本日限り", "セール", "CO", true},
        {"【セール】本日限り", "【セ", "BE", true},
        {"ＡＢＣ", "ａｂｃ", "SA", false},
        {"営業部", "営業部", "NSA", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchMailCondition(c.value, c.text, c.op), c.match) << c.value << " " << c.op << " " << c.text;
}

TEST(MailFilterConditions, OrNeedsOneConditionAndNeedsEvery)
{
    Form filter;
    filter.Condition("Subject", "sale", "CO").Condition("From", "shop", "CO").Set("OR", 1);
    EXPECT_TRUE(Matches(filter, "summer sale", "taro@example.jp"));
    filter.Set("OR", 0);
    EXPECT_FALSE(Matches(filter, "summer sale", "taro@example.jp"));
    EXPECT_TRUE(Matches(filter, "summer sale", "shop@example.jp"));
    // "OR" may be posted as text.
    filter.Set("OR", "1");
    EXPECT_TRUE(Matches(filter, "summer sale", "taro@example.jp"));
}

TEST(MailFilterConditions, InvalidConditionsFailAndAndAreSkippedByOr)
{
    const struct {
        const char *type, *op;
    } invalid[] = {{"Date", "CO"}, {"", "CO"}, {"Subject", ""}, {"Subject", "LIKE"}, {"Reply-To", "NCO"}};
    // The valid condition beside the invalid one decides the OR cases alone: "sale" passes and
    // "other" does not. Without OR, the invalid condition is enough to fail a mail that the valid
    // one accepts.
    for (const auto& c : invalid) {
        Form filter;
        filter.Condition("Subject", "sale", "CO").Condition(c.type, "zzz", c.op);
        filter.Set("OR", 0);
        EXPECT_FALSE(Matches(filter, "sale", "a@b")) << c.type << "/" << c.op;
        filter.Set("OR", 1);
        EXPECT_TRUE(Matches(filter, "sale", "a@b")) << c.type << "/" << c.op;
        // The "Reply-To" row with NCO is the telling one. If an unknown type were read as an empty
        // value, "does not contain zzz" would be true and the filter would match. The type
        // therefore has to be checked before the operator is applied.
        EXPECT_FALSE(Matches(filter, "other", "a@b")) << c.type << "/" << c.op;
    }
    // Types are read without ASCII case; "CC" reads the copy field.
    Form cc;
    cc.Condition("cc", "boss@", "BE");
    // The address is given once as the fourth argument, the copy field, and once as the third, the
    // To field; a "cc" condition must see just the former.
    EXPECT_TRUE(MailFilterMatches("", "", "", "boss@example.jp", &cc));
    EXPECT_FALSE(MailFilterMatches("", "", "boss@example.jp", "", &cc));
}

TEST(MailFilterConditions, NoConditionOrOnlyTheBlankOneIsNoFilter)
{
    Form none;
    none.Set("OR", 0);
    EXPECT_FALSE(IsMailFilterUsable(&none));
    EXPECT_FALSE(Matches(none, "anything", "anyone"));
    Form blank;
    // By the operator table, an empty subject contains the empty text, so this condition would
    // match the mail below. Standing alone it is taken as no filter at all, and that is recognised
    // whatever the case of "subject" and "co".
    blank.Condition("subject", "", "co");
    EXPECT_FALSE(IsMailFilterUsable(&blank));
    EXPECT_FALSE(Matches(blank, "", ""));
    // The same condition beside another is an ordinary one.
    blank.Condition("From", "a", "CO").Set("OR", 1);
    // The sender "zzz" contains no "a", so the match comes from the empty subject condition, which
    // counts again now that it has company.
    EXPECT_TRUE(Matches(blank, "", "zzz"));
}

TEST_F(MailFilters, FilteredMailGoesToTheFirstMatchingFilterWithAUsableFolder)
{
    const uint32_t sales = AddMailFolder("sales", "", 0);
    const uint32_t boss = AddMailFolder("boss", "", 0);
    Form toTrash, toSales, toBoss;
    toTrash.Set("Name", "junk").Condition("Subject", "sale", "CO");
    toSales.Set("Name", "sales").Condition("Subject", "sale", "CO");
    toBoss.Set("Name", "boss").Condition("From", "boss@example.jp", "SA");
    // The order of adding is the order of testing. "big sale" from the boss meets all three
    // filters, so the folder chosen shows which one came first.
    AddMailFilter(&toTrash, GetMailTrashFolder()->GetID());
    AddMailFilter(&toSales, sales);
    AddMailFilter(&toBoss, boss);

    EXPECT_EQ(SelectMailFolderByFilters(NewMail("big sale", "BOSS@example.jp")), GetMailTrashFolder());
    // With the trash off, a filter that points there is passed over instead of ending the search,
    // and the same mail falls to the second filter. A mail that no filter takes goes to the Inbox.
    UseTrash(false);
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("big sale", "BOSS@example.jp"))->GetID(), sales);
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("hello", "BOSS@example.jp"))->GetID(), boss);
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("hello", "taro@example.jp")), GetMailInboxFolder());
}

TEST_F(MailFilters, FilingAReceivedMailCountsItUnreadOrPutsItInTrashFromTheInbox)
{
    const uint32_t sales = AddMailFolder("sales", "", 0);
    Form toSales, toTrash;
    toSales.Set("Name", "s").Condition("Subject", "セール", "CO");
    toTrash.Set("Name", "t").Condition("From", "spam", "CO");
    AddMailFilter(&toSales, sales);
    AddMailFilter(&toTrash, GetMailTrashFolder()->GetID());

    HTarget* offer = NewMail("夏のセール", "shop@example.jp");
    FileReceivedMail(offer);
    EXPECT_EQ(GetMailElementFolderId(offer->GetID()), sales);
    EXPECT_EQ(Unread(GetMailFolder(sales)), 1);

    HTarget* junk = NewMail("hello", "spam@example.jp");
    // The mail ends in Trash as if it had come from the Inbox: "FID" names the Inbox as its former
    // folder, although the count there stays 0.
    FileReceivedMail(junk);
    EXPECT_TRUE(IsMailElementInTrash(junk));
    EXPECT_EQ(junk->GetProperty("FID")->GetDWord(), GetMailInboxFolder()->GetID());
    EXPECT_EQ(Count(GetMailInboxFolder()), 0);

    HTarget* plain = NewMail("hello", "taro@example.jp");
    FileReceivedMail(plain);
    EXPECT_EQ(GetMailElementFolderId(plain->GetID()), GetMailInboxFolder()->GetID());
}

TEST_F(MailFilters, AFilterOfTheOlderFormIsReadByItsSubjectOperator)
{
    const uint32_t folder = AddMailFolder("old", "", 0);
    HTarget* filter = InterfaceOf<HTarget>(CreateObjectByClassName("Object", GetMailFilterList()));
    GetMailFilterList()->AddTail(filter);
    // The returned list is not used. The call readies the folder's "Filters" side of the relation,
    // to which AddRelation then links the filter.
    GetRelationObject(GetMailFolder(folder), "Filters", RELATION_LIST, "Folder", HRelationList::kClassName);
    ASSERT_TRUE(filter->AddRelation("Folder", GetMailFolder(folder), "Filters", RELATION_LIST_LINK));
    filter->SetProperty("Mail", 1);
    filter->SetProperty("Subject", "[ml]");
    filter->SetProperty("SubjectExpr", "BE");
    filter->SetProperty("CC", "list@");
    const struct {
        const char *subject, *cc, *expr;
        bool filed;
    } cases[] = {
        {"[ml] news", "list@example.jp", "BE", true}, {"re: [ml] news", "list@example.jp", "BE", false},
        {"re: [ml] news", "list@example.jp", "CO", true}, {"[ml] news", "", "BE", false},
        {"[ml] news", "LIST@example.jp", "BE", false}, {"[ml] news", "list@example.jp", "SA", false},
    };
    // "SubjectExpr" changes how the subject is compared: "re: [ml] news" fails with BE and passes
    // with CO. The copy field keeps its own exact-case comparison, as "LIST@" is refused, and an
    // empty copy field fails too, so both fields must match.
    for (const auto& c : cases) {
        filter->SetProperty("SubjectExpr", c.expr);
        EXPECT_EQ(SelectMailFolderByFilters(NewMail(c.subject, "a@b", "", c.cc))->GetID() == folder, c.filed)
            << c.subject << " / " << c.cc << " / " << c.expr;
    }
    // With "Mail" at 0 the filter takes no mail, even one whose subject and copy field both fit
    // it.
    filter->SetProperty("Mail", 0);
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("[ml] news", "a@b", "", "list@example.jp")), GetMailInboxFolder());
}

TEST_F(MailFilters, SavingAFilterReplacesItsConditionsAndKeepsItsFolder)
{
    const uint32_t folder = AddMailFolder("reports", "", 0);
    Form form;
    form.Set("Name", "週報").Set("OR", 1).Condition("Subject", "週報", "CO").Condition("From", "x", "SA");
    const uint32_t id = AddMailFilter(&form, folder);
    EXPECT_EQ(Filter(id)->GetProperty("ConditionCount")->GetInt(), 2);
    EXPECT_EQ(Filter(id)->GetProperty("Mail")->GetInt(), 1);
    EXPECT_EQ(GetMailFilterFolder(Filter(id))->GetID(), folder);

    Form blank;
    // A single empty subject condition is accepted by the save but stored as no condition at all.
    blank.Set("Name", "all").Condition("Subject", "", "CO");
    EXPECT_TRUE(ModifyMailFilter(id, &blank, folder));
    HTarget* filter = Filter(id);
    // Saving must clear the conditions of the former form and not just write over them: that form
    // had two, so "Type1" would otherwise stay behind as a leftover.
    EXPECT_TRUE(filter->GetProperty("ConditionCount")->IsEmpty());
    EXPECT_TRUE(filter->GetProperty("Type1")->IsEmpty());
    EXPECT_EQ(Text(filter, "Name"), "all");
    EXPECT_EQ(GetMailFilterFolder(filter)->GetID(), folder);
    // This mail met the former conditions. It now goes to the Inbox, because a filter without
    // conditions matches nothing, even though it still has its folder.
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("週報", "x")), GetMailInboxFolder());

    EXPECT_TRUE(DeleteMailFilter(id));
    EXPECT_EQ(GetMailFilterList()->GetCount(), 0);
}

TEST_F(MailFilters, FolderZeroMakesAFolderNamedAfterTheFilter)
{
    Form form;
    form.Set("Name", "取引先").Condition("From", "@client.example", "CO");
    // Folder id 0 asks for a new folder, which takes the filter's name and becomes its target, so
    // mails can be filed there straight away.
    const uint32_t id = AddMailFilter(&form, 0);
    HFolder* folder = GetMailFilterFolder(Filter(id));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Text(folder, "Name"), "取引先");
    EXPECT_EQ(SelectMailFolderByFilters(NewMail("hi", "a@client.example")), folder);
}

TEST_F(MailFilters, ARefusedFilterFormChangesNothing)
{
    const uint32_t folder = AddMailFolder("f", "", 0);
    Form good;
    good.Set("Name", "keep").Condition("Subject", "a", "CO");
    const uint32_t id = AddMailFilter(&good, folder);

    Form many;
    many.Set("Name", "many");
    // 1001 is one more than the 1000 conditions a filter may have.
    for (int i = 0; i < 1001; ++i)
        many.Condition("Subject", "x", "CO");
    Form badName;
    // The bytes 0xFF and 0xFE occur in no valid UTF-8 text, so the name is refused whatever else
    // the form holds.
    badName.Set("Name", "\xff\xfe").Condition("Subject", "a", "CO");
    const struct {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"1001 conditions", [&] { ModifyMailFilter(id, &many, folder); }, 14608},
        {"1001 conditions, new", [&] { AddMailFilter(&many, folder); }, 14608},
        {"name not UTF-8", [&] { ModifyMailFilter(id, &badName, folder); }, 10204},
        {"unknown folder", [&] { ModifyMailFilter(id, &good, 999999); }, 501},
        {"unknown filter", [&] { ModifyMailFilter(999999, &good, folder); }, 501},
    };
    // After each refusal the list still has one filter with its old name and its one condition. An
    // edit thus has to check the form, the folder and the filter before its first write, and a
    // refused add must leave no half-made filter in the list.
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.call), c.code) << c.what;
        EXPECT_EQ(GetMailFilterList()->GetCount(), 1) << c.what;
        EXPECT_EQ(Text(Filter(id), "Name"), "keep") << c.what;
        EXPECT_EQ(Filter(id)->GetProperty("ConditionCount")->GetInt(), 1) << c.what;
    }
    // A filter stored with more than 1000 keeps its count as its limit.
    Filter(id)->SetProperty("ConditionCount", 1200);
    // With 1200 stored, the limit for this filter is 1200 and the form with 1001 passes. The save
    // lowers the stored count to 1001, and with it the limit for the next edit.
    EXPECT_EQ(Outcome([&] { ModifyMailFilter(id, &many, folder); }), 0);
    EXPECT_EQ(Filter(id)->GetProperty("ConditionCount")->GetInt(), 1001);
}

TEST_F(MailFilters, ANewPersonalSpamFilterTargetsTrashOnlyWhenTheTrashIsUsed)
{
    // Nobody has set up this filter: asking for it is enough to get one, here with Trash as its
    // target because the trash is in use.
    EXPECT_EQ(GetMailFilterFolder(GetPersonalSpamFilter()), GetMailTrashFolder());
    EXPECT_TRUE(IsPersonalSpamFilterValid());
    // The trash turned off: a Trash target counts as none.
    UseTrash(false);
    EXPECT_FALSE(IsPersonalSpamFilterValid());

    // This user's filter is asked for the first time after the trash was turned off, so it is made
    // without a folder. The owner's filter above was made with Trash as its target and became
    // invalid later.
    system.ActAs(kSecondUser);
    UseTrash(false);
    EXPECT_EQ(GetMailFilterFolder(GetPersonalSpamFilter()), nullptr);
}

TEST_F(MailFilters, SpamFilterTextsAreTrimmedAndBlankOnesDropped)
{
    const uint32_t spam = AddMailFolder("spam", "", 0);
    Form form;
    form.Set("Name", "spam").Set("OR", 0);
    // The first text loses its outer blanks. The second consists of blanks and is dropped, so the
    // third condition moves up from index 2 to index 1, the count is 2, and "Type2" must not
    // exist.
    form.Condition("Subject", "  未承諾広告 ", "CO").Condition("From", "   ", "CO").Condition("To", "x@", "BE");
    SetSpamFilter(GetPersonalSpamFilter(), &form, spam, false);
    HTarget* filter = GetPersonalSpamFilter();
    EXPECT_EQ(filter->GetProperty("ConditionCount")->GetInt(), 2);
    EXPECT_EQ(Text(filter, "Text0"), "未承諾広告");
    EXPECT_EQ(Text(filter, "Type1"), "To");
    EXPECT_EQ(Text(filter, "Text1"), "x@");
    EXPECT_TRUE(filter->GetProperty("Type2")->IsEmpty());
    // "OR" was posted as 0 and is stored as 1. The other values are set by the save itself, as the
    // form did not carry them.
    for (const auto& [name, value] : {std::pair{"OR", "1"}, {"Mail", "1"}, {"Message", "0"}, {"Enabled", "1"}})
        EXPECT_EQ(Text(filter, name), value) << name;
    EXPECT_EQ(filter->GetProperty("MTime")->GetTimeStamp(), system.now);
    EXPECT_EQ(GetMailFilterFolder(filter)->GetID(), spam);

    // Spam filters are always OR, whatever was posted.
    HTarget* mail = NewMail("未承諾広告", "a@b", "y@example.jp");
    EXPECT_TRUE(ApplySpamFilters(mail, nullptr));
    EXPECT_EQ(GetMailElementFolderId(mail->GetID()), spam);
    EXPECT_EQ(Unread(GetMailFolder(spam)), 1);
    EXPECT_FALSE(ApplySpamFilters(NewMail("hello", "a@b", "y@example.jp"), nullptr));
}

TEST_F(MailFilters, TheSpamFilterLimitsRefuseBeforeAnyChange)
{
    Form many;
    for (int i = 0; i < 1001; ++i)
        many.Condition("Subject", "x", "CO");
    HTarget* personal = GetPersonalSpamFilter();
    // The form asks for folder 0, yet the filter still points to Trash afterwards, so the limit is
    // checked before the folder is dealt with.
    EXPECT_EQ(Outcome([&] { SetSpamFilter(personal, &many, 0, false); }), 14607);
    EXPECT_EQ(GetMailFilterFolder(personal), GetMailTrashFolder());
    system.ActAs(kAdministrator);
    HTarget* systemFilter = GetSystemSpamFilter();
    EXPECT_EQ(Outcome([&] { SetSpamFilter(systemFilter, &many, 0, true); }), 14607);
    // A successful save stamps "MTime", so an empty one shows that the refused save wrote nothing
    // to the system filter.
    EXPECT_TRUE(systemFilter->GetProperty("MTime")->IsEmpty());
    // The system filter is no personal one, and the other way round.
    system.ActAs(kOwner);
    Form one;
    one.Condition("Subject", "x", "CO");
    // The last argument says whether the system filter is meant, and it must agree with the filter
    // passed in; otherwise the call ends with 501 and the filter stays without conditions.
    EXPECT_EQ(Outcome([&] { SetSpamFilter(GetSystemSpamFilter(), &one, 0, false); }), 501);
    EXPECT_TRUE(GetSystemSpamFilter()->GetProperty("ConditionCount")->IsEmpty());
}

TEST_F(MailFilters, MarkingASenderAsSpamTwiceAddsOneCondition)
{
    // The sender has a display name with the address in angle brackets. Just the address is
    // stored, in the spelling of the mail, so the condition also fits mails that come with another
    // display name.
    const uint32_t id = StoredMail("hi", "\"山田 太郎\" <Taro@Example.jp>");
    AddSpamSenderFromMail(id);
    AddSpamSenderFromMail(id);
    HTarget* filter = GetPersonalSpamFilter();
    EXPECT_EQ(filter->GetProperty("ConditionCount")->GetInt(), 1);
    EXPECT_EQ(Text(filter, "Type0"), "From");
    EXPECT_EQ(Text(filter, "Text0"), "Taro@Example.jp");
    EXPECT_EQ(Text(filter, "Expr0"), "CO");
    // The address differing in ASCII case only is the same sender.
    AddSpamSenderFromMail(StoredMail("hi", "taro@example.JP"));
    EXPECT_EQ(filter->GetProperty("ConditionCount")->GetInt(), 1);
    // A mail from that sender is now spam.
    EXPECT_TRUE(ApplySpamFilters(NewMail("anything", "Taro@Example.jp"), nullptr));

    // The count alone is raised, without 1000 stored conditions, as the limit is judged by that
    // number. One more sender is refused and the count stays at 1000.
    filter->SetProperty("ConditionCount", 1000);
    EXPECT_EQ(Outcome([&] { AddSpamSenderFromMail(StoredMail("hi", "other@example.jp")); }), 14607);
    EXPECT_EQ(filter->GetProperty("ConditionCount")->GetInt(), 1000);
}

TEST_F(MailFilters, TheSystemSpamFilterTestsEveryReceivedHeader)
{
    // The system filter is set up as the administrator, but its effect is tested as the owner,
    // whose mails and personal spam filter decide where spam goes.
    system.ActAs(kAdministrator);
    Form form;
    form.Condition("Received", "from bad.example", "CO").Condition("X-Spam-Flag", "YES", "SA");
    SetSpamFilter(GetSystemSpamFilter(), &form, 0, true);
    HTarget* systemFilter = GetSystemSpamFilter();
    // A store written before may say AND: the system filter is OR all the same.
    systemFilter->SetProperty("OR", 0);
    system.ActAs(kOwner);

    const struct {
        std::vector<std::string> received;
        const char* flag;
        bool spam;
    } cases[] = {
        {{"from good.example", "from bad.example by mx"}, "", true},
        {{"from good.example"}, "", false},
        {{"from good.example"}, "yes", true},
        {{"from good.example"}, "no", false},
        {{}, "", false},
    };
    for (const auto& c : cases) {
        HTarget* mail = NewMail("hello", "a@b");
        // Repeated headers are stored one by one as "Received:0", "Received:1" and so on, with
        // their number in "Received:Count". In the first case just the second header names the bad
        // host, so a test that stopped at the first would miss it.
        for (size_t i = 0; i < c.received.size(); ++i)
            mail->SetProperty(("Received:" + std::to_string(i)).c_str(), c.received[i].c_str());
        mail->SetProperty("Received:Count", static_cast<int32_t>(c.received.size()));
        mail->SetProperty("X-Spam-Flag", c.flag);
        // The match comes from the system filter, but the target is the folder of the owner's
        // personal spam filter, which is Trash here. "yes" fits "YES" because SA ignores ASCII
        // case.
        EXPECT_EQ(ApplySpamFilters(mail, systemFilter), c.spam) << c.received.size() << " " << c.flag;
        EXPECT_EQ(IsMailElementInTrash(mail), c.spam);
        if (c.spam) {
            EXPECT_EQ(mail->GetProperty("FID")->GetDWord(), GetMailInboxFolder()->GetID());
        }
    }
    // Without a folder for the personal spam filter nothing is spam.
    UseTrash(false);
    HTarget* mail = NewMail("hello", "a@b");
    mail->SetProperty("X-Spam-Flag", "YES");
    EXPECT_FALSE(ApplySpamFilters(mail, systemFilter));
    // The mail is left in no folder, since false means that nothing has been done with it and it
    // is still to be filed.
    EXPECT_EQ(GetMailElementFolder(mail), nullptr);
}

TEST_F(MailFilters, DeletingAsSpamMovesTheMailOrDeletesItFromTrash)
{
    const uint32_t spam = AddMailFolder("spam", "", 0);
    Form form;
    form.Set("Name", "spam");
    SetSpamFilter(GetPersonalSpamFilter(), &form, spam, false);

    const uint32_t inInbox = StoredMail("hi", "one@example.jp");
    // Deleting as spam does two things: the sender becomes a condition of the personal spam
    // filter, and the mail moves to that filter's folder. As the mail still exists, no delete
    // record is written.
    EXPECT_TRUE(DeleteMail(inInbox, true));
    EXPECT_EQ(GetMailElementFolderId(inInbox), spam);
    EXPECT_TRUE(records().empty());

    const uint32_t inTrash = StoredMail("hi", "two@example.jp");
    MoveMailToTrash(inTrash);
    // A mail that already lies in Trash is deleted for good instead of being moved to the spam
    // folder, and this is logged. Its sender is still added, which gives the second condition
    // checked below.
    EXPECT_TRUE(DeleteMail(inTrash, true));
    EXPECT_EQ(FindMailElement(inTrash), nullptr);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].detail, "DeleteMail");

    HTarget* filter = GetPersonalSpamFilter();
    EXPECT_EQ(filter->GetProperty("ConditionCount")->GetInt(), 2);
    EXPECT_EQ(Text(filter, "Text0"), "one@example.jp");
    EXPECT_EQ(Text(filter, "Text1"), "two@example.jp");
}

TEST_F(MailFilters, AutoForwardRulesKeepTheirTargetsAndTheirLimits)
{
    Form form;
    form.Set("Name", "to mobile").Condition("From", "boss@", "BE");
    // Targets are posted as a count plus numbered fields: two user ids as "uid0" and "uid1", and
    // one address as "address0".
    form.Set("uidCount", 2).Set("uid0", 8).Set("uid1", 9);
    form.Set("addressCount", 1).Set("address0", "me@mobile.example");
    const uint32_t id = AddAutoForwardRule(&form);
    EXPECT_EQ(Values(Rule(id), "UIDs"), 2);
    EXPECT_EQ(Values(Rule(id), "Addresses"), 1);
    EXPECT_TRUE(IsAutoForwardRuleUsable(Rule(id)));
    EXPECT_TRUE(MailFilterMatches("", "boss@example.jp", "", "", Rule(id)));

    Form noTargets;
    noTargets.Set("Name", "none").Condition("From", "boss@", "BE");
    // Saving replaces the targets too. A form without any leaves both lists present but empty, 0
    // and not -1, and the rule is unusable although its condition is a valid one.
    EXPECT_TRUE(ModifyAutoForwardRule(id, &noTargets));
    EXPECT_EQ(Values(Rule(id), "UIDs"), 0);
    EXPECT_EQ(Values(Rule(id), "Addresses"), 0);
    EXPECT_FALSE(IsAutoForwardRuleUsable(Rule(id)));

    // A count far past what the form carries takes what it carries, at once.
    Form overstated;
    overstated.Set("Name", "overstated").Condition("From", "boss@", "BE");
    // The posted count is the largest 32-bit signed number, while the form carries one user id and
    // two addresses. The save has to go by the fields present: a loop over the full count would
    // take far too long, which the limit of five seconds catches.
    overstated.Set("uidCount", 2147483647).Set("uid0", 8);
    overstated.Set("addressCount", 2147483647).Set("address0", "a@example.jp").Set("address1", "b@example.jp");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ModifyAutoForwardRule(id, &overstated));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Values(Rule(id), "UIDs"), 1);
    EXPECT_EQ(Values(Rule(id), "Addresses"), 2);
    // Puts the rule back to the name "none", which is looked for after the refused edits below.
    EXPECT_TRUE(ModifyAutoForwardRule(id, &noTargets));

    Form many;
    for (int i = 0; i < 1001; ++i)
        many.Condition("Subject", "x", "CO");
    EXPECT_EQ(Outcome([&] { ModifyAutoForwardRule(id, &many); }), 14713);
    EXPECT_EQ(Outcome([&] { AddAutoForwardRule(&many); }), 14713);
    EXPECT_EQ(Text(Rule(id), "Name"), "none");

    // One rule exists already, so the loop starts at 1 and adds 19 to reach the limit of 20. The
    // next add is refused, and after one deletion there is room again.
    for (int i = 1; i < GetAutoForwardLimit(); ++i)
        AddAutoForwardRule(&form);
    EXPECT_EQ(Outcome([&] { AddAutoForwardRule(&form); }), 14712);
    EXPECT_EQ(GetAutoForwardRuleList()->GetCount(), 20);
    EXPECT_TRUE(DeleteAutoForwardRule(id));
    EXPECT_EQ(Outcome([&] { AddAutoForwardRule(&form); }), 0);
}

// A condition text: a word, or the mail's field of the type (another for
// an unknown type) as it is, in swapped ASCII case, or cut to its first bytes.
std::string Text(uint32_t choice, const std::string& type, const std::vector<std::string>& mailFields,
                 const std::string& word)
{
    // The position of a letter in this string is also the index into mailFields, so callers must
    // pass the fields in the order subject, from, to, copy. "cc" gives C and index 3; an empty
    // type or "Date" has no field of its own and takes one by bits of choice.
    const std::string names = "SFTC";  // Subject, From, To, CC
    const size_t named = type.empty() ? std::string::npos : names.find(static_cast<char>(std::toupper(type[0])));
    std::string text = mailFields[named != std::string::npos && type != "Date" ? named : (choice >> 4) % 4];
    // Remainders 3 and 4 fall through to the plain word, so two texts in five are unrelated to the
    // mail and the rest are close to one of its fields.
    switch (choice % 5) {
    case 0:
        return text;
    case 1:
        // Just the ASCII letters change case; the bytes of Japanese characters lie outside both
        // ranges and stay as they are.
        for (char& c : text) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    case 2:
        // The cut is 0 to 5 bytes long and may fall inside a Japanese character. Of "セール", at
        // three bytes a character, a cut of 4 keeps one character and the first byte of the next.
        // The conditions compare bytes, so such a text can still match.
        return text.substr(0, (choice >> 8) % 6);
    }
    return word;
}

// Random mails and filter lists, filed by us and by the model.
TEST_F(MailFilters, RandomMailsAndFiltersAgreeWithTheModel)
{
    UseTrash(false);
    constexpr int kFolders = 4;
    std::vector<uint32_t> folders;
    // Filter number f is always linked to folder number f, so the index of the folder chosen also
    // says which filter took the mail.
    for (int i = 0; i < kFolders; ++i)
        folders.push_back(AddMailFolder(("f" + std::to_string(i)).c_str(), "", 0));
    const std::vector<std::string> words = {"",      "sale",  "SALE",      "Sale", "shop@example.jp", "shop",
                                            "セール", "ｾｰﾙ",  "【重要】", "営業部", "taro@example.jp", "Taro",
                                            "re:",   "Re: ", "会議 の件", "x"};
    const std::vector<std::string> types = {"Subject", "From", "To", "CC", "subject", "FROM", "cc", "Date", ""};
    const std::vector<std::string> ops = {"CO", "NCO", "SA", "NSA", "BE", "co", "nsa", "Be", "XX", ""};
    std::mt19937 random(20261219);
    auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
    auto field = [&] {
        // Often empty, else one or two words, often sharing text with the
        // filters.
        if (random() % 5 == 0)
            return std::string();
        std::string text = pick(words);
        if (random() % 2)
            text += (random() % 2 ? " " : "") + pick(words);
        return text;
    };
    // Escapes the quote and the backslash alone, which is enough as the word lists hold no control
    // characters; other bytes are passed through unchanged.
    auto json = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text)
            out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return out + "\"";
    };

    std::ostringstream cases;
    std::vector<int> ours;
    for (int round = 0; round < 3000; ++round) {
        HContainerList* list = GetMailFilterList();
        // The filters of the round before must go, as they would be tested ahead of the new ones.
        // The four folders are kept for all rounds.
        while (list->GetCount() > 0)
            list->RemoveHead();
        const std::string subject = field(), from = field(), to = field(), cc = field();
        HTarget* mail = NewMail(subject.c_str(), from.c_str(), to.c_str(), cc.c_str());
        cases << "{\"mail\":{\"subject\":" << json(subject) << ",\"from\":" << json(from) << ",\"to\":" << json(to)
              << ",\"cc\":" << json(cc) << "},\"filters\":[";
        const int count = 1 + static_cast<int>(random() % kFolders);
        for (int f = 0; f < count; ++f) {
            HTarget* filter = InterfaceOf<HTarget>(CreateObjectByClassName("Object", list));
            list->AddTail(filter);
            GetRelationObject(GetMailFolder(folders[f]), "Filters", RELATION_LIST, "Folder",
                              HRelationList::kClassName);
            ASSERT_TRUE(filter->AddRelation("Folder", GetMailFolder(folders[f]), "Filters", RELATION_LIST_LINK));
            // One filter in five is switched off for mail, so the cases also cover filters that
            // must be passed over.
            const int mailFlag = random() % 5 ? 1 : 0;
            filter->SetProperty("Mail", mailFlag);
            cases << (f ? "," : "") << "{\"Mail\":" << mailFlag;
            // One filter in six has the older form, with a text for each field and "SubjectExpr"
            // but no "ConditionCount". Its JSON object is closed in this branch, and the code for
            // condition lists is skipped.
            if (random() % 6 == 0) {
                // The older form.
                for (const char* name : {"Subject", "From", "To", "CC"}) {
                    const std::string text = random() % 2 ? pick(words) : "";
                    filter->SetProperty(name, text.c_str());
                    cases << ",\"" << name << "\":" << json(text);
                }
                const std::string expr = pick({"CO", "BE", "be", "SA", ""});
                filter->SetProperty("SubjectExpr", expr.c_str());
                cases << ",\"SubjectExpr\":" << json(expr) << "}";
                continue;
            }
            // OR is 0, 1 or 2 and is stored half the time as text. The model gets the plain number
            // in both cases, so the two ways of storing it must mean the same.
            const int orFlag = static_cast<int>(random() % 3);
            if (random() % 2)
                filter->SetProperty("OR", std::to_string(orFlag).c_str());
            else
                filter->SetProperty("OR", orFlag);
            // Mostly 0 to 3 conditions, with some extra weight on a single one. A third of the
            // single ones are made the empty subject condition, which random picks would seldom
            // produce.
            const int conditions = random() % 8 == 0 ? 1 : static_cast<int>(random() % 4);
            const bool blank = conditions == 1 && random() % 3 == 0;
            // Now and then a count above the conditions stored.
            const int stored = conditions + (random() % 8 == 0 ? 1 : 0);
            filter->SetProperty("ConditionCount", stored);
            cases << ",\"OR\":" << orFlag << ",\"ConditionCount\":" << stored << ",\"conditions\":[";
            for (int i = 0; i < conditions; ++i) {
                const std::string type = blank ? "Subject" : pick(types);
                const std::string text = blank ? "" : Text(random(), type, {subject, from, to, cc}, pick(words));
                const std::string op = blank ? "CO" : pick(ops);
                filter->SetProperty(FilterConditionName("Type", i).c_str(), type.c_str());
                filter->SetProperty(FilterConditionName("Text", i).c_str(), text.c_str());
                filter->SetProperty(FilterConditionName("Expr", i).c_str(), op.c_str());
                cases << (i ? "," : "") << "[" << json(type) << "," << json(text) << "," << json(op) << "]";
            }
            cases << "]}";
        }
        cases << "]}\n";
        HFolder* chosen = SelectMailFolderByFilters(mail);
        // -1 stands for the Inbox, in the model's answers as well as here. The check below makes
        // sure that it does not hide some other folder outside the four.
        int index = -1;
        for (int f = 0; f < kFolders; ++f) {
            if (chosen->GetID() == folders[f])
                index = f;
        }
        if (chosen != GetMailInboxFolder()) {
            ASSERT_NE(index, -1);
        }
        ours.push_back(index);
    }
    // All 3000 cases go to the model in a single run, one JSON line each, and its answers are read
    // back in the same order.
    std::istringstream model(RunPythonReference("mail_filter_model.py", cases.str()));
    std::istringstream input(cases.str());
    int filed = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        int expected = -2;
        std::string line;
        // An answer missing at the end of the output stops the test here, instead of being
        // compared as a wrong result for each of the remaining cases.
        ASSERT_TRUE(model >> expected) << "the model gave no answer for case " << i;
        // Reading the input in step with the answers puts the whole failing case, mail and
        // filters, into the message.
        std::getline(input, line);
        EXPECT_EQ(ours[i], expected) << line;
        filed += expected >= 0;
    }
    // The cases must exercise filing, not only the Inbox.
    EXPECT_GT(filed, 600);
    // Together with the check above, between a fifth and nine tenths of the 3000 mails must have
    // been filed in a folder. A run in which nearly all mails end the same way would prove little.
    EXPECT_LT(filed, 2700);
}
