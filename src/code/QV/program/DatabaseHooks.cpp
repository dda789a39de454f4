// The database application's bindings (see DatabaseHooks.h).
#include "QV/program/DatabaseHooks.h"

#include "QV/server/Cookies.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/root/HDatabaseAccessGate.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/db/access/DBAccessRules.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/tasks/DBTaskSteps.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "QVObject/db/viewers/DBListColumn.h"
#include "QVObject/mail/MailLinks.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// Fills the hook tables of the database application with functions that look up the current
// system, server, session or browser each time they are called, so a binding made once serves
// whatever request is running. InstallDatabaseHooks is the entry point: it sets the shell table
// itself and calls the Bind functions for the other tables. Where the system or server object is
// not of the type a function needs, the cast gives null and the function answers with null, 0,
// false or a default setting. Names of company cards and cabinet files are given out only after a
// check for a read denial.
HQVDataSystemLayer* DataSystem() { return dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance()); }

HObject* OpenDatabaseStore(uint32_t did, int mode)
{
    HQVDataSystemLayer* system = DataSystem();
    return system ? system->GetDatabaseObject(did, mode) : nullptr;
}

bool RemoveDatabaseThumbnails(const char* name)
{
    HQVDataSystemLayer* system = DataSystem();
    return system && system->RemoveThumbnail(name, false);
}

int CloseDatabaseStore(uint32_t did)
{
    HQVDataSystemLayer* system = DataSystem();
    return system ? system->CloseDatabase(did) : 0;
}

uint32_t DatabaseIDOf(HObject* object)
{
    HQVDataSystemLayer* system = DataSystem();
    return system ? system->GetDatabaseID(object) : 0;
}

bool IsServerCommandLine()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    return server && server->IsCommandLine();
}

void SetSessionCookie(const char* name, const char* value)
{
    SetCookie(name, value, 0, "", nullptr, false);
}

void SetRequestParameter(const char* name, const HValue& value)
{
    // FindOrAdd reuses an argument the request already carries, so the new value replaces the sent
    // one and later reads of that name see it.
    GetRequestArgs().FindOrAdd(name)->GetValue() = value;
}

int32_t RecordCountLimit()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    // Without an HServer the limit is the one a freshly built HServerSettings holds, so the
    // default is not repeated here as a number.
    return server ? server->GetSettings().customappRecordCount : HServerSettings().customappRecordCount;
}

int32_t TaskDatabaseLimit()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    return server ? server->GetSettings().customappTaskDatabaseCount : HServerSettings().customappTaskDatabaseCount;
}

// Links in the database's notice mails take the mail application's base.
void BindRecordLinkHooks()
{
    SetDBMailLinkMaker([](const std::string& query, bool external, uint32_t userID) {
        return MakeMailLinkURL(query, external, userID);
    });
}

// Only a DenyRead property that is present and not 0 denies. A null object or a missing property
// gives false, so a caller that must refuse when there is no object has to test for that itself,
// as CabinetFileTitle does with the folder.
bool DeniesReading(HObject* object)
{
    const HValue* deny = object ? object->GetProperty("DenyRead") : nullptr;
    return deny && deny->GetInt() != 0;
}

bool CompanyCardName(uint32_t cardID, HValue& name)
{
    HTarget* card = FindAddressCompanyCard(cardID);
    if (!card)
        return false;
    // The denial is kept on the "Access" object of the card's book, not on the card, so one entry
    // governs all cards of that book. The test comes before the name is written: on false the
    // caller's value is untouched.
    if (HObject* book = card->GetRelation("Book"); book && DeniesReading(book->GetObject("Access")))
        return false;
    name = *card->GetProperty("Name");
    return true;
}

bool CabinetFileTitle(uint32_t fileID, HValue& title)
{
    HTarget* file = HCabinetLogic::FindFile(fileID);
    // Finding the file is not enough, since one marked as removed must not show its title any
    // more.
    if (!file || HCabinetLogic::IsFileRemoved(fileID))
        return false;
    HObject* folder = file->GetRelation("Folder");
    // The right to a file is that of its folder. A file without a folder has nothing to take a
    // right from and is refused.
    if (!folder || DeniesReading(folder))
        return false;
    const HValue* subject = file->GetProperty("Subject");
    // The subject wins over the file name, but only when it has text: with an empty Subject and
    // the FileName "plan.pdf" the title is "plan.pdf".
    title = subject && !subject->IsEmpty() ? *subject : *file->GetProperty("FileName");
    return true;
}

// AppAddress and AppFile values read as the name of the card or file they
// point to, where the logged-in user may read it.
void BindApplicationValueHooks()
{
    HDBApplicationValueHooks& hooks = GetDBApplicationValueHooks();
    hooks.companyCardName = &CompanyCardName;
    hooks.cabinetFileTitle = &CabinetFileTitle;
}

// AppAddress and AppFile fields name company cards and shared files.
void BindApplicationLinkHooks()
{
    // These two tests ask whether the target is there, with no read right checked: a card must be
    // found, a file must not be removed. Rights come in where a value is shown, through
    // CompanyCardName, CabinetFileTitle and the viewer hooks.
    SetDBApplicationLinks({[](uint32_t id) { return FindAddressCompanyCard(id) != nullptr; },
                           [](uint32_t id) { return !HCabinetLogic::IsFileRemoved(id); }});
}

// The value viewers' file links by browser, and the companies and cabinet
// files that AppAddress and AppFile values show, with the user's read right.
void BindViewerHooks()
{
    HDBViewerHooks& hooks = GetDBViewerHooks();
    // The browser is asked for inside the function, not when binding, because the answer differs
    // from request to request.
    hooks.isIOS = [] { return HBrowserDetection::ForRequest().IsIOS(); };
    SetDBCellBrowserSource([] {
        const HBrowserDetection& browser = HBrowserDetection::ForRequest();
        return HDBCellBrowser{browser.IsNS4(), browser.IsMSIE5(), browser.IsMac()};
    });
    // Decides in three steps. Safari on a Mac or on iOS gives true at once; after that whatever is
    // not Android gives false, so Safari on another desktop system ends there; Android needs one
    // of the marks tested last.
    hooks.namesFileInPath = [] {
        const HBrowserDetection& browser = HBrowserDetection::ForRequest();
        if (browser.IsSafari() && (browser.IsMac() || browser.IsIOS()))
            return true;
        if (!browser.IsAndroid())
            return false;
        HBasicString<> cookie;
        // For the cookie only its presence counts; the value read into the local string is not
        // looked at.
        return browser.IsQuadenMobile() || GetCookie("TX_ZERIK_INFO", cookie) || browser.IsZerik();
    };
    // The company is returned even when it may not be read, with the answer in readable. The
    // caller must therefore look at that flag before showing anything of the object.
    hooks.findCompany = [](uint32_t id, uint32_t& bookID, bool& readable) -> HObject* {
        int canRead = 1;
        HObject* company = GetAddressCompanyAndBook(id, bookID, canRead);
        // The address function reports the right as an int, while the hook's caller expects a
        // bool, hence the local variable and this conversion.
        readable = canRead != 0;
        return company;
    };
    hooks.findCabinetFile = [](uint32_t id, uint32_t& folderID, bool& readable) -> HObject* {
        readable = true;
        return HCabinetLogic::GetReadableFile(id, folderID, readable);
    };
}

bool CreateDatabaseStore(uint32_t did)
{
    HQVDataSystemLayer* system = DataSystem();
    return system && system->CreateDatabaseStoreFile(did);
}

bool IsServerCloudMode()
{
    // IsCloudMode is asked through HGeneralServer, a base class beside HServer in
    // HGeneralServerLayer. The dynamic_cast crosses over to it when the running server has both
    // and gives null otherwise, which reads as not in cloud mode.
    auto* server = dynamic_cast<HGeneralServer*>(GetServer());
    return server && server->IsCloudMode();
}

// Index rebuilds commit every MAKE_INDEX_UNIT records; every record change
// keeps all of a database's indexes in step.
void BindIndexMaintenanceHooks(HDBShellHooks& hooks)
{
    // Read at each call, so a rebuild works with the setting in force at that moment rather than
    // the one at program start.
    hooks.makeIndexUnit = [] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        return server ? server->GetSettings().makeIndexUnit : HServerSettings().makeIndexUnit;
    };
    BindIndexUpkeep();
    BindLookupRelations();
}

// The online template catalogue: its base URL from the resources, fetched
// through the system's HTTP service (and its proxy), parsed into the
// session.
void BindOnlineCatalogueHooks()
{
    HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    // Null without a session, so code that keeps the parsed catalogue there has to be ready to
    // find no place for it.
    hooks.sessionRoot = []() -> HObject* {
        HSession* session = HSystem::GetInstance().GetSession();
        return session ? session->GetRoot() : nullptr;
    };
    hooks.baseURL = [] { return HBasicString<>(GetResourceText("%s.%s", "CustomApp", "OnlineDBBaseURL")); };
    hooks.noCache = [] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        return server && server->GetSettings().noCache;
    };
    hooks.httpGetNoCache = [](const char* url) -> HHttpResponse& { return HSystem::GetInstance().HttpGetNoCache(url); };
    hooks.recordHttpError = [](const HHttpResponse& response) { HSystem::GetInstance().SetHttpError(response); };
}

} // namespace

void InstallDatabaseHooks()
{
    // A reference to the shared table, not a copy: the assignments below take effect at once, and
    // BindIndexMaintenanceHooks receives the same table to add its own entry.
    HDBShellHooks& hooks = GetDBShellHooks();
    hooks.openDatabaseStore = &OpenDatabaseStore;
    hooks.closeDatabase = &CloseDatabaseStore;
    hooks.getDatabaseID = &DatabaseIDOf;
    hooks.isCommandLine = &IsServerCommandLine;
    hooks.getCookie = &GetCookie;
    hooks.setCookie = &SetSessionCookie;
    hooks.setRequestParameter = &SetRequestParameter;
    hooks.recordCountLimit = &RecordCountLimit;
    hooks.createDatabaseStore = &CreateDatabaseStore;
    hooks.isCloudMode = &IsServerCloudMode;
    hooks.removeThumbnails = &RemoveDatabaseThumbnails;
    // The gate receives the address of the rules object, so that object has to live as long as the
    // gate may ask it.
    HDatabaseAccessGate::SetProcessRules(&GetDatabaseAccessRules());
    BindRecordLinkHooks();
    BindApplicationValueHooks();
    BindApplicationLinkHooks();
    BindViewerHooks();
    BindIndexMaintenanceHooks(hooks);
    BindConditionFactory();
    BindFormViewHooks();
    BindRecordCommentHooks();
    BindNotificationMailHooks();
    // Comments, mail import and record copying each have a hook table of their own. These three
    // lines join them to the notification functions, so those parts can report an event without
    // calling the notification code directly.
    GetDBRecordCommentHooks().notifyCommentAdded = &NotifyCommentAdded;
    GetDBMailImportHooks().notifyMailImported = &NotifyMailImported;
    GetDBRecordCopyHooks().notifyCopied = &NotifyRecordCopied;
    BindOperationLogHooks();
    BindTaskHooks();
    GetDBTaskHooks().taskDatabaseLimit = &TaskDatabaseLimit;
    BindOnlineCatalogueHooks();
}
