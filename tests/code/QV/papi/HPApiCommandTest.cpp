// The script methods of the API command that need no request: dispatch by
// name in any case, the value formatting helpers, and the tables of
// actions that change data and of pages that need their module.
#include "QV/papi/HPApiCommand.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "QV/papi/PApiBaseService.h"
#include "QV/papi/PApiMailService.h"
#include "QV/papi/PApiMailServiceSending.h"
#include "QV/papi/PApiMemoService.h"
#include "QV/papi/PApiMessageListing.h"
#include "QV/papi/PApiMessageService.h"
#include "QV/papi/PApiMessageWriting.h"
#include "QV/papi/PApiScheduleFollows.h"
#include "QV/papi/PApiScheduleFreeTimes.h"
#include "QV/papi/PApiScheduleWriting.h"
#include "QV/papi/PApiServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HArgs.h"

namespace {

std::string CallText(const char* method, const HValue& argument)
{
    HArgs args;
    args.Add(argument);
    const HValue* result = HPApiCommand::Instance().Call(method, args);
    return result->GetTag() == HValue::kEmpty ? "(null)" : result->GetString();
}

TEST(PApiHelpers, FormatValues)
{
    HTime midnight{24, 0, 0, 0};
    HTime past{24, 0, 1, 0};
    HDate day{2024, 3, 5};
    HDate invalid{2023, 2, 30};
    HDateTime morning{{2024, 3, 5}, {9, 0, 0, 0}};
    const struct {
        const char* method;
        HValue argument;
        const char* expected;
    } cases[] = {
        {"EscapeString", HValue().SetString("a b'\"<&>\t\n\r"), "a&#x20;b'&quot;&lt;&amp;&gt;&#x9;&#xA;&#xD;"},
        {"escapestring", HValue().SetString("x y"), "x&#x20;y"},
        {"FormatTime", HValue().SetTime(midnight), "24:00:00"},
        {"FormatTime", HValue().SetTime(past), "(null)"},
        {"FormatDate", HValue().SetDate(day), "2024-03-05"},
        {"FormatDate", HValue().SetDate(invalid), "(null)"},
        {"ToVersion", HValue().SetTimeStamp(1700000000), "1700000000"},
        {"ToVersion", HValue().SetInt(5), "(null)"},
        {"NoSuchMethod", HValue().SetInt(5), "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText(c.method, c.argument), c.expected) << c.method;
    // Nine hours ahead of UTC (the tests' zone): 09:00 local is 00:00Z.
    if (std::string(getenv("TZ") ? getenv("TZ") : "") == "Asia/Tokyo") {
        EXPECT_EQ(CallText("FormatISO8601", HValue().SetDateTime(morning)), "2024-03-05T00:00:00Z");
    }
}

TEST(PApiHelpers, WeatherWordsOfForecastImages)
{
    const struct {
        const char* image;
        const char* word;
    } cases[] = {
        {"W_100.gif", "sunny"}, {"w_404", "hard_snow"}, {"w_301x.png", "rainy_after_sunny"},
        {"w_999.gif", "--"},    {"w_1", "--"},         {"sunny", "--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallText("TXWebSrvHelperImageToWeather", HValue().SetString(c.image)), c.word) << c.image;
    EXPECT_THROW(CallText("TXWebSrvHelperImageToWeather", HValue().SetString("")), HServerException);
    HArgs none;
    EXPECT_EQ(HPApiCommand::Instance().Call("TXWebSrvHelperImageToWeather", none)->GetTag(), HValue::kEmpty);
}

TEST(PApiHelpers, ThrowErrorThrowsTheCodeOrThePageName)
{
    HArgs code;
    code.Add(HValue().SetInt(19106));
    try {
        HPApiCommand::Instance().Call("ThrowError", code);
        ADD_FAILURE();
    } catch (const HQVException& e) {
        EXPECT_EQ(e.GetCode(), 19106);
    }
    HArgs page;
    page.Add(HValue().SetString("PApiError"));
    EXPECT_THROW(HPApiCommand::Instance().Call("throwerror", page), const char*);
    HArgs none;
    EXPECT_THROW(HPApiCommand::Instance().Call("ThrowError", none), HServerException);
}

TEST(PApiTables, ActionsThatChangeDataAndPagesThatNeedAModule)
{
    for (const char* action : {"MailSendMails", "mailsendmails", "AddressModifyMyAddressGroup",
                               "AddressModifyMyAddressGroups", "NotificationConfirmNotification", "MemoRemoveMemos"})
        EXPECT_TRUE(HPApiCommand::IsStateChanging(action)) << action;
    for (const char* action : {"ScheduleGetEvents", "UtilLogin", "", "MailSendMails "})
        EXPECT_FALSE(HPApiCommand::IsStateChanging(action)) << action;
    const struct {
        const char* page;
        const char* module;
    } pages[] = {{"PApiSchedule", "Schedule"}, {"papiworkflow", "WorkFlow"}, {"PApiAddress", "Address"},
                 {"PApiMail", "Mail"},         {"PApiToDo", "ToDo"},         {"PApiMemo", "MyFolder"},
                 {"PApiBase", nullptr},        {"PApiStar", nullptr},        {"papimessage", "MyFolder"},
                 {"PApiNotification", nullptr}, {nullptr, nullptr}};
    for (const auto& c : pages) {
        const char* module = HPApiCommand::ModuleOfPage(c.page);
        EXPECT_STREQ(module ? module : "", c.module ? c.module : "") << (c.page ? c.page : "null");
    }
}

}  // namespace

namespace {

std::string Cased(std::string name, int how)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (how == 0 || (how == 2 && i % 2 == 0))
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// Every action of the Mail service reaches its handler in any case of its
// name; a name no service answers finds nothing.
TEST(PApiTables, MailActionsInAnyCase)
{
    const struct {
        const char* name;
        PApiAction action;
    } actions[] = {
        {"MailAddFolders", &MailAddFolders},
        {"MailFileDownload", &MailFileDownload},
        {"MailForwardMails", &MailForwardMails},
        {"MailGetAccountVersions", &MailGetAccountVersions},
        {"MailGetAccountsById", &MailGetAccountsById},
        {"MailGetFilters", &MailGetFilters},
        {"MailGetMailVersions", &MailGetMailVersions},
        {"MailGetMailsById", &MailGetMailsById},
        {"MailGetProfiles", &MailGetProfiles},
        {"MailGetSignatures", &MailGetSignatures},
        {"MailModifyFolders", &MailModifyFolders},
        {"MailMoveMailsToOtherFolder", &MailMoveMailsToOtherFolder},
        {"MailOpenDispositionNotifications", &MailOpenDispositionNotifications},
        {"MailRemoveFolders", &MailRemoveFolders},
        {"MailRemoveMails", &MailRemoveMails},
        {"MailReplyMails", &MailReplyMails},
        {"MailSaveDraftMails", &MailSaveDraftMails},
        {"MailSearchMails", &MailSearchMails},
        {"MailSendMails", &MailSendMails},
        {"MailSetProfiles", &MailSetProfiles},
        {"MailSourceDownload", &MailSourceDownload},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(FindServiceAction(a.name), a.action) << a.name;
        for (int how = 0; how < 3; ++how)
            EXPECT_EQ(FindServiceAction(Cased(a.name, how).c_str()), a.action) << Cased(a.name, how);
    }
    for (const char* unknown : {"MailForwardMail", "MailSaveDraftMails ", "Mail", "", "MailGetMailVersion"})
        EXPECT_EQ(FindServiceAction(unknown), nullptr) << unknown;
}

// Every action of the Message service reaches its handler in any case of
// its name, and each that changes data needs the request token.
TEST(PApiTables, MessageActionsInAnyCase)
{
    const struct {
        const char* name;
        PApiAction action;
        bool changes;
    } actions[] = {
        {"MessageAddFollows", &MessageAddFollows, true},
        {"MessageConfirmThreads", &MessageConfirmThreads, true},
        {"MessageCreateThreads", &MessageCreateThreads, true},
        {"MessageFileDownload", &MessageFileDownload, false},
        {"MessageGetFolderVersions", &MessageGetFolderVersions, false},
        {"MessageGetFoldersById", &MessageGetFoldersById, false},
        {"MessageGetFollows", &MessageGetFollows, false},
        {"MessageGetProfiles", &MessageGetProfiles, false},
        {"MessageGetThreadVersions", &MessageGetThreadVersions, false},
        {"MessageGetThreadsById", &MessageGetThreadsById, false},
        {"MessageModifyThreads", &MessageModifyThreads, true},
        {"MessageRemoveFollows", &MessageRemoveFollows, true},
        {"MessageRemoveThreads", &MessageRemoveThreads, true},
        {"MessageSaveDraftThreads", &MessageSaveDraftThreads, true},
        {"MessageSearchThreads", &MessageSearchThreads, false},
        {"MessageSetProfiles", &MessageSetProfiles, true},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(HPApiCommand::IsStateChanging(a.name), a.changes) << a.name;
        for (int how = 0; how < 3; ++how)
            EXPECT_EQ(FindServiceAction(Cased(a.name, how).c_str()), a.action) << Cased(a.name, how);
    }
    for (const char* unknown : {"MessageCreateThread", "MessageGetThreadVersion", "Message", "MessageFileDownload "})
        EXPECT_EQ(FindServiceAction(unknown), nullptr) << unknown;
}

// The Schedule service's follow, temporary-event, series and free-time
// actions and the memo file download reach their handlers in any case of
// their names.
TEST(PApiTables, ScheduleFollowAndMemoFileActionsInAnyCase)
{
    const struct {
        const char* name;
        PApiAction action;
    } actions[] = {
        {"ScheduleAddFollows", &ScheduleAddFollows},
        {"ScheduleAddFollowsToRepeatEvent", &ScheduleAddFollowsToRepeatEvent},
        {"ScheduleRemoveFollows", &ScheduleRemoveFollows},
        {"ScheduleDetermineTemporaryEvents", &ScheduleDetermineTemporaryEvents},
        {"ScheduleRemoveTemporaryEventCandidates", &ScheduleRemoveTemporaryEventCandidates},
        {"ScheduleModifyRepeatEvents", &ScheduleModifyRepeatEvents},
        {"ScheduleSearchFreeTimes", &ScheduleSearchFreeTimes},
        {"MemoFileDownload", &MemoFileDownload},
    };
    for (const auto& a : actions) {
        for (int how = 0; how < 3; ++how)
            EXPECT_EQ(FindServiceAction(Cased(a.name, how).c_str()), a.action) << Cased(a.name, how);
    }
    for (const char* unknown : {"ScheduleAddFollow", "ScheduleSearchFreeTime", "MemoFileDownloads"})
        EXPECT_EQ(FindServiceAction(unknown), nullptr) << unknown;
}

}  // namespace

namespace {

// The actions whose answers the pages make alone: each reaches the one
// handler that does nothing, in any case of its name, and answers null.
// Every action that writes, in any case: the service list's 61 names and
// the address group change as its script method is spelled.
TEST(PApiTables, EveryWritingActionNeedsTheRequestToken)
{
    const char* const names[] = {
        "AddressAddCards", "AddressAddMyAddressGroups", "AddressCopyPersonalCardsToOtherBook", "AddressModifyCards",
        "AddressModifyCardsInMyAddressGroup", "AddressModifyMyAddressGroups", "AddressRemoveMyAddressGroups",
        "AddressRemovePersonalCards", "AddressRemoveSharedCards", "AddressSetProfiles", "MailAddFolders",
        "MailForwardMails", "MailModifyFolders", "MailMoveMailsToOtherFolder", "MailOpenDispositionNotifications",
        "MailRemoveFolders", "MailRemoveMails", "MailReplyMails", "MailSaveDraftMails", "MailSendMails",
        "MailSetProfiles", "MessageAddFollows", "MessageConfirmThreads", "MessageCreateThreads",
        "MessageModifyThreads", "MessageRemoveFollows", "MessageRemoveThreads", "MessageSaveDraftThreads",
        "MessageSetProfiles", "ScheduleAddEvents", "ScheduleAddFollows", "ScheduleAddFollowsToRepeatEvent",
        "ScheduleDetermineTemporaryEvents", "ScheduleLeaveEvents", "ScheduleLeaveEventsFromRepeatEvent",
        "ScheduleModifyEvents", "ScheduleModifyRepeatEvents", "ScheduleParticipateEvents",
        "ScheduleParticipateEventsToRepeatEvent", "ScheduleRemoveEvents", "ScheduleRemoveEventsFromRepeatEvent",
        "ScheduleRemoveFollows", "ScheduleRemoveTemporaryEventCandidates", "ScheduleSetProfiles",
        "WorkflowHandleApplications", "WorkflowSetProxies", "NotificationConfirmNotification",
        "NotificationSetProfiles", "StarAddStars", "StarRemoveStars", "ToDoAddToDos", "ToDoModifyToDos",
        "ToDoRemoveToDos", "ToDoHandleToDos", "ToDoSetCategories", "MemoAddFolders", "MemoAddMemos",
        "MemoModifyFolders", "MemoModifyMemos", "MemoRemoveFolders", "MemoRemoveMemos",
        "AddressModifyMyAddressGroup",
    };
    EXPECT_EQ(std::size(names), 62u);
    for (const char* name : names) {
        for (int how = 0; how < 3; ++how) {
            const std::string cased = Cased(name, how);
            EXPECT_TRUE(HPApiCommand::IsStateChanging(cased.c_str())) << cased;
        }
    }
}

TEST(PApiTables, ActionsWithoutWorkAnswerNull)
{
    const char* const names[] = {
        "AddressGetModifyAllowBooks",     "AddressGetProfiles",
        "AddressGetReadAllowBooks",       "AddressGetSharedBookVersions",
        "AddressGetSharedBooksById",      "AddressGetSharedCardVersions",
        "AddressGetSharedCardsById",      "AddressSetProfiles",
        "BaseGetApplicationStatus",       "BaseGetCalendarEvents",
        "BaseGetFrequentOrganizations",   "BaseGetFrequentUsers",
        "ScheduleGetAddAllowFacilities",  "ScheduleGetAddAllowGroups",
        "ScheduleGetAddAllowUsers",       "ScheduleGetModifyAllowFacilities",
        "ScheduleGetModifyAllowGroups",   "ScheduleGetModifyAllowUsers",
        "ScheduleGetReadAllowFacilities", "ScheduleGetReadAllowGroups",
        "ScheduleGetReadAllowUsers",      "ScheduleGetRemoveAllowFacilities",
        "ScheduleGetRemoveAllowGroups",   "ScheduleGetRemoveAllowUsers",
        "ScheduleSearchEvents",           "ScheduleSetProfiles",
        "TXWebSrvGetWeatherLocations",    "WorkflowGetProxies",
        "WorkflowSetProxies",
    };
    for (const char* name : names) {
        for (int how = 0; how < 3; ++how) {
            const std::string cased = Cased(name, how);
            EXPECT_EQ(FindServiceAction(cased.c_str()), &PApiNoWork) << cased;
            HArgs args;
            EXPECT_EQ(HPApiCommand::Instance().Call(cased.c_str(), args), &HValue::GetNullValue()) << cased;
        }
    }
}

}  // namespace
