// The configuration upgrade of older program versions and the schedule's
// default event kinds (see HSystemLogic.h). Every step leaves data a second
// run changes no further: moved values are removed from where they were.
#include <algorithm>
#include <string>
#include <vector>

#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QV/system/upgrade/UpgradeSupport.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kBuildNumber = HQVSystem::kProductVersion;
constexpr int kNotMade = 502;

const char* const kDefaultEventKinds[] = {"出張", "往訪", "来訪"};

// The company details that older versions kept apart, with the label each
// gets in the memo.
const struct {
    const char* name;
    const char* label;
} kCompanyDetails[] = {{"Yomi", "会社よみ"}, {"Mail", "E-mail  "}, {"Tel", "会社Tel "}, {"Fax", "会社Fax "}};

void CopyBizSuspend()
{
    // Opened before "Biz" is fetched, since the GetChildObject call below may have to make
    // "Config" inside it.
    RequireQVSystem().OpenForWriting("Biz");
    HObject* biz = HSystem::GetInstance().GetObject("Biz");
    HObject* settings = biz ? GetChildObject(biz, "Config", IFACE_TARGET, "Object") : nullptr;
    if (settings)
        RequireConfig()->SetProperty("BizSuspend", *settings->GetProperty("Suspend"));
}

// The managers' refresh is recorded only once it has run, so that a
// program without it leaves the refresh for a later run.
void RefreshWorkFlowManagers()
{
    RequireQVSystem().OpenForWriting("WorkFlow");
    HObject* workflow = HSystem::GetInstance().GetObject("WorkFlow");
    const auto refresh = GetUpgradeSteps().refreshWorkFlowManagers;
    // A "ConvertVer" other than 0 marks a refresh that has already run; it is the only thing that
    // keeps a second run from repeating it.
    if (!workflow || workflow->GetProperty("ConvertVer")->GetInt() != 0 || !refresh)
        return;
    refresh();
    // Fetched again because the refresh works on this part of the data, and the pointer from
    // before it is not relied on afterwards.
    if ((workflow = HSystem::GetInstance().GetObject("WorkFlow")))
        workflow->SetProperty("ConvertVer", kBuildNumber);
}

void MoveFileDownloadLogging()
{
    HLogger& logger = HLogger::GetInstance();
    HValue download;
    // The value has to be read before the "Cabinet" settings are removed. Where it was not set,
    // "General" keeps what it has, which is also the case on a second run.
    if (logger.GetSetting("Cabinet", "FileDownload", download))
        logger.SetSetting("General", "FileDownload", download);
    logger.RemoveSettings("Cabinet");
    logger.SaveSettings();
}

void MoveCompanyDetailsToMemo()
{
    HObject* company = HSystem::GetInstance().GetObject("Quaden");
    if (!company)
        return;
    std::string memo;
    for (const auto& detail : kCompanyDetails) {
        const HValue* value = company->GetProperty(detail.name);
        // Only a detail that holds a value gets a line. With Tel "03-1" and the memo "x", the new
        // memo is "会社Tel : 03-1", a line break and "x".
        if (value->GetTag() != HValue::kEmpty)
            memo.append(detail.label).append(": ").append(value->GetString()).append("\r\n");
    }
    memo += company->GetProperty("Memo")->GetString();
    if (!memo.empty())
        company->SetProperty("Memo", memo.c_str());
    // The details go only after the memo has taken them over. A second run therefore finds none
    // and writes the memo back as it is, instead of putting the lines in front twice.
    for (const auto& detail : kCompanyDetails)
        company->RemoveProperty(detail.name);
}

// Reads the names from either form of the list, in list order. The result is a copy, which lets
// SetDefaultEventKinds empty the list and fill it again from these names.
std::vector<std::string> KindNames(HObject* list)
{
    std::vector<std::string> names;
    if (auto* vector = InterfaceOf<HVector>(list)) {
        for (int32_t i = 0, count = vector->GetCount(); i < count; ++i)
            names.push_back(vector->GetAt(i)->GetString());
    } else if (auto* menus = InterfaceOf<HCollection>(list)) {
        for (HIterator* it = menus->GetIterator(); it->HasNext();)
            if (HObject* menu = it->GetNext())
                names.push_back(menu->GetProperty("Name")->GetString());
    }
    return names;
}

} // namespace

// The steps build up on each other by the stored "Ver": from 5000 all of them run, from 8500 only
// those below 9000 and 9100. "Ver" is written last, so an exception in a step leaves the old
// number and the next run starts again from the same steps; that is why each step must bear being
// repeated.
void HSystemLogic::UpgradeConfig()
{
    const int32_t old = RequireConfig()->GetProperty("Ver")->GetInt();
    if (old < 6000) {
        CopyBizSuspend();
        SetDefaultEventKinds();
    }
    if (old < 8000)
        RefreshWorkFlowManagers();
    if (old < 9000) {
        MoveFileDownloadLogging();
        MoveCompanyDetailsToMemo();
    }
    if (old < 9100) {
        RunStep(GetUpgradeSteps().upgradeMailAccounts);
        RunStep(GetUpgradeSteps().addDatabaseStartMenu);
    }
    HObject* config = RequireConfig();
    auto* stamps = InterfaceOf<HRecord>(GetChildObject(config, "VersionUpTimeStamp", IFACE_RECORD, "Record"));
    // The time is filed under the build number, so upgrades to different builds keep separate
    // entries and a repeat for the same build replaces its own.
    stamps->SetValue(kBuildNumber, HValue().SetTimeStamp(HSystem::GetInstance().GetRequestTime()));
    config->SetProperty("Ver", kBuildNumber);
}

// Puts the default kinds that the list lacks in front of the existing ones, in the order of the
// table, and leaves the existing kinds in their order. A kind counts as present only when its name
// matches exactly.
void HSystemLogic::SetDefaultEventKinds()
{
    RequireQVSystem().OpenForWriting("Calendar");
    HObject* calendar = HSystem::GetInstance().GetObject("Calendar");
    if (!calendar)
        return;
    // Older data keep the kinds as a list of names, later ones as menu
    // objects; either keeps its form.
    HObject* list = calendar->GetObject("Events");
    if (!list)
        list = GetEventMenuList();
    const std::vector<std::string> names = KindNames(list);
    std::vector<std::string> missing;
    for (const char* kind : kDefaultEventKinds)
        if (std::find(names.begin(), names.end(), kind) == names.end())
            missing.push_back(kind);
    if (auto* vector = InterfaceOf<HVector>(list)) {
        // The list is rebuilt as a whole: with "来訪" and "会議" in it, the missing "出張" and "往訪" come
        // first, followed by the two old names.
        missing.insert(missing.end(), names.begin(), names.end());
        vector->RemoveAll();
        for (const std::string& name : missing)
            vector->Add(HValue().SetString(name.c_str()));
        return;
    }
    auto* menus = InterfaceOf<HCollection>(list);
    // Each menu goes to the head, so the kinds are taken from last to first: adding "往訪" and then
    // "出張" leaves "出張" on top, as in the table.
    for (auto kind = missing.rbegin(); kind != missing.rend(); ++kind) {
        HPersist* menu = CreateObjectByClassName("Object", list);
        if (!menu)
            HTHROW(HServerException, kNotMade);
        menu->SetProperty("Name", kind->c_str());
        menu->SetProperty("BgColor", "");
        // A list of neither form fails here with 502, but only when a kind is missing; otherwise
        // the loop does not run.
        if (!menus || !menus->AddHead(menu))
            HTHROW(HServerException, kNotMade);
    }
}
