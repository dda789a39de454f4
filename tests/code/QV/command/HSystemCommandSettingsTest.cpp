// The command object "System" as the administration pages call it for the
// installation's settings, the imports, uploads and request-parameter
// helpers, one request per step in a scratch installation: every name of
// those rows in any letter case, too few arguments changing nothing, every
// change of a setting refused to all but the administrator's posted form,
// the maintenance window's file, and the settings as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/batch/MaintenanceFile.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/root/HValueVector.h"
#include "TXTools/files/HFile.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"
#include "script/HScript.h"

namespace {

// Each test starts from a main store holding the accounts admin, taro and hanako, sends its steps
// as requests, and then checks two things: the answer text, and what Stored or MaintFile finds on
// disk afterwards. The second check matters because several handlers give the same "(null)"
// whether or not they wrote something.
class SystemCommandSettings : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // The tests look these accounts up in userIDs by name, so a test that needs a further user
        // has to have it created here first.
        MakeMainStore({}, {"admin", "taro", "hanako"});
    }
    // The decimal text serves both as a parameter name, as SetSupportUser expects it, and as the
    // file name of a user's personal store.
    static std::string Id(uint32_t id) { return std::to_string(id); }
    std::string Data() const { return scratch.Path() + "/tx5/data"; }
    // A property of an object below the main store's root: path is the
    // chain of child names from the root ("Config/MailConfig").
    std::string Stored(const std::string& path, const char* name)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* object = nullptr;
            size_t start = 0;
            // One child name is taken per turn. For "Config/MailConfig" the first turn ends at 6
            // and asks the store for Config, the second starts at 7 and asks that object for
            // MailConfig. After the last slash find gives npos, which min cuts to the length 17,
            // so start becomes 18 and the loop ends. Because the comparison is <=, even an empty
            // path makes one lookup, and object is never null below the loop.
            while (start <= path.size()) {
                const size_t end = std::min(path.find('/', start), path.size());
                const std::string child = path.substr(start, end - start);
                object = object ? object->GetObject(child.c_str()) : store.GetObject(child.c_str());
                if (!object)
                    return std::string("(none)");
                start = end + 1;
            }
            const HValue* value = object->GetProperty(name);
            // Three outcomes stay distinguishable: "(none)" for a missing object on the path,
            // "(unset)" for a property without a value, and an empty text for a property that was
            // stored empty.
            return value->GetTag() == HValue::kEmpty ? std::string("(unset)") : std::string(value->GetString());
        });
    }
    std::string MaintFile()
    {
        // The file is read whole and in binary, so two results compare byte for byte. "(none)"
        // means that it could not be opened; a file that exists but is empty gives an empty text.
        std::ifstream in(Data() + "/maint", std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
    }
};

// The first table proves that a handler is reached, mostly through an answer that only the handler
// would give. The second proves the opposite for wrong names and short argument lists, with a
// snapshot of the store around the whole table.
TEST_F(SystemCommandSettings, EveryNameInAnyCaseUnknownNamesAndTooFewArguments)
{
    ExpectEveryRowFound("System");
    // FileExist needs a real file to answer "1". The temporary stream is closed at the end of this
    // statement, so the file is complete before any request looks for it.
    std::ofstream(scratch / "tx5/tmp/present") << "x";
    const std::string present = scratch.Path() + "/tx5/tmp/present";
    // Each call reaches its handler, which the answer or the request after
    // it shows: most of the changes by the refusal of a guest.
    struct Case {
        const char* method;
        Actor actor;
        Parameters parameters;
        std::vector<HValue> arguments;
        // Holds the answer of the call with the text of after joined to it: "(null) footer off" is
        // "(null)" from SetFrameView followed by " footer off" from the check.
        std::string answer;
        // Runs in the same request directly after the call, for handlers whose effect is a request
        // parameter or the state of the script and therefore cannot be looked up in the store
        // later. An empty function means that the answer alone is compared.
        std::function<std::string()> after = nullptr;
    };
    const std::vector<Case> cases = {
        {"SetCompanyInformation", kGuest, {}, {}, "code 10102"},
        {"SetMaintenanceTime", kGuest, {}, {}, "code 10102"},
        {"InitMaintenanceTime", kUser, {}, {}, "(null) text []",
         [] { return std::string(" text [") + RequestParameter("Text").GetString() + "]"; }},
        {"SetSupportUser", kGuest, {}, {}, "code 10102"},
        {"SetSupportInformation", kGuest, {}, {}, "code 10102"},
        {"SetInternetConnection", kAdmin, {}, {}, "(null)"},
        {"SetFrameView", kUser, {{"Page", TextValue("mailprint")}}, {}, "(null) footer off",
         [] { return std::string(GetScript().IsFooterDone() ? " footer off" : " footer on"); }},
        {"SwitchPersonal", kGuest, {}, {IntegerValue(1)}, "0"},
        {"CloseDatabase", kUser, {}, {TextValue("")}, "0"},
        {"ReopenQuadenDatabaseInMemory", kUser, {}, {}, "(null)"},
        {"GetSystemMailConfig", kGuest, {}, {}, "code 10102"},
        {"SetSystemMailAccount", kGuest, {}, {}, "code 10102"},
        {"SetSystemMailAvailable", kGuest, {}, {}, "code 10102"},
        {"GetSystemMailAccountCode", kGuest, {}, {}, "---------------"},
        {"SetLoginURL", kGuest, {}, {}, "code 10102"},
        {"IsOdd", kGuest, {}, {IntegerValue(3)}, "1"},
        {"FileExist", kUser, {}, {TextValue(present.c_str())}, "1"},
        {"IsBatchMaintenance", kUser, {}, {}, "(null)"},
        {"SetCustomizeJS", kGuest, {}, {}, "code 10102"},
        {"SetLibraryMode", kGuest, {}, {IntegerValue(1)}, "code 10102"},
        {"SetSimpleReplyConfiguration", kGuest, {}, {}, "code 10102"},
        {"GetSimpleReplyName", kGuest, {}, {}, "いいね！"},
        {"IsAllowedMIMEType", kGuest, {}, {TextValue("image/png")}, "1"},
        {"ImportLinkCSV", kGuest, {}, {}, "code 10102"},
        {"ImportUserData", kGuest, {}, {}, "code 10102"},
        {"ImportMailAccount", kGuest, {}, {}, "code 10102"},
        {"ParseParameter", kGuest, {}, {TextValue("zz=5")}, "(null) zz [5]",
         [] { return std::string(" zz [") + RequestParameter("ZZ").GetString() + "]"; }},
        {"Upload", kGuest, {}, {TextValue("File"), TextValue("Calendar"), TextValue("Schedule")}, "code 10102"},
        {"SetIDDraft", kAdmin, {}, {}, "0"},
        {"GetIDDraft", kUser, {}, {}, "code 501"},
        {"SetCSVItem", kAdmin, {}, {}, "0"},
        {"GetCSVDraft", kUser, {}, {}, "code 501"},
    };
    for (const Case& c : cases) {
        // Each spelling gets a request of its own, so a parameter set under one spelling cannot
        // make the next one pass.
        for (const std::string& name : LetterCases(c.method)) {
            const std::string answer = InRequest(c.actor, [&] {
                const std::string got = Call("System", name.c_str(), c.parameters, c.arguments);
                return got + (c.after ? c.after() : "");
            });
            EXPECT_EQ(answer, c.answer) << name;
        }
    }
    // GetQueryString fills the list it is given.
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            // The handler writes into this list and the test counts it afterwards,
                            // so the list must outlive the call. That is also why the command
                            // object is called directly here instead of through Call, which gives
                            // back only text.
                            HValueVector list;
                            RequestParameters parameters;
                            parameters.Set("A", "1");
                            HArgs args;
                            args.Add(HValue().SetObject(&list));
                            GetQVSystem()->GetObject("Command")->GetObject("System")->Call("getquerySTRING", args);
                            return std::to_string(list.GetCount());
                        }),
              "2");

    // Unknown names, too few arguments and arguments of an unusable kind
    // answer null (SwitchPersonal false) and change nothing.
    const std::map<std::string, std::string> before = StoreRows();
    // The wrong names are close to real ones: one letter too many, a blank in front, the command
    // object's own name, and nothing at all. The argument 3 is odd, so a lookup that matched a
    // prefix or trimmed the name would reach IsOdd and answer "1" instead of "(null)".
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } refused[] = {
        {"IsOdds", {IntegerValue(3)}, "(null)"},
        {" IsOdd", {IntegerValue(3)}, "(null)"},
        {"System", {}, "(null)"},
        {"", {}, "(null)"},
        {"FileExist", {}, "(null)"},
        {"CloseDatabase", {}, "(null)"},
        {"SetLibraryMode", {}, "(null)"},
        {"ParseParameter", {}, "(null)"},
        {"Upload", {TextValue("File"), TextValue("Calendar")}, "(null)"},
        {"GetQueryString", {}, "(null)"},
        {"GetQueryString", {TextValue("list")}, "(null)"},
        {"SwitchPersonal", {}, "0"},
    };
    // The administrator asks, so that a refusal for missing rights cannot be mistaken for the
    // refusal of the name or the arguments.
    for (const auto& c : refused)
        EXPECT_EQ(Answer(kAdmin, "System", c.method, {}, c.arguments), c.answer) << '"' << c.method << '"';
    EXPECT_EQ(StoreRows(), before);
    // SetLibraryMode without its argument must not be taken as mode 0 or 1; the property has no
    // value at this point.
    EXPECT_EQ(Stored("Config", "LibraryMode"), "(unset)");
}

// Each change is wrapped as a function, so that one helper can put all of them through the same
// refusals. Some are then sent as the administrator's form, to show that the refusals did not come
// from a call that could never work.
TEST_F(SystemCommandSettings, EveryChangeOfASettingIsTheAdministratorsPostedForm)
{
    // Both folders have to exist beforehand: an output stream creates no directories, so the link
    // file below could not be written, and the entry Library is expected in tx5/module once the
    // library mode is on.
    std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    std::filesystem::create_directories(scratch / "tx5/module");
    std::ofstream(scratch / "tx5/file/Quaden/Link", std::ios::binary) << "Wiki,https://wiki.example/,\r\n";
    // The inner lambda copies the method, parameters and arguments. They are parameters of the
    // outer lambda and end with it, while the returned function is run much later, so capturing
    // them by reference would leave it with dangling references.
    const auto call = [](const char* method, Parameters parameters = {}, std::vector<HValue> arguments = {}) {
        return [=] { Call("System", method, parameters, arguments); };
    };
    // The text in front only labels a failure. SetMaintenanceTime is listed twice because setting
    // and cancelling a window are separate changes, and both need the check. Upload is listed with
    // the folder Quaden, the one that the link import reads from.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"SetCompanyInformation", call("SetCompanyInformation", {{"Name", TextValue("Tarvex")}})},
        {"SetMaintenanceTime",
         call("SetMaintenanceTime", {{"SetHour", IntegerValue(1)}, {"EndHour", IntegerValue(2)}})},
        {"SetMaintenanceTime Cancel", call("SetMaintenanceTime", {{"Cancel", TextValue("1")}})},
        {"SetSupportUser", call("SetSupportUser", {{"5", TextValue("on")}})},
        {"SetSupportInformation", call("SetSupportInformation", {{"Name", TextValue("Support")}})},
        {"SetSystemMailAccount", call("SetSystemMailAccount", {{"Mail", TextValue("x@example.jp")}})},
        {"SetSystemMailAvailable", call("SetSystemMailAvailable", {{"ScheduleMail", IntegerValue(1)}})},
        {"SetLoginURL", call("SetLoginURL", {{"LoginURL", TextValue("https://qv.example/")}})},
        {"SetCustomizeJS", call("SetCustomizeJS", {{"CustomizeJSFileEnable", TextValue("all")}})},
        {"SetLibraryMode", call("SetLibraryMode", {}, {IntegerValue(1)})},
        {"SetSimpleReplyConfiguration",
         call("SetSimpleReplyConfiguration", {{"SimpleReplyConfig", TextValue("1")}})},
        {"ImportLinkCSV", call("ImportLinkCSV", {{"fencoding", TextValue("UTF-8")}})},
        {"ImportMailAccount", call("ImportMailAccount", {{"fencoding", TextValue("UTF-8")}})},
        {"ImportUserData", call("ImportUserData", {{"ID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))}})},
        {"Upload to the administration's folder",
         call("Upload", {}, {TextValue("File"), TextValue("Quaden"), TextValue("Link")})},
    };
    // The maintenance window is kept in a file and not in the store, so it needs a comparison of
    // its own around the refused calls.
    const std::string maint = MaintFile();
    for (const auto& [what, change] : changes) {
        // Adds the label to every failure reported inside the helper, which would otherwise name
        // only the helper's own line.
        SCOPED_TRACE(what);
        ExpectOnlyTheAdministratorsForm(change);
    }
    EXPECT_EQ(MaintFile(), maint);
    // The import removes its file when it succeeds, so the file still being here shows that none
    // of the refused attempts got that far. It also has to be here for the accepted import that
    // follows.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Quaden/Link")) << "a refused import removed its file";

    // The administrator's form does them.
    EXPECT_EQ(Answer(kAdmin, "System", "ImportLinkCSV", {{"fencoding", TextValue("UTF-8")}}), "0");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Quaden/Link")) << "the imported file goes";
    // Switching the mode on has two effects, the property in Config and the entry Library under
    // tx5/module, and both are checked.
    EXPECT_EQ(Answer(kAdmin, "System", "SetLibraryMode", {}, {IntegerValue(1)}), "(null)");
    EXPECT_EQ(Stored("Config", "LibraryMode"), "1");
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/module/Library"));
    // Mode 0 leaves the property without a value instead of storing a 0, so whoever reads it must
    // treat an unset LibraryMode as off.
    EXPECT_EQ(Answer(kAdmin, "System", "SetLibraryMode", {}, {IntegerValue(0)}), "(null)");
    EXPECT_EQ(Stored("Config", "LibraryMode"), "(unset)");
}

// The steps build on one another: the settings object read at the end must show the address that
// the login form stored before it.
TEST_F(SystemCommandSettings, TheSystemMailSettingsAndTheLoginURL)
{
    // No parameters: all six switches false.
    EXPECT_EQ(Answer(kAdmin, "System", "SetSystemMailAvailable"), "(null)");
    // Property names in the order that expected below relies on; the two arrays are matched by
    // index and must be changed together. A parameter such as ZURL is stored as AvailableZURL.
    const char* const switches[] = {"AvailableTelmemoForward", "AvailableScheduleMail", "AvailableZURL",
                                    "AvailableZERIKConfig",    "AvailableLibraryMail",  "AvailableWorkFlowMail"};
    // The stored form of a truth value is taken from HValue itself, so the test does not depend on
    // how true and false are written as text.
    const std::string falseText = HValue(GetFalseValue()).GetString();
    const std::string trueText = HValue(GetTrueValue()).GetString();
    for (const char* name : switches)
        EXPECT_EQ(Stored("Config/MailConfig", name), falseText) << name;
    // Any number other than 0 switches on, negative ones included, and a parameter that is absent
    // counts as off. Here 1 and -4 give true, LibraryMail with 0 gives false, and the three
    // switches that are not sent are false as well.
    EXPECT_EQ(Answer(kAdmin, "System", "SetSystemMailAvailable",
                     {{"TelmemoForward", IntegerValue(1)}, {"ZURL", IntegerValue(-4)}, {"LibraryMail", IntegerValue(0)}}),
              "(null)");
    const bool expected[] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Stored("Config/MailConfig", switches[i]), expected[i] ? trueText : falseText) << switches[i];

    // Both addresses are trimmed of blanks at both ends.
    EXPECT_EQ(Answer(kAdmin, "System", "SetLoginURL",
                     {{"LoginURL", TextValue(" \thttps://qv.example/qv.cgi \r\n")}, {"RemoteURL", TextValue("  ")}}),
              "(null)");
    EXPECT_EQ(Stored("Config/MailConfig", "URL"), "https://qv.example/qv.cgi");
    // Two blanks trim to nothing, and that nothing is stored: the property holds an empty text and
    // is not "(unset)".
    EXPECT_EQ(Stored("Config/MailConfig", "RemoteURL"), "");

    // The settings object is the administrator's to read.
    EXPECT_EQ(Answer(kUser, "System", "GetSystemMailConfig"), "code 10104");
    // A guest is refused with 10102 and a logged-in user without the right with 10104. The
    // administrator's answer is an object, so the call is made directly and its URL is read while
    // the request is still running.
    EXPECT_EQ(InRequest(kAdmin,
                        [] {
                            HArgs args;
                            const HValue* answer =
                                GetQVSystem()->GetObject("Command")->GetObject("System")->Call("GetSystemMailConfig", args);
                            HObject* config = answer->GetObject();
                            return std::string(config ? config->GetProperty("URL")->GetString() : "(none)");
                        }),
              "https://qv.example/qv.cgi");
}

// Covers three forms that share the rule that a value is stored only under its fixed place: the
// company in Quaden, the contacts and support data below Config/Support.
TEST_F(SystemCommandSettings, TheCompanyAndTheSupportInformation)
{
    EXPECT_EQ(Answer(kAdmin, "System", "SetCompanyInformation",
                     {{"Name", TextValue(" 株式会社タルベックス ")},
                      {"URL", TextValue("  https://www.example.jp/ ")},
                      {"Memo", TextValue("本社")}}),
              "(null)");
    EXPECT_EQ(Stored("Quaden", "Name"), " 株式会社タルベックス ") << "the name is stored as it came";
    // Unlike the name, the address loses its blanks at the ends: two in front and one behind are
    // gone.
    EXPECT_EQ(Stored("Quaden", "URL"), "https://www.example.jp/");
    EXPECT_EQ(Stored("Quaden", "Memo"), "本社");
    // A URL of a scheme that is not allowed changes nothing.
    const std::map<std::string, std::string> before = StoreRows();
    // The name in this form would be acceptable by itself. The equal snapshots show that the form
    // is refused as a whole and that the name is not written before the address has been checked.
    EXPECT_EQ(Answer(kAdmin, "System", "SetCompanyInformation",
                     {{"Name", TextValue("Other")}, {"URL", TextValue("javascript:alert(1)")}}),
              "code 14005");
    EXPECT_EQ(StoreRows(), before);

    // The support contacts: the parameters named by digits alone whose
    // value is not empty, in request order.
    EXPECT_EQ(Answer(kAdmin, "System", "SetSupportUser",
                     {{Id(userIDs["hanako"]), TextValue("on")},
                      {"x1", TextValue("on")},
                      {Id(userIDs["taro"]), TextValue("")},
                      {Id(userIDs["admin"]), IntegerValue(1)}}),
              "(null)");
    // Of the four parameters two are left: x1 contains a letter and taro's value is empty. Hanako
    // comes before admin because the form sent her first, although admin is the first account
    // made.
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            auto* ids = InterfaceOf<HVector>(
                                store.GetObject("Config")->GetObject("Support")->GetObject("UIDs"));
                            std::string text;
                            // If the list is missing, ids is null and the loop does not run, so
                            // the comparison fails with an empty text instead of following a null
                            // pointer.
                            for (int32_t i = 0; ids && i < ids->GetCount(); ++i)
                                text += std::to_string(ids->GetAt(i)->GetInt()) + ",";
                            return text;
                        }),
              Id(userIDs["hanako"]) + "," + Id(userIDs["admin"]) + ",");

    EXPECT_EQ(Answer(kAdmin, "System", "SetSupportInformation",
                     {{"Name", TextValue("サポート係")}, {"Yomi", TextValue("さぽーと")}, {"ServerOS", TextValue("Linux")},
                      {"Ver", TextValue("10.8")}}),
              "(null)");
    EXPECT_EQ(Stored("Config/Support", "Name"), "サポート係");
    // The form is split over two objects: the name stays on Support itself, while the details of
    // the server go to its child Hidden.
    EXPECT_EQ(Stored("Config/Support/Hidden", "ServerOS"), "Linux");
    // This parameter changes its name on the way: it is sent as Ver and stored as Version.
    EXPECT_EQ(Stored("Config/Support/Hidden", "Version"), "10.8");
}

// The window lives in one file that all steps here share, so their order counts: set, read back,
// try bad and good times, then cancel.
TEST_F(SystemCommandSettings, TheMaintenanceWindow)
{
    const Parameters window = {{"SetHour", IntegerValue(1)},
                               {"SetMinute", IntegerValue(30)},
                               {"EndHour", IntegerValue(5)},
                               {"EndMinute", IntegerValue(0)},
                               {"Text", TextValue("点検中")}};
    EXPECT_EQ(Answer(kAdmin, "System", "SetMaintenanceTime", window), "(null)");
    int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
    HBasicString<> text;
    // An assertion that ends the test, because without a window the four numbers below would still
    // be the zeros they started with. Reading through ReadMaintWindow shows that the file has the
    // form which its other readers understand.
    ASSERT_TRUE(ReadMaintWindow(Data().c_str(), startHour, startMinute, endHour, endMinute, text, 0));
    EXPECT_EQ(std::to_string(startHour) + ":" + std::to_string(startMinute) + "-" + std::to_string(endHour) + ":" +
                  std::to_string(endMinute) + " " + text.GetText(),
              "1:30-5:0 点検中");

    // The form is filled from the stored window.
    const auto filled = [] {
        // Reads the request's parameters, so it has to run in the same request as
        // InitMaintenanceTime and after it. A parameter that was not filled reads as an empty
        // text.
        std::string text;
        for (const char* name : {"SetHour", "SetMinute", "EndHour", "EndMinute", "Text"})
            text += std::string(name) + "=" + RequestParameter(name).GetString() + ";";
        return text;
    };
    EXPECT_EQ(InRequest(kAdmin, [&] {
                            // The call gets a statement of its own because the operands of + may
                            // be evaluated in any order; in one expression filled() could run
                            // before the parameters are set.
                            const std::string answer = Call("System", "InitMaintenanceTime");
                            return answer + " " + filled();
                        }),
              "(null) SetHour=1;SetMinute=30;EndHour=5;EndMinute=0;Text=点検中;");

    // Bad times are refused and leave the stored window.
    std::string stored = MaintFile();
    // The end must be later than the start on the same day, so 22:00-6:00 and 3:00-3:00 both give
    // 10414. An end of 24:00 is allowed and makes a whole day possible. 24:01-24:30 is in order
    // but beyond the day and gives 10405, as does the hour -1; the minute 60 gives 10406. The last
    // row shows that a good window is still accepted after the refusals.
    const struct {
        int startHour, startMinute, endHour, endMinute;
        const char* answer;
    } times[] = {
        {22, 0, 6, 0, "code 10414"},  {0, 0, 24, 0, "(null)"},     {0, 0, 23, 60, "code 10406"},
        {24, 1, 24, 30, "code 10405"}, {-1, 0, 2, 0, "code 10405"}, {3, 0, 3, 0, "code 10414"},
        {1, 30, 5, 0, "(null)"},
    };
    for (const auto& t : times) {
        const std::string answer =
            Answer(kAdmin, "System", "SetMaintenanceTime",
                   {{"SetHour", IntegerValue(t.startHour)}, {"SetMinute", IntegerValue(t.startMinute)},
                    {"EndHour", IntegerValue(t.endHour)}, {"EndMinute", IntegerValue(t.endMinute)},
                    {"Text", TextValue("点検中")}});
        EXPECT_EQ(answer, t.answer) << t.startHour << ":" << t.startMinute << "-" << t.endHour << ":" << t.endMinute;
        if (answer != "(null)") {
            EXPECT_EQ(MaintFile(), stored);
        }
        // An accepted row moves the baseline: after 0:00-24:00 the following refusals are compared
        // with the whole-day window and no longer with the one set at the start.
        stored = MaintFile();
    }

    // Cancel ends the administrator's window.
    EXPECT_EQ(Answer(kAdmin, "System", "SetMaintenanceTime", {{"Cancel", TextValue("")}}), "(null)");
    // Cancel was sent with an empty value, so its presence decides and not its text. The file is
    // removed and not just emptied, since an empty file would read as an empty text.
    EXPECT_EQ(MaintFile(), "(none)");
    EXPECT_EQ(InRequest(kAdmin, [&] {
                            const std::string answer = Call("System", "InitMaintenanceTime");
                            return answer + " " + filled();
                        }),
              "(null) SetHour=;SetMinute=;EndHour=;EndMinute=;Text=;");
    // With no window at all the answer is null; the next test shows the "1" that a running job's
    // window gives.
    EXPECT_EQ(Answer(kAdmin, "System", "IsBatchMaintenance"), "(null)");
}

// A window can belong to a batch job instead of the administrator. Whether that job still runs is
// told by its log file being held open, so the test plays the job by keeping the log locked and
// later releasing it.
TEST_F(SystemCommandSettings, ABatchJobsWindowStaysWhileTheJobRuns)
{
    // The job holds its log open exclusively, as a running job does.
    const std::string log = scratch.Path() + "/tx5/tmp/backup.log";
    // The owner text names the job's log, which ties the window to the file whose lock shows that
    // the job is alive.
    const std::string owner = "systemtask:" + log;
    HFile job;
    // Without the exclusive lock the job would count as finished and the checks below would test
    // the wrong case, so a failure ends the test here.
    ASSERT_TRUE(job.Open(log.c_str(), HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::TypeBinary |
                                          HFile::ShareExclusive));
    // The window is written directly because it needs the job as its owner; one made by the
    // command would be the administrator's.
    ASSERT_TRUE(SetMaintWindow(Data().c_str(), 0, 0, 0, 0, "backup running", owner.c_str(), 0, false));
    const std::string window = MaintFile();
    EXPECT_EQ(Answer(kAdmin, "System", "IsBatchMaintenance"), "1");

    // The administrator's new window is not written over the job's.
    EXPECT_EQ(Answer(kAdmin, "System", "SetMaintenanceTime",
                     {{"SetHour", IntegerValue(1)}, {"EndHour", IntegerValue(2)}, {"Text", TextValue("x")}}),
              "(null)");
    // The answer "(null)" is the same as for a window that was written, so only the unchanged file
    // shows that the job's window won.
    EXPECT_EQ(MaintFile(), window);
    // Cancel only asks the job to stop.
    EXPECT_EQ(Answer(kAdmin, "System", "SetMaintenanceTime", {{"Cancel", TextValue("1")}}), "(null)");
    EXPECT_EQ(MaintFile(), window);
    // The request to stop is a file beside the log with the ending .end in place of .log. The
    // window itself stays until the job is gone.
    EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "/tx5/tmp/backup.end"));

    // Once the job has gone, Cancel ends its window.
    job.Close();
    // The stop file of the earlier Cancel is cleared away, so that the next result depends only on
    // the log being free again.
    std::filesystem::remove(scratch.Path() + "/tx5/tmp/backup.end");
    EXPECT_EQ(Answer(kAdmin, "System", "SetMaintenanceTime", {{"Cancel", TextValue("1")}}), "(null)");
    EXPECT_EQ(MaintFile(), "(none)");
}

// Everything here is asked by an ordinary user, so these answers need no administrator.
TEST_F(SystemCommandSettings, SmallAnswers)
{
    // The negative number matters because -3 % 2 is -1 in C++, and a comparison with 1 would call
    // it even. A text is read as a number. IsOdd and FileExist answer null for no, while
    // IsAllowedMIMEType answers "0". Media types are matched in any letter case and without their
    // parameters, so "text/plain; charset=Shift_JIS" counts as text/plain. FileExist says no to
    // /tmp, which exists but is a directory.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        Parameters parameters;
        const char* answer;
    } cases[] = {
        {"IsOdd", {IntegerValue(-3)}, {}, "1"},
        {"IsOdd", {IntegerValue(0)}, {}, "(null)"},
        {"IsOdd", {TextValue("7")}, {}, "1"},
        {"IsOdd", {IntegerValue(10)}, {}, "(null)"},
        // Only display-only media may be shown inline.
        {"IsAllowedMIMEType", {TextValue("TEXT/X-Cross-Domain-Policy")}, {}, "0"},
        {"IsAllowedMIMEType", {TextValue("text/html")}, {}, "0"},
        {"IsAllowedMIMEType", {TextValue("image/svg+xml")}, {}, "0"},
        {"IsAllowedMIMEType", {TextValue("application/javascript")}, {}, "0"},
        {"IsAllowedMIMEType", {TextValue("application/octet-stream")}, {}, "0"},
        {"IsAllowedMIMEType", {TextValue("Image/JPEG")}, {}, "1"},
        {"IsAllowedMIMEType", {TextValue("text/plain; charset=Shift_JIS")}, {}, "1"},
        {"IsAllowedMIMEType", {TextValue("application/pdf")}, {}, "1"},
        {"GetSystemMailAccountCode", {}, {}, "---------------"},
        {"CloseDatabase", {TextValue("")}, {}, "0"},
        {"CloseDatabase", {TextValue("NoSuchStore")}, {}, "0"},
        {"FileExist", {TextValue("/no/such/file")}, {}, "(null)"},
        {"FileExist", {TextValue("/tmp")}, {}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kUser, "System", c.method, c.parameters, c.arguments), c.answer)
            << c.method << " " << (c.arguments.empty() ? "" : HValue(c.arguments[0]).GetString());

    // A path with a ".." component is not looked up.
    std::ofstream(scratch / "tx5/file/present") << "x";
    // Both paths lead to the same existing file, so the different answers can come only from the
    // ".." in the second one.
    const std::string inside = scratch.Path() + "/tx5/file/present";
    const std::string around = scratch.Path() + "/tx5/tmp/../file/present";
    EXPECT_EQ(Answer(kUser, "System", "FileExist", {}, {TextValue(inside.c_str())}), "1");
    EXPECT_EQ(Answer(kUser, "System", "FileExist", {}, {TextValue(around.c_str())}), "(null)");

    // The footer notice goes on the listed pages only.
    for (const auto& [page, footer] : std::vector<std::pair<const char*, const char*>>{
             {"MAILPRINT", "off"}, {"inlinefile", "off"}, {"ReportView", "off"}, {"MailPrints", "on"}, {"", "on"}}) {
        // Page names match in any letter case but only as a whole: MAILPRINT switches the footer
        // off, MailPrints with one letter more does not. The script's state is asked inside the
        // request that changed it.
        EXPECT_EQ(InRequest(kUser,
                            [&] {
                                Call("System", "SETFRAMEVIEW", {{"Page", TextValue(page)}});
                                return std::string(GetScript().IsFooterDone() ? "off" : "on");
                            }),
                  footer)
            << page;
    }
}

// The administrator sets the label and an ordinary user reads it, first as the default and then as
// configured.
TEST_F(SystemCommandSettings, TheSimpleReplyButton)
{
    EXPECT_EQ(Answer(kUser, "System", "GetSimpleReplyName"), "いいね！");
    // The name chosen from the list is empty, so the one typed in directly is used.
    EXPECT_EQ(Answer(kAdmin, "System", "SetSimpleReplyConfiguration",
                     {{"SimpleReplyConfig", TextValue("1")},
                      {"SimpleReplyEnable", TextValue("1")},
                      {"SimpleReplyNameSelect", TextValue("")},
                      {"SimpleReplyNameDirect", TextValue("了解")}}),
              "(null)");
    EXPECT_EQ(Stored("Config", "SimpleReplyName"), "了解");
    EXPECT_EQ(Answer(kUser, "System", "GetSimpleReplyName"), "了解");
}

// The answer alone would not prove which store is open, so the request leaves a mark in whatever
// "Personal" now gives, and the test looks for that mark in the file of the user concerned.
TEST_F(SystemCommandSettings, SwitchingToAnotherUsersPersonalStore)
{
    // The switched store is the one the request's "Personal" reads.
    const auto switched = [&](Actor actor, uint32_t id) {
        // After a refused switch the mark must not land in the other user's store; the null check
        // covers a request that has no personal store at all.
        return InRequest(actor, [&] {
            const std::string answer = Call("System", "SwitchPersonal", {}, {IntegerValue(static_cast<int32_t>(id))});
            HObject* personal = GetQVSystem()->GetObject("Personal");
            if (personal)
                personal->SetProperty("Marked", "yes");
            return answer;
        });
    };
    const auto marked = [&](uint32_t id) {
        // The store is read from its own file after the request, so the mark is seen as saved and
        // not as held in memory.
        return ReadStore("personal/" + Id(id) + ".odbx", [](HSQLiteDatabase& store) {
            return std::string(store.GetObject("Personal")->GetProperty("Marked")->GetString());
        });
    };
    // The refused switch has to come before the accepted one, because the mark that the latter
    // leaves in hanako's store would hide a leak.
    EXPECT_EQ(switched(kUser, userIDs["hanako"]), "0");
    EXPECT_EQ(marked(userIDs["hanako"]), "") << "a refused switch opened hanako's store";
    EXPECT_EQ(switched(kAdminWithoutForm, 999999), "0");
    // Asking for an unknown user must not create a store for him, which opening the file without
    // checking the user first could do.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/personal/999999.odbx"));
    // Unlike the changes of a setting, switching needs the administrator but no posted form.
    EXPECT_EQ(switched(kAdminWithoutForm, userIDs["hanako"]), "1");
    EXPECT_EQ(marked(userIDs["hanako"]), "yes");
}

} // namespace
