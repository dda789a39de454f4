// The deletion-log texts: mail texts by kind with their local dates, folder
// texts for special and user folders, and the unbound writer.
#include "QVObject/mail/MailDeleteLog.h"

#include "MailFolderFixture.h"
#include "TXTools/values/HDate.h"

#include <cstdlib>

using namespace mailtest;

namespace {

// The setter is called on a named local and its result returned by value, so the stamp outlives v.
HValue Stamp(int32_t seconds)
{
    HValue v;
    return v.SetTimeStamp(seconds);
}

} // namespace

TEST_F(MailFolderTest, MailTextsNameIdSubjectAndTheDateOfTheirKind)
{
    // 2023-11-14 22:13:20 UTC is 2023-11-15 07:13:20 in Tokyo.
    const int32_t when = 1700000000;
    // The date comes from RTime for Mail, TimeStamp for SentMail and CTime for Note. The Other row
    // carries an RTime too, yet expects neither label nor date, so its text ends in a bare "()".
    const struct {
        const char* type;
        const char* property;  // the date's property, or null for none
        const char* label;
        const char* date;
    } cases[] = {
        {"Mail", "RTime", "<RecvDate>", "2023-11-15 07:13:20"},
        {"Mail", nullptr, "<RecvDate>", ""},
        {"SentMail", "TimeStamp", "<SentDate>", "2023-11-15 07:13:20"},
        {"Note", "CTime", "<CreateDate>", "2023-11-15 07:13:20"},
        {"Other", "RTime", "", ""},
    };
    // The dates are local: read them in Tokyo, whatever zone the run has.
    const char* zone = std::getenv("TZ");
    // Copied before setenv, which may overwrite or invalidate the string getenv returned.
    const std::string saved = zone ? zone : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.property ? c.property : "-"));
        // Creation gets 1600000000, another second than when, so a text dated from the creation
        // times would not match.
        HTarget* element = CreateMailElement(GetMailElementMap(), c.type, 1600000000, 1600000000, nullptr, false);
        element->SetProperty("Subject", "Re: 会議");
        if (c.property)
            element->SetProperty(c.property, Stamp(when));
        else
            element->SetProperty("RTime", "not a stamp");
        std::string text;
        MailDeleteLogText(element, text);
        EXPECT_EQ(text, "(<EID>)" + std::to_string(element->GetID()) + "(<Subject>)Re: 会議(" + c.label + ")" + c.date);
    }
    // TZ is process-wide and would leak into later tests. A variable that was absent is unset
    // again, because an empty TZ is not the same as none. The loop uses EXPECT, so a mismatch
    // still gets here.
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(MailFolderTest, FolderTextsShowTheSpecialNameOrTheRecursiveSwitch)
{
    // Recursive shows 1 only if recursion is asked for and the folder has a child: leaf with true
    // gives 0, parent with true gives 1. Inbox and root get no such field.
    const uint32_t leaf = AddMailFolder("leaf", "", 0);
    const uint32_t parent = AddMailFolder("parent", "", 0);
    AddMailFolder("child", "", parent);
    const uint32_t inbox = GetMailInboxFolder()->GetID();
    const uint32_t root = GetMailRootFolder()->GetID();
    const struct {
        uint32_t id;
        bool recursive;
        std::string text;
    } cases[] = {
        {leaf, true, "(<FID>)" + std::to_string(leaf) + "(<FolderName>)leaf(<Recursive>)0"},
        {parent, true, "(<FID>)" + std::to_string(parent) + "(<FolderName>)parent(<Recursive>)1"},
        {parent, false, "(<FID>)" + std::to_string(parent) + "(<FolderName>)parent(<Recursive>)0"},
        {inbox, true, "(<FID>)" + std::to_string(inbox) + "(<FolderName>)<inbox>"},
        {root, false, "(<FID>)" + std::to_string(root) + "(<FolderName>)"},
    };
    for (const auto& c : cases) {
        std::string text;
        MailFolderLogText(c.id, c.recursive, text);
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    AppendRemainLogText(text, true);
    DelDateLogText(HDate{2024, 2, 29}, text);
    EXPECT_EQ(text, "(<Remain>)1(<DelDate>)2024/2/29");
}

TEST_F(MailFolderTest, AnUnboundWriterWritesNothingAndAnEmptyTextIsNoRecord)
{
    WriteMailDeleteLog("DeleteMail", "");
    EXPECT_TRUE(records().empty());
    GetMailLogHooks().writeOperationLog = nullptr;
    // A non-empty text with the hook null must be dropped quietly, and the delete below must still
    // succeed without a writer.
    WriteMailDeleteLog("DeleteMail", "(x)1");
    UseTrash(false);
    EXPECT_TRUE(DeleteMail(AddMail(GetMailInboxFolder(), 1600000000), false));
    EXPECT_TRUE(records().empty());
}
