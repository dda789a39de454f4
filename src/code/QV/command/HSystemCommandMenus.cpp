// The command object "System": start menus, links, bookmarks, portal layout
// and icons (see HSystemCommand.h). Each change is the administrator's
// posted form, checked by the settings logic before anything is written;
// the shared links and the top page's facts are read by logged-in users.
#include "QV/command/HSystemCommand.h"

#include <string>
#include <vector>

#include "QV/server/CgiEnvironment.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/IconURL.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"

namespace {

// FindIcon compares a requested size with these two numbers exactly, so 24 finds nothing instead
// of falling back to the nearest icon.
constexpr int kIconSmall = 20;
constexpr int kIconLarge = 32;
// Where the icons of the tables lie below the web server's document root.
constexpr char kIconFolder[] = "/tx5";

// One page's icons. The page name is compared without regard to case; the two paths are handed to
// the script as they stand here, so they have to be complete paths below the document root.
struct IconRow {
    const char* page;
    const char* small;
    const char* large;
};

// The folder in these paths is the one kIconFolder names. GetIconFullName compares the request's
// folder with that constant, so a move of the icons has to change the constant and both tables
// together.
constexpr IconRow kServiceIcons[] = {
    {"MyFolderIndex", "/tx5/myfolder.gif", "/tx5/myfolder32.gif"},
    {"CalendarWeek", "/tx5/calendar_icon.gif", "/tx5/calendar_icon32.gif"},
    {"CalendarFacility", "/tx5/facility.gif", "/tx5/facility32.gif"},
    {"CalendarCurrent", "/tx5/tel.gif", "/tx5/tel32.gif"},
    {"TimeCardIndex", "/tx5/timecard.gif", "/tx5/timecard32.gif"},
    {"ToDoIndex", "/tx5/todo20.gif", "/tx5/todo32.gif"},
    {"FileIndex", "/tx5/pubfile.gif", "/tx5/pubfile32.gif"},
    {"MessageIndex", "/tx5/article.gif", "/tx5/article32.gif"},
    {"AddressIndex", "/tx5/person.gif", "/tx5/person32.gif"},
    {"AddressUserIndex", "/tx5/user.gif", "/tx5/user32.gif"},
    {"BizIndex", "/tx5/aid.gif", "/tx5/aid32.gif"},
    {"Business", "/tx5/biz.gif", "/tx5/biz32.gif"},
    {"ProjectIndex", "/tx5/project_s.gif", "/tx5/project32.gif"},
    {"WorkFlowIndex", "/tx5/workflow.gif", "/tx5/workflow32.gif"},
    {"ReportIndex", "/tx5/report.gif", "/tx5/report32.gif"},
};

// Shortcuts have one size only. The null in the last column is not reached, because FindIcon turns
// down size 32 for this kind before it looks at a row.
constexpr IconRow kShortcutIcons[] = {
    {"MailSend", "/tx5/mail.gif", nullptr},
    {"MessageSend", "/tx5/msg.gif", nullptr},
    {"BulletinPost", "/tx5/article.gif", nullptr},
    {"WorkFlowPost", "/tx5/workflow.gif", nullptr},
    {"CalendarAdjust", "/tx5/adjust.gif", nullptr},
    {"MyFolderMemoAdd", "/tx5/memo.gif", nullptr},
};

// The icon of the page in the table of that kind and size; null when the
// kind, the size or the page is not in the tables.
const char* FindIcon(const char* kind, int32_t size, const char* page)
{
    const bool service = StrICmp(kind, "Service") == 0;
    const bool shortcut = StrICmp(kind, "Shortcut") == 0;
    // The size has to be checked before the search: the lookup below takes any size other than 32
    // for the small one, so without this test a size of 24 would be answered with the 20 icon.
    if (!(service && (size == kIconSmall || size == kIconLarge)) && !(shortcut && size == kIconSmall))
        return nullptr;
    // The lambda is generic because the two tables are arrays of different lengths and so of
    // different types. A range loop over each needs the array itself, not a pointer to its first
    // row.
    const auto find = [&](const auto& table) -> const char* {
        for (const IconRow& row : table)
            if (StrICmp(row.page, page) == 0)
                return size == kIconLarge ? row.large : row.small;
        return nullptr;
    };
    return service ? find(kServiceIcons) : find(kShortcutIcons);
}

// The result is usually a temporary. A pointer got from its GetText() should be used within the
// same expression, as the calls below do, and not be kept in a variable.
HBasicString<> Text(const char* name)
{
    return HBasicString<>(RequestParameter(name).GetString());
}

uint32_t ID(const char* name)
{
    return RequestParameter(name).GetDWord();
}

enum class MenuType { kSystem, kApp, kURL };

// Any text other than "System" and "App" means a URL entry, an empty or misspelt one included. A
// form for one of the other two kinds therefore has to send MenuType.
MenuType RequestMenuType()
{
    const char* type = RequestParameter("MenuType").GetString();
    if (StrICmp(type, "System") == 0)
        return MenuType::kSystem;
    if (StrICmp(type, "App") == 0)
        return MenuType::kApp;
    return MenuType::kURL;
}

// Find can answer null when the form brought no file under that name. The result is passed on
// without a test, so a settings function that takes it has to cope with null.
HUploadedFile* ImageFile()
{
    return GetMultiPart().Find("ImageFile");
}

} // namespace

// The script gives kind, page and size, while FindIcon takes kind, size and page; hence the
// argument numbers 0, 2, 1. The temporaries may go at the end of the statement, since the icon
// points to a constant of the tables and not into them.
const HValue* HSystemCommand::GetIconName(HArgs& args)
{
    const char* icon = FindIcon(CommandArgText(args, 0).GetText(), CommandArgInt(args, 2),
                                CommandArgText(args, 1).GetText());
    return icon ? CommandText(icon) : CommandNull();
}

const HValue* HSystemCommand::AddLink(HArgs&)
{
    return CommandInt(static_cast<int32_t>(HSystemLogic::AddLink(GetRequestArgs())));
}

const HValue* HSystemCommand::ModifyLink(HArgs&)
{
    HSystemLogic::ModifyLink(ID("ID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HSystemCommand::InitStartMenu(HArgs&)
{
    HSystemLogic::InitStartMenu();
    return CommandNull();
}

// The menu type decides which parameters are read: ModuleName and Module for a system module,
// AppName and DID for a database, and the name, address and image fields for a URL. Parameters of
// the other kinds are ignored.
const HValue* HSystemCommand::AddStartMenu(HArgs&)
{
    uint32_t id = 0;
    switch (RequestMenuType()) {
    case MenuType::kSystem:
        id = HSystemLogic::AddStartMenuModuleToSystem(Text("ModuleName").GetText(), Text("Module").GetText());
        break;
    case MenuType::kApp:
        id = HSystemLogic::AddStartMenuDatabase(Text("AppName").GetText(), ID("DID"));
        break;
    case MenuType::kURL:
        id = HSystemLogic::AddStartMenuURL(Text("Name").GetText(), Text("URL").GetText(), Text("ImageType").GetText(),
                                           Text("ImageURL").GetText(), ImageFile());
        break;
    }
    // The id is unsigned and the script's number signed, so an id above 2147483647 would come out
    // negative. A 0 here is what the settings function itself answered, as the three cases cover
    // the whole enum.
    return CommandInt(static_cast<int32_t>(id));
}

// The entry is found by its ID, but the request's MenuType selects the function that changes it.
// The form for an existing entry must therefore send the type along with the ID.
const HValue* HSystemCommand::ModifyStartMenu(HArgs&)
{
    const uint32_t id = ID("ID");
    switch (RequestMenuType()) {
    case MenuType::kSystem:
        HSystemLogic::ModifyStartMenuModule(id, Text("ModuleName").GetText(), Text("Module").GetText());
        break;
    case MenuType::kApp:
        HSystemLogic::ModifyStartMenuDatabase(id, Text("AppName").GetText(), ID("DID"));
        break;
    case MenuType::kURL:
        // Delete goes by its number here: "Delete=0" passes false, so a form may send the field in
        // either state.
        HSystemLogic::ModifyStartMenuURL(id, Text("Name").GetText(), Text("URL").GetText(), Text("ImageType").GetText(),
                                         Text("ImageURL").GetText(), ImageFile(),
                                         RequestParameter("Delete").GetInt() != 0);
        break;
    }
    return CommandNull();
}

const HValue* HSystemCommand::DeleteStartMenu(HArgs&)
{
    HSystemLogic::DeleteStartMenu(ID("ID"));
    return CommandNull();
}

const HValue* HSystemCommand::UpdateToolMenuTimestamp(HArgs&)
{
    HSystemLogic::UpdateToolMenuTimestamp();
    return CommandNull();
}

const HValue* HSystemCommand::ClearTopPageLayout(HArgs&)
{
    HSystemLogic::ClearTopPageLayout();
    return CommandNull();
}

const HValue* HSystemCommand::AddPortlet(HArgs& args)
{
    HObject* portlet = HSystemLogic::AddSystemPortlet(CommandArgText(args, 0).GetText(),
                                                      CommandArgText(args, 1).GetText(), CommandArgInt(args, 2) != 0);
    return CommandInt(portlet ? static_cast<int32_t>(portlet->GetID()) : 0);
}

// The logic's yes or no becomes the number 1 or 0, not a boolean script value.
const HValue* HSystemCommand::RemovePortlet(HArgs& args)
{
    return CommandInt(HSystemLogic::RemoveSystemPortlet(CommandArgText(args, 0).GetText(), CommandArgID(args, 1)) ? 1
                                                                                                               : 0);
}

const HValue* HSystemCommand::GetTopPageInfo(HArgs&)
{
    RequireLoginUserID();
    return CommandObject(HSystemLogic::GetTopPageInfo());
}

// The request's image folder counts only when it is the installation's icon
// folder, the one the icon tables name; any other folder of the document
// root (the data root lies there) is never probed.
const HValue* HSystemCommand::GetIconFullName(HArgs& args)
{
    // With fewer than two arguments the answer is false rather than a text, so a page can tell a
    // wrong call from an address.
    if (args.GetCount() < 2)
        return CommandFalse();
    std::string folder = RequestParameter("IMG_PATH").GetString();
    // Closing slashes are dropped so that "/tx5//" still equals "/tx5". The size test leaves a
    // lone "/" as it is and keeps back() from being called on an empty string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    HBasicString<> root, url;
    const bool hasRoot = GetDocumentRoot(root);
    // What goes on is the constant or an empty text, not the string from the request. A null root
    // says that the document root is unknown.
    ResolveIconURL(url, hasRoot ? root.GetText() : nullptr, folder == kIconFolder ? kIconFolder : "",
                   CommandArgText(args, 0).GetText(), CommandArgText(args, 1).GetText());
    return CommandText(url);
}

// What the login page shows, so a guest reads it too.
const HValue* HSystemCommand::GetLoginPageInfo(HArgs&)
{
    return CommandObject(HSystemLogic::GetLoginPageInfo());
}

const HValue* HSystemCommand::GetLoginPage(HArgs&)
{
    return CommandObject(HSystemLogic::GetLoginPage());
}

const HValue* HSystemCommand::GetBookmark(HArgs&)
{
    RequireLoginUserID();
    return CommandObject(HSystemLogic::GetBookmark());
}

const HValue* HSystemCommand::GetSortBookmark(HArgs& args)
{
    return CommandObject(HSystemLogic::GetSortBookmark(CommandArgInt(args, 0)));
}

const HValue* HSystemCommand::MovePortlet(HArgs& args)
{
    return CommandInt(HSystemLogic::MoveSystemPortlet(CommandArgText(args, 0).GetText(), CommandArgID(args, 1),
                                                      CommandArgText(args, 2).GetText()));
}

// The three arguments are names of request parameters, not ids: each name is looked up in the
// request and the ids found there form one of the three lists. The answer is true whenever nothing
// throws.
const HValue* HSystemCommand::ResetPortletLayout(HArgs& args)
{
    HSystemLogic::ResetSystemPortletLayout(RequestParameterIDs(CommandArgText(args, 0).GetText()),
                                           RequestParameterIDs(CommandArgText(args, 1).GetText()),
                                           RequestParameterIDs(CommandArgText(args, 2).GetText()));
    return CommandTrue();
}

// The order matters: the old layout is cleared first and the layout object is fetched after that,
// so the default portlets are built on what the clearing left and not added to the former
// arrangement.
const HValue* HSystemCommand::InitializePortletLayout(HArgs&)
{
    HSystemLogic::ClearTopPageLayout();
    HPersonalLogic::BuildDefaultLayout(HSystemLogic::GetTopPageLayout());
    return CommandNull();
}

// A call without arguments answers true before the scheme is looked at. An empty address that is
// given as an argument still goes to the settings logic.
const HValue* HSystemCommand::IsValidUrl(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandTrue();
    return CommandTruth(HSystemLogic::IsAllowedURLScheme(CommandArgText(args, 0).GetText(), CommandArgInt(args, 1) != 0));
}
