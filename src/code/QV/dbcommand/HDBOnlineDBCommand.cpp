// The command object "OnlineDB" (see HDBOnlineDBCommand.h).
#include "QV/dbcommand/HDBOnlineDBCommand.h"

#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "QVObject/db/templates/DBOnlineTemplateInstall.h"
#include "TXTools/process/HException.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadArgument = 101;
constexpr int kNotMade = 502;

// The position of the template the page numbers from 1; false for none.
bool TemplatePosition(HArgs& args, int32_t& position)
{
    const int32_t number = CommandArgInt(args, 0);
    if (number <= 0)
        return false;
    position = number - 1;
    return true;
}

const HValue* CataloguePage(const char* name)
{
    std::string html;
    if (!ReadCataloguePage(name, html))
        html.clear();
    return CommandText(html.c_str());
}

} // namespace

const HValue* HDBOnlineDBCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBOnlineDBCommand> table[] = {
        {"Init", 0, &HDBOnlineDBCommand::Init},
        {"LoadIfNeeded", 0, &HDBOnlineDBCommand::LoadIfNeeded},
        {"GetListPage", 0, &HDBOnlineDBCommand::GetListPage},
        {"GetDetailPage", 1, &HDBOnlineDBCommand::GetDetailPage},
        {"GetTermsOfUse", 0, &HDBOnlineDBCommand::GetTermsOfUse},
        {"ImportTemplate", 1, &HDBOnlineDBCommand::ImportTemplate},
        {"AddDBM", 0, &HDBOnlineDBCommand::AddDBM},
        {"NeedRefresh", 0, &HDBOnlineDBCommand::NeedRefresh},
        {"SearchDBsByCondition", 1, &HDBOnlineDBCommand::SearchDBsByCondition},
        {"GetOnlineDBBaseURL", 0, &HDBOnlineDBCommand::GetOnlineDBBaseURL},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBOnlineDBCommand::Init(HArgs&)
{
    RequireLoginUser();
    InitCatalogue();
    return CommandNull();
}

const HValue* HDBOnlineDBCommand::LoadIfNeeded(HArgs&)
{
    RequireLoginUser();
    LoadCatalogueIfNeeded();
    return CommandNull();
}

const HValue* HDBOnlineDBCommand::GetListPage(HArgs&)
{
    RequireLoginUser();
    return CataloguePage("list.html");
}

const HValue* HDBOnlineDBCommand::GetDetailPage(HArgs& args)
{
    int32_t position = 0;
    if (!TemplatePosition(args, position))
        return CommandNull();
    RequireLoginUser();
    std::string html;
    if (!FetchDetailPage(position, html))
        return CommandNull();
    return CommandText(html.c_str());
}

const HValue* HDBOnlineDBCommand::GetTermsOfUse(HArgs&)
{
    RequireLoginUser();
    return CataloguePage("terms_of_use.html");
}

const HValue* HDBOnlineDBCommand::ImportTemplate(HArgs& args)
{
    int32_t position = 0;
    if (!TemplatePosition(args, position))
        return CommandNull();
    RequireLoginUser();
    const HDBDraftKey key(nullptr);
    PrepareTemplate(key.GetText().GetText(), position);
    return CommandText(key.GetText());
}

const HValue* HDBOnlineDBCommand::AddDBM(HArgs&)
{
    RequireLoginUser();
    RequireFormPost();
    const std::string key = RequestParameterText("SSID");
    if (key.empty())
        HTHROW(HServerException, kBadArgument);
    const std::string name = RequestParameterText("Name");
    const std::string memo = RequestParameterText("Memo");
    const std::string memoHtml = RequestParameterText("MemoHtml");
    const std::string icon = RequestParameterText("IconFile");
    HDBOnlineInstall install;
    install.keyText = key.c_str();
    install.name = name.c_str();
    install.memo = memo.c_str();
    install.memoHtml = memoHtml.c_str();
    install.iconFile = icon.c_str();
    install.isDbmz = RequestParameterInt("IsDbmz") != 0;
    install.folderID = RequestParameterID("ID");
    install.isTask = RequestParameterInt("IsTask") != 0;
    install.dbmzCount = RequestParameterInt("DbmzCount");
    install.workers = ArgumentIDs(GetRequestArgs(), "UID");
    return CommandInt(static_cast<int32_t>(InstallTemplate(install)));
}

const HValue* HDBOnlineDBCommand::NeedRefresh(HArgs&)
{
    RequireLoginUser();
    return CommandBoolean(::NeedRefresh());
}

const HValue* HDBOnlineDBCommand::SearchDBsByCondition(HArgs& args)
{
    RequireLoginUser();
    HPersist* found = CreateObjectInStore("Items", "Quaden");
    HVector* items = InterfaceOf<HVector>(found);
    if (!items)
        HTHROW(HServerException, kNotMade);
    std::vector<int32_t> numbers;
    SearchCatalogue(CommandArgText(args, 0).GetText(), numbers);
    for (const int32_t number : numbers)
        items->Add(HValue().SetInt(number));
    return CommandObject(found);
}

const HValue* HDBOnlineDBCommand::GetOnlineDBBaseURL(HArgs&)
{
    RequireLoginUser();
    const auto baseURL = GetDBOnlineCatalogueHooks().baseURL;
    HBasicString<> url = baseURL ? baseURL() : HBasicString<>();
    url += "/";
    return CommandText(url);
}
