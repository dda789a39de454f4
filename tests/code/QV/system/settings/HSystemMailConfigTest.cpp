// The system's mail settings: who may change them (stores unchanged after a
// refusal), the six switches as the shared true and false values, the
// addresses users reach the groupware under, and the mail-sharing
// product's program address.
#include "QV/system/settings/HSystemLogic.h"

#include <gtest/gtest.h>

#include "system/AdministrationFixture.h"

namespace {

// Stored() reads the settings back after a request, one child of Config at a time, so a test can
// tell an object that was never made from one with an empty value.
class SystemMailConfig : public AdministrationFixture {
protected:
    // "name=tag:value;" of the properties of Config's child.
    std::string Stored(const char* child, std::initializer_list<const char*> names)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* object = store.GetObject("Config")->GetObject(child);
            // "(none)" means that the child object itself does not exist, which is how the tests
            // see that a refused request created nothing.
            if (!object)
                return std::string("(none)");
            std::string text;
            for (const char* name : names) {
                const HValue* value = object->GetProperty(name);
                // The tag is part of the text, so a value stored under another type fails the
                // comparison even when it reads the same.
                text += std::string(name) + "=" + std::to_string(value->GetTag()) + ":" + value->GetString() + ";";
            }
            return text;
        });
    }
};

} // namespace

TEST_F(SystemMailConfig, OnlyTheAdministratorFromAPostedFormChangesThem)
{
    const std::function<void()> changes[] = {
        [] { HSystemLogic::SetLoginURL("http://gw/", "https://remote/"); },
        [] { HSystemLogic::SetSystemMailAvailable({true, true, true, true, true, true}); },
        [] { HSystemLogic::SetPosvelarURL("http://pv/pv.cgi"); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);
    // Neither object was created by the refused calls.
    EXPECT_EQ(Stored("MailConfig", {"URL"}), "(none)");
    EXPECT_EQ(Stored("Posvelar", {"URL"}), "(none)");
    // The very same calls pass for the administrator, so the refusals came from the caller and not
    // from the arguments.
    for (const auto& change : changes)
        EXPECT_EQ(As(kAdmin, change), 0);
    EXPECT_EQ(Stored("MailConfig", {"URL", "RemoteURL"}), "URL=3:http://gw/;RemoteURL=3:https://remote/;");
    EXPECT_EQ(Stored("Posvelar", {"URL"}), "URL=3:http://pv/pv.cgi;");
}

TEST_F(SystemMailConfig, SwitchesAndAddresses)
{
    // The values follow the order of the names below. True and false are mixed so that a switch
    // written to the wrong property can show up.
    ASSERT_EQ(As(kAdmin, [] { HSystemLogic::SetSystemMailAvailable({true, false, true, false, false, true}); }), 0);
    EXPECT_EQ(Stored("MailConfig", {"AvailableTelmemoForward", "AvailableScheduleMail", "AvailableZURL",
                                    "AvailableZERIKConfig", "AvailableLibraryMail", "AvailableWorkFlowMail"}),
              "AvailableTelmemoForward=1:1;AvailableScheduleMail=1:0;AvailableZURL=1:1;AvailableZERIKConfig=1:0;"
              "AvailableLibraryMail=1:0;AvailableWorkFlowMail=1:1;");
    ASSERT_EQ(As(kAdmin, [] { HSystemLogic::SetLoginURL("http://gw.example/", ""); }), 0);
    // A guest may read these addresses. The remote one was set to "" and comes back empty. With no
    // mail account set, the code is a row of dashes and the answer is 1.
    ASSERT_EQ(As(kGuest,
                 [&] {
                     HBasicString<> url, remote, code;
                     HSystemLogic::GetMailURL(url);
                     HSystemLogic::GetMailRemoteURL(remote);
                     const int answer = HSystemLogic::GetSystemMailAccountCode(code);
                     Note(std::string(url.GetText()) + "|" + remote.GetText() + "|" + code.GetText() + "|" +
                          std::to_string(answer));
                 }),
              0);
    EXPECT_EQ(Notes(), "http://gw.example/||---------------|1\n");
}

TEST_F(SystemMailConfig, MailSharingProgramAddress)
{
    // The cases run in order on one store, so a refused row expects the address accepted before
    // it. What follows "?" or "&" is cut off. Refused are the ending in capitals, the ftp scheme
    // and a path that names no program. An empty address is accepted and clears the setting.
    const struct {
        const char* url;
        int code;
        const char* stored;
    } cases[] = {
        {"https://pv.example/cgi/pv.exe?page=1", 0, "https://pv.example/cgi/pv.exe"},
        {"https://pv.example/cgi/PV.EXE", 18101, "https://pv.example/cgi/pv.exe"},
        {"ftp://pv.example/pv.cgi", 18101, "https://pv.example/cgi/pv.exe"},
        {"https://pv.example/cgi/pv.cgi&x=1", 0, "https://pv.example/cgi/pv.cgi"},
        {"https://pv.example/cgi/", 18101, "https://pv.example/cgi/pv.cgi"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(As(kAdmin, [&] { HSystemLogic::SetPosvelarURL(c.url); }), c.code) << c.url;
        EXPECT_EQ(Stored("Posvelar", {"URL"}), "URL=3:" + std::string(c.stored) + ";") << c.url;
    }
}

TEST_F(SystemMailConfig, TheAccountFillerIsTheMailApplications)
{
    HProperties values;
    // With no filler bound even the administrator gets 501.
    EXPECT_EQ(As(kAdmin, [&] { HSystemLogic::SetSystemMailAccount(values); }), 501) << "none bound";
    // The filler receives the mail settings object and writes to it itself. What it sets is stored
    // with the request.
    SetSystemMailAccountFiller([](HObject* config, const HProperties&) { config->SetProperty("Mail", "sys@example"); });
    EXPECT_EQ(As(kUser, [&] { HSystemLogic::SetSystemMailAccount(values); }), 10104);
    EXPECT_EQ(As(kAdmin, [&] { HSystemLogic::SetSystemMailAccount(values); }), 0);
    // Unbound again so that no later test finds this filler, as the 501 above relies on there
    // being none. The checks before it are EXPECTs, so this line is reached even when one of them
    // fails.
    SetSystemMailAccountFiller(nullptr);
    EXPECT_EQ(Stored("MailConfig", {"Mail"}), "Mail=3:sys@example;");
}
