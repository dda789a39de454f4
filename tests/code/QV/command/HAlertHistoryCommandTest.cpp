// The command objects "Alert" and "History" as a page calls them: every
// name in any letter case, too few arguments answering as their rows say,
// a notification of an application deleted by its key unless it changed
// later, the reaction list confirmed, the notice history's entries, and a
// guest refused.
#include <gtest/gtest.h>

#include <string>

#include "CommandFixture.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/SimpleReplies.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"

namespace {

// The two helpers work on the list of whoever is logged in, so they have to be called inside a
// request. Storing in one request and looking in another shows what was really kept for that user.
class AlertHistoryCommands : public CommandFixture {
protected:
    // A notification of application "Report" with key "7" and object "42"
    // for the acting user, changed at the time given.
    static std::string StoreReportAlert(int32_t modified)
    {
        // Creation and change time are set to the same moment, and the change time is what a
        // deletion with a time is measured against. The result is the new ID as text, and callers
        // take "0" as not stored.
        HInternalAlertData alert;
        alert.AppName = "Report";
        alert.DBKey.SetString("7");
        alert.OID = "42";
        alert.CTime = modified;
        alert.MTime = modified;
        alert.Subject = "report";
        return std::to_string(HAlertLogic::StoreAlert(alert));
    }
    static std::string ReportAlertLeft()
    {
        // The key searched for is DBKey and OID joined by a dash: "7" and "42" give "7-42". It
        // must match the values set in StoreReportAlert, or "gone" would be reported for a
        // notification that is still there.
        return HAlertLogic::FindAppAlert("Report", "7-42") ? "kept" : "gone";
    }
};

TEST_F(AlertHistoryCommands, EveryNameInAnyCaseAndTooFewArguments)
{
    ExpectEveryRowFound("Alert");
    ExpectEveryRowFound("History");
    // The answer to a short call depends on the method: the list methods still return an object,
    // the mention methods that ask or count return 0, and those that act return null.
    // AddPersonalNoticeHistory shows the border, with null for no argument and an object once a
    // first one is given.
    const struct {
        const char* object;
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"Alert", "getprivatealerts", {TextValue("")}, "(object)"},
        {"Alert", "GETPRIVATEEXTERNALALERTS", {}, "(object)"},
        {"Alert", "countmention", {}, "0"},
        {"Alert", "IsMention", {TextValue("Report")}, "0"},
        {"Alert", "ismention", {TextValue("Report"), IntegerValue(1)}, "0"},
        {"Alert", "GetMentionNotificationID", {TextValue("Report")}, "0"},
        {"Alert", "DeletePersonalAlert", {}, "(null)"},
        {"Alert", "DeletePersonalAppAlert", {TextValue("Report"), TextValue("7")}, "(null)"},
        {"Alert", "ReadMention", {TextValue("Report")}, "(null)"},
        {"Alert", "Reed", {}, "(null)"},
        {"History", "personalhistorylist", {}, "(null)"},
        {"History", "AddPersonalNoticeHistory", {}, "(null)"},
        {"History", "ADDPERSONALNOTICEHISTORY", {TextValue("Blank")}, "(object)"},
        {"History", "History", {}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kUser, c.object, c.method, {}, c.arguments), c.answer) << c.object << "." << c.method;
}

TEST_F(AlertHistoryCommands, AnApplicationsNotificationGoesByItsKeyUnlessItChangedLater)
{
    // The change time 1700000000 lies after the 1600000000 used below, so a deletion limited to
    // the earlier time finds a notification that has changed since and leaves it alone.
    ASSERT_NE(InRequest(kUser, [] { return StoreReportAlert(1700000000); }), "0");
    HValue earlier;
    earlier.SetTimeStamp(1600000000);
    // The key is the item and the sub key joined by "-"; a time before the
    // change keeps the notification.
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            Call("Alert", "DeletePersonalAppAlert", {}, {TextValue("Report"), TextValue("7"), TextValue("42"), earlier});
                            return ReportAlertLeft();
                        }),
              "kept");
    // Without a fourth argument there is no time to compare. "gone" here says only that the
    // administrator's list has no such entry, so the next check, made as the user, is the one that
    // proves the user's entry untouched.
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            Call("Alert", "DeletePersonalAppAlert", {}, {TextValue("Report"), TextValue("7"), TextValue("42")});
                            return ReportAlertLeft();
                        }),
              "gone")
        << "the administrator's own list has no such notification";
    EXPECT_EQ(InRequest(kUser, [] { return ReportAlertLeft(); }), "kept") << "another user's call reached this list";
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            // The same arguments as the administrator's call, now from the owner,
                            // remove the entry. This also shows that the earlier "kept" came from
                            // the time or the user and not from a wrong key.
                            Call("Alert", "deletepersonalappalert", {}, {TextValue("Report"), TextValue("7"), TextValue("42")});
                            return ReportAlertLeft();
                        }),
              "gone");
}

TEST_F(AlertHistoryCommands, TheReactionListIsConfirmedAndTheNoticeHistoryKept)
{
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // The count is set to 3 first, so that the 0 read afterwards must come
                            // from the confirmation. The list is fetched again after the call, and
                            // a confirm time above 0 shows that the time was recorded too.
                            HAlertLogic::GetSimpleReply()->SetProperty("NumOfNew", 3);
                            Call("Alert", "ConfirmSimpleReply");
                            HObject* list = HAlertLogic::GetSimpleReply();
                            return std::to_string(list->GetProperty("NumOfNew")->GetInt()) + " " +
                                   (list->GetProperty("ConfirmTime")->GetInt() > 0 ? "confirmed" : "not confirmed");
                        }),
              "0 confirmed");
    const std::string id = InRequest(kUser, [] {
        Call("History", "PersonalHistoryList", {}, {TextValue("Notice")});
        HObject* entry = HHistoryLogic::AddNoticeHistory("Blank", 0, 0, 0, HValue());
        // A null entry becomes "0", which the ASSERT below catches before the ID is used for the
        // deletion.
        return std::to_string(entry ? entry->GetID() : 0);
    });
    ASSERT_NE(id, "0");
    // The lambda captures nothing and is run in a new request each time. It counts 1 before and 0
    // after DeleteHistories, so both the entry and its removal outlast the request that made them.
    const auto count = [] {
        return std::to_string(InterfaceOf<HCollection>(HHistoryLogic::GetHistoryList("Notice"))->GetCount());
    };
    EXPECT_EQ(InRequest(kUser, count), "1");
    EXPECT_EQ(Answer(kUser, "History", "DeleteHistories", {{"EID", IntegerValue(std::stoi(id))}}), "(null)");
    EXPECT_EQ(InRequest(kUser, count), "0");
}

TEST_F(AlertHistoryCommands, AGuestIsRefused)
{
    for (const auto& [object, method] : std::vector<std::pair<const char*, const char*>>{
             {"Alert", "CountMention"}, {"Alert", "ConfirmSimpleReply"}, {"History", "DeleteHistories"}}) {
        // All three methods get the EID, though the first two are called without it elsewhere. For
        // DeleteHistories it rules out a missing parameter as the cause, so 10102 stands for the
        // guest alone.
        const Parameters parameters = {{"EID", IntegerValue(1)}};
        EXPECT_EQ(Answer(kGuest, object, method, parameters), "code 10102") << object << "." << method;
    }
}

} // namespace
