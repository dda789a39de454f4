// The command object "Report" called as the report pages call it: every
// name in any letter case, a report written from the draft and read by its
// members, the rights of the writer, the managers and the administrator
// with the form key for what changes shared reports or the form, and the
// page guards that refuse rather than pass without their report.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "common/PythonCsvFile.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

class ReportCommand : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/report.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Report", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    std::string Report(Actor actor, const char* method, const Parameters& parameters = {},
                       const std::vector<HValue>& arguments = {})
    {
        return Answer(actor, "Report", method, parameters, arguments);
    }
    static HValue Day(int year, int month, int day)
    {
        HDate date{};
        date.Set(year, month, day);
        return HValue().SetDate(date);
    }
    // A report written from a fresh draft by the actor; its id.
    std::string Write(Actor actor, const char* subject, bool isPrivate, const std::vector<uint32_t>& members = {})
    {
        return InRequest(actor, [&] {
            StartDraft();
            Call("Report", "InitDraft");
            Parameters form = {{"Subject", TextValue(subject)}, {"Partner", TextValue("Tanaka")},
                               {"SetDate", Day(2026, 12, 28)}};
            for (uint32_t id : members)
                form.emplace_back("Member", IntegerValue(static_cast<int32_t>(id)));
            Call("Report", "SetDraft", form);
            Call("Report", "CheckDraft");
            return Call("Report", "Entry", {{"Private", TextValue(isPrivate ? "1" : "")}});
        });
    }
    // The report's subject as the store holds it; "(none)" when it is gone.
    std::string Subject(const std::string& id)
    {
        return InRequest(kAdmin, [&] {
            HObject* report = FindReport(static_cast<uint32_t>(std::stoul(id)));
            return std::string(report ? report->GetProperty("Subject")->GetString() : "(none)");
        });
    }
    // The working draft lives in the session, under the page's draft key.
    static void StartDraft()
    {
        GetQVSystem()->GetOrCreateSession(false);
        GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("1-report");
    }
    Parameters RID(const std::string& id) { return {{"RID", IntegerValue(std::stoi(id))}}; }
    // One call as hanako, an ordinary user other than taro, from her
    // posted form; with draft, in the page's draft of her session.
    std::string AsHanako(const char* method, const Parameters& parameters, const std::vector<HValue>& arguments,
                         bool draft)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs["hanako"]);
            system.formPost = true;
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            HQVScriptHost host;
            SetScriptHost(&host);
            if (draft)
                StartDraft();
            Note(Call("Report", method, parameters, arguments));
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
};

} // namespace

TEST_F(ReportCommand, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    ExpectEveryNameInAnyCase("Report", {
        {"GetDraft", 0},          {"ClearDraft", 0},        {"InitDraft", 0},         {"SetDraft", 0},
        {"CheckDraft", 0},        {"SetDraftNotify", 0},    {"SetDraftCompany", 0},   {"EntryDraftReport", 0},
        {"ModifyDraftReport", 0}, {"DeleteDraftReport", 0}, {"Entry", 0},             {"Modify", 0},
        {"Delete", 0},            {"AddNotify", 0},         {"RemoveNotify", 0},      {"AddComment", 0},
        {"DeleteComment", 0},     {"Public", 0},            {"Private", 0},           {"CleanNotifiedData", 0},
        {"Read", 0},              {"Subscribe", 0},         {"Unsubscribe", 0},       {"SetException", 0},
        {"IsException", 2},       {"SetPersonalView", 0},   {"ClearPersonalArgs", 0}, {"GetPersonalArg", 1},
        {"SetPersonalArg", 2},    {"SetFixedItem", 0},      {"AddItem", 0},           {"ModifyItem", 0},
        {"DeleteItem", 0},        {"AddQuery", 0},          {"ModifyQuery", 0},       {"DeleteQuery", 0},
        {"SetSearchCondition", 0}, {"GetSearchDraft", 0},   {"IsManager", 0},         {"AccessManage", 0},
        {"SetManager", 0},        {"AccessRead", 0},        {"IsAccess", 0},          {"DeleteAll", 0},
        {"ImportCSV", 0},         {"GetCreatorQuery", 0},   {"SetNotify", 0},         {"ContainsUser", 0},
        {"SearchScheduleDate", 1}, {"RemoveDraftCompany", 1}, {"IsNoUpdateNotify", 1}, {"SimpleReply", 0},
    });
}

TEST_F(ReportCommand, AReportWrittenFromTheDraftIsReadByItsMembersOnly)
{
    const std::string id = Write(kUser, "Visit to Tanaka", true, {userIDs["hanako"]});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(Subject(id), "Visit to Tanaka");
    EXPECT_EQ(Report(kUser, "IsAccess", {}, {IntegerValue(std::stoi(id))}), "1");
    EXPECT_EQ(Report(kUser, "ContainsUser", RID(id)), "1");
    // Nobody outside a private report reads it, the administrator
    // neither.
    EXPECT_EQ(Report(kAdmin, "AccessRead", {}, {IntegerValue(std::stoi(id))}), "code 16702");
    EXPECT_EQ(Report(kGuest, "AccessRead", {}, {IntegerValue(std::stoi(id))}), "code 10102");

    // A comment, then the read mark, from the writer.
    EXPECT_EQ(Report(kUser, "AddComment", {{"RID", IntegerValue(std::stoi(id))}, {"Comment", TextValue("Thanks")}}),
              "(null)");
    EXPECT_EQ(Report(kUser, "Read", RID(id)), "(null)");
}

TEST_F(ReportCommand, SharedReportsChangeOnlyForTheirWriterFromThePostedForm)
{
    // The administrator's account writes a public report; taro is no
    // member of it.
    const std::string id = Write(kAdmin, "Quarterly", false, {userIDs["admin"]});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    const auto before = StoreRows();
    for (const char* method : {"Delete", "Private", "Public"}) {
        EXPECT_EQ(Report(kGuest, method, RID(id)), "code 10102") << method;
        EXPECT_EQ(Report(kAdminWithoutForm, method, RID(id)), "code 14011") << method;
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, [&] { Call("Report", method, RID(id)); }), 14011)
                << method << " from " << kRequestNames[forgery];
    }
    EXPECT_EQ(Report(kUser, "Delete", RID(id)), "code 10103");
    EXPECT_EQ(Report(kUser, "Public", RID(id)), "code 10103");
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    EXPECT_EQ(Subject(id), "Quarterly");
    EXPECT_EQ(Report(kAdmin, "Delete", RID(id)), "(null)");
    EXPECT_EQ(Subject(id), "(none)");
}

TEST_F(ReportCommand, TheFormAndTheQueriesChangeOnlyForManagersFromThePostedForm)
{
    const Parameters item = {{"Name", TextValue("Outcome")}, {"Type", TextValue("Text")},
                             {"Cols", IntegerValue(40)},     {"Rows", IntegerValue(3)}};
    const Parameters query = {{"Name", TextValue("Mine")}, {"CC", IntegerValue(0)}};
    const auto before = StoreRows();
    for (const auto& [method, parameters] : std::vector<std::pair<const char*, Parameters>>{
             {"AddItem", item}, {"AddQuery", query}, {"SetFixedItem", {{"Item", TextValue("Partner")}}}}) {
        EXPECT_EQ(Report(kGuest, method, parameters), "code 10102") << method;
        EXPECT_EQ(Report(kAdminWithoutForm, method, parameters), "code 14011") << method;
        EXPECT_EQ(From(kPostWithoutKey, [&] { Call("Report", method, parameters); }), 14011) << method;
    }
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    // Without a list of managers every user manages; with one, only they.
    EXPECT_GT(std::atoi(Report(kUser, "AddItem", item).c_str()), 0);
    EXPECT_EQ(Report(kAdmin, "SetManager",
                     {{"Authorize", IntegerValue(1)}, {"Managers", IntegerValue(static_cast<int32_t>(userIDs["admin"]))}}),
              "(null)");
    EXPECT_EQ(Report(kUser, "IsManager"), "(null)");
    EXPECT_EQ(Report(kUser, "AccessManage"), "code 16701");
    EXPECT_EQ(Report(kUser, "AddItem", item), "code 16701");
    EXPECT_EQ(Report(kUser, "SetManager", {{"Authorize", IntegerValue(0)}}), "code 16701");
    EXPECT_GT(std::atoi(Report(kAdmin, "AddQuery", query).c_str()), 0);
}

TEST_F(ReportCommand, GuardsRefuseWithoutTheirReportAndSmallMethodsKeepTheirRules)
{
    // A page guard with nothing to guard refuses instead of passing.
    EXPECT_EQ(Report(kUser, "AccessRead"), "code 16702");
    EXPECT_EQ(Report(kUser, "AccessRead", {}, {IntegerValue(999999)}), "code 16702");
    EXPECT_EQ(Report(kUser, "IsAccess"), "0");
    EXPECT_EQ(Report(kUser, "IsException", {}, {Day(2026, 12, 28)}), "(null)");
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            StartDraft();
                            return Call("Report", "RemoveDraftCompany", {}, {TextValue("12  34")});
                        }),
              "1");
    EXPECT_EQ(Report(kUser, "GetPersonalArg", {}, {TextValue("Never")}), "(null)");
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            Call("Report", "SetPersonalArg", {}, {TextValue("Tab")});
                            Call("Report", "SetPersonalArg", {}, {TextValue("   "), TextValue("x")});
                            Call("Report", "SetPersonalArg", {}, {TextValue("Sort"), TextValue("Date")});
                            return Call("Report", "GetPersonalArg", {}, {TextValue("Tab")}) + "|" +
                                   Call("Report", "GetPersonalArg", {}, {TextValue("Sort")});
                        }),
              "(null)|Date");
    // Deleting old reports needs a date, not a time stamp.
    EXPECT_EQ(Report(kAdmin, "DeleteAll", {{"DeleteDate", HValue().SetTimeStamp(1798426800)}}), "code 10401");
    EXPECT_EQ(Report(kUser, "DeleteAll", {{"DeleteDate", Day(2020, 1, 1)}}), "code 10104");
}

// Taro's private report, of which hanako is neither writer, notified nor
// member: each method that reads or changes it, called by a guest, by
// hanako and by taro. The guest and hanako are refused with their codes
// (the questions answer as for no report) and change no store; taro's
// calls pass.
TEST_F(ReportCommand, AnotherUsersPrivateReportIsRefusedAndUnchanged)
{
    const std::string id = Write(kUser, "Private visit", true, {userIDs["taro"]});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    const HValue rid = IntegerValue(std::stoi(id));
    const HValue admin = IntegerValue(static_cast<int32_t>(userIDs["admin"]));
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        bool draft;  // in the page's draft
        const char* guest;
        const char* stranger;
        const char* owner;
    } rows[] = {
        {"AccessRead", {}, {rid}, false, "code 10102", "code 16702", "(null)"},
        {"IsAccess", {}, {rid}, false, "0", "0", "1"},
        {"ContainsUser", {{"RID", rid}}, {}, false, "(null)", "(null)", "1"},
        {"IsNoUpdateNotify", {}, {rid}, false, "(null)", "(null)", "(null)"},
        {"SearchScheduleDate", {}, {rid}, false, "(null)", "(null)", "(null)"},
        // hanako's own draft starts empty: nothing of the report reaches it.
        {"InitDraft", {{"RID", rid}}, {}, true, "code 10102", "(null)", "(null)"},
        {"Read", {{"RID", rid}}, {}, false, "code 10102", "code 16702", "(null)"},
        {"Subscribe", {{"RID", rid}}, {}, false, "code 10102", "code 16702", "(null)"},
        {"Unsubscribe", {{"RID", rid}}, {}, false, "code 10102", "code 16702", "(null)"},
        {"AddComment", {{"RID", rid}, {"Comment", TextValue("Noted")}}, {}, false, "code 10102", "code 16702",
         "(null)"},
        // Simple replies are off on a report written without them.
        {"SimpleReply", {{"rRID", rid}, {"FRID", IntegerValue(0)}, {"Value", TextValue("1")}}, {}, false,
         "code 10102", "code 16702", "code 10103"},
        // The administrator's account is notified: hanako still is not.
        {"AddNotify", {{"RID", rid}, {"Notify", admin}}, {}, false, "code 10102", "code 16702", "(null)"},
        {"SetNotify", {{"RID", rid}, {"Notify", admin}}, {}, false, "code 10102", "code 16702", "1"},
        {"RemoveNotify", {{"RID", rid}, {"Notify", admin}}, {}, false, "code 10102", "code 16702", "(null)"},
        {"Public", {{"RID", rid}}, {}, false, "code 10102", "code 10103", "(null)"},
        // Public now, so hanako reads it, but only its people make it private.
        {"Private", {{"RID", rid}}, {}, false, "code 10102", "code 16703", "(null)"},
        {"Delete", {{"RID", rid}}, {}, false, "code 10102", "code 10103", "(null)"},
    };
    std::vector<std::string> answers;
    std::vector<std::string> changedByRefusal;
    for (const auto& row : rows) {
        for (const Actor actor : {kGuest, kUser}) {
            const auto before = StoreRows();
            answers.push_back(actor == kGuest ? InRequest(kGuest,
                                                          [&] {
                                                              if (row.draft)
                                                                  GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("1-report");
                                                              return Call("Report", row.method, row.parameters, row.arguments);
                                                          })
                                              : AsHanako(row.method, row.parameters, row.arguments, row.draft));
            if (StoreRows() != before && !row.draft)
                changedByRefusal.push_back(std::string(row.method) + (actor == kGuest ? " as a guest" : " as hanako"));
        }
        answers.push_back(InRequest(kUser, [&] {
            if (row.draft)
                StartDraft();
            return Call("Report", row.method, row.parameters, row.arguments);
        }));
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(answers[3 * i], rows[i].guest) << rows[i].method << " as a guest";
        EXPECT_EQ(answers[3 * i + 1], rows[i].stranger) << rows[i].method << " as hanako";
        EXPECT_EQ(answers[3 * i + 2], rows[i].owner) << rows[i].method << " as taro";
    }
    EXPECT_EQ(changedByRefusal, std::vector<std::string>{});
    EXPECT_EQ(Subject(id), "(none)") << "taro's own form deleted it at the end";
}

// Deleting the old reports of everybody is the administrator's, from the
// session's own form only: without it and from every request another site
// can forge it is refused and nothing changes.
TEST_F(ReportCommand, DeletingOldReportsNeedsTheAdministratorsForm)
{
    const std::string id = Write(kUser, "Old visit", false, {userIDs["taro"]});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    const Parameters later = {{"DeleteDate", Day(2030, 1, 1)}};
    // The page's name "DeleteDate" is read through the script host.
    const auto deleteAll = [&] {
        HQVScriptHost host;
        SetScriptHost(&host);
        Call("Report", "DeleteAll", later);
        SetScriptHost(nullptr);
    };
    const auto before = StoreRows();
    EXPECT_EQ(Report(kGuest, "DeleteAll", later), "code 10102");
    EXPECT_EQ(Report(kAdminWithoutForm, "DeleteAll", later), "code 14011");
    for (const Request forgery : kForgeries)
        EXPECT_EQ(From(forgery, deleteAll), 14011) << kRequestNames[forgery];
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    EXPECT_EQ(Subject(id), "Old visit");
    EXPECT_EQ(From(kPostWithKey, deleteAll), 0);
    EXPECT_EQ(Subject(id), "(none)");
}

// The CSV import as the import page runs it, in a request of its own with
// every store on the request's shared transaction: the file an earlier
// request stored (written by Python's csv module) becomes reports.
TEST_F(ReportCommand, ACsvFileImportsAsReportsInARequest)
{
    const std::string folder = scratch / "tx5/file/Report";
    std::filesystem::create_directories(folder);
    const std::string taro = std::to_string(userIDs["taro"]);
    ASSERT_TRUE(WritePythonCsvRows({{"Subject", "Writer", "Group", "Time", "Companies", "Partner", "Members", "Date"},
                                    {"Imported visit", "#" + taro, "", "2026/12/1 10:00", "", "Tanaka", "taro",
                                     "2026/12/1"}},
                                   folder + "/Report", "utf-8"));
    EXPECT_EQ(InRequest(kUser,
                        [&] {
                            StartDraft();
                            return Call("Report", "ImportCSV",
                                        {{"fencoding", TextValue("UTF-8")}, {"ItemName", IntegerValue(1)}});
                        }),
              "(null)");
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            std::string subjects;
                            auto* reports = InterfaceOf<HCollection>(GetReports());
                            for (HIterator* it = reports ? reports->GetIterator() : nullptr; it && it->HasNext();)
                                subjects += it->GetNext()->GetProperty("Subject")->GetString();
                            return subjects;
                        }),
              "Imported visit");
}
