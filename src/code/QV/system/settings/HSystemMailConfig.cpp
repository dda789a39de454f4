// The system's mail settings and the address of the mail-sharing product
// (see HSystemLogic.h).
#include <string>

#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/ProgramURLCheck.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/model/SharedValues.h"

namespace {

// Keeps the mail addresses, the mail account, six mail switches and one program address as
// properties of two child objects of the configuration. Setters that store call
// RequireAdministratorForm first, while the getters make no such check. The account's fields are
// written by a filler function held in a process-wide pointer, so SetSystemMailAccountFiller has
// to run before SetSystemMailAccount can work.
constexpr int kMissing = 501;
constexpr int kBadPosvelarURL = 18101;
constexpr char kAccountCode[] = "---------------";
// The order is the meaning of the flags array in SetSystemMailAvailable: flags[2] switches
// "AvailableZURL". Reordering the names swaps settings without an error.
constexpr const char* kMailSwitches[6] = {"AvailableTelmemoForward", "AvailableScheduleMail", "AvailableZURL",
                                          "AvailableZERIKConfig",    "AvailableLibraryMail",  "AvailableWorkFlowMail"};

SystemMailAccountFiller g_accountFiller = nullptr;

void CopyText(HObject* object, const char* name, HBasicString<>& out)
{
    // A property without text gives a null pointer, which becomes the empty text.
    const char* text = object->GetProperty(name)->GetText();
    out = text ? text : "";
}

} // namespace

void SetSystemMailAccountFiller(SystemMailAccountFiller filler)
{
    g_accountFiller = filler;
}

HObject* HSystemLogic::GetMailConfig()
{
    return GetConfigChild("MailConfig");
}

void HSystemLogic::GetMailURL(HBasicString<>& out)
{
    CopyText(GetMailConfig(), "URL", out);
}

void HSystemLogic::GetMailRemoteURL(HBasicString<>& out)
{
    CopyText(GetMailConfig(), "RemoteURL", out);
}

void HSystemLogic::SetLoginURL(const char* url, const char* remoteURL)
{
    RequireAdministratorForm();
    HObject* config = GetMailConfig();
    config->SetProperty("URL", url ? url : "");
    config->SetProperty("RemoteURL", remoteURL ? remoteURL : "");
}

void HSystemLogic::SetSystemMailAccount(const HProperties& values)
{
    RequireAdministratorForm();
    // Tested after the form check, so a refused user gets that error and not 501.
    if (!g_accountFiller)
        HTHROW(HServerException, kMissing);
    g_accountFiller(GetMailConfig(), values);
}

void HSystemLogic::SetSystemMailAvailable(const bool (&flags)[6])
{
    RequireAdministratorForm();
    HObject* config = GetMailConfig();
    for (int i = 0; i < 6; ++i)
        config->SetProperty(kMailSwitches[i], flags[i] ? GetTrueValue() : GetFalseValue());
}

int HSystemLogic::GetSystemMailAccountCode(HBasicString<>& out)
{
    out = kAccountCode;
    return 1;
}

HBasicString<> HSystemLogic::GetPosvelarURL()
{
    HBasicString<> url;
    CopyText(GetConfigChild("Posvelar"), "URL", url);
    return url;
}

void HSystemLogic::SetPosvelarURL(const char* url)
{
    RequireAdministratorForm();
    // The cut comes before the check: a text ending in "pv.cgi?x=1" is tested and stored ending in
    // "pv.cgi".
    const std::string text = CutAtQuery(url);
    if (!IsProgramURL(text, {"pv.exe", "pv.cgi"}))
        HTHROW(HQVException, kBadPosvelarURL);
    GetConfigChild("Posvelar")->SetProperty("URL", text.c_str());
}
