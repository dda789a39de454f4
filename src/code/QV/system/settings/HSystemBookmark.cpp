// The shared links that every user sees (see HSystemLogic.h).
#include <cstring>
#include <string>

#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LinkValues.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingValue = 10204;
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kURLNotAllowed = 14005;

HObject* MakeBookmark()
{
    HSystem& system = HSystem::GetInstance();
    if (HObject* bookmark = system.GetObject("Bookmark"))
        return bookmark;
    if (!system.SetObject("Bookmark", CreateObjectInStore("Object", "Quaden")))
        HTHROW(HServerException, kNotMade);
    return system.GetObject("Bookmark");
}

HObject* Links()
{
    return GetChildObject(MakeBookmark(), "Links", IFACE_COLLECTION, "List");
}

bool IsSeparator(HObject* link)
{
    const char* type = link->GetProperty("Type")->GetString();
    return type != nullptr && StrICmp(type, "Separator") == 0;
}

std::string TrimmedURL(HObject* link)
{
    HBasicString<> url(link->GetProperty("URL")->GetString() ? link->GetProperty("URL")->GetString() : "");
    url.Trim();
    return url.GetText();
}

// The link of that name whose URL reads as url once trimmed; null when none.
HObject* FindLink(HObject* links, const char* name, const char* url)
{
    auto* entries = InterfaceOf<HCollection>(links);
    for (HIterator* it = entries->GetIterator(); it && it->HasNext();) {
        HObject* link = it->GetNext();
        const char* linkName = link ? link->GetProperty("Name")->GetString() : nullptr;
        if (linkName && std::strcmp(linkName, name) == 0 && TrimmedURL(link) == url)
            return link;
    }
    return nullptr;
}

void AppendLink(HObject* links, HObject* link)
{
    if (!InterfaceOf<HCollection>(links)->AddTail(link))
        HTHROW(HServerException, kNotMade);
}

} // namespace

HObject* HSystemLogic::GetBookmark()
{
    RequireLoginUserID();
    return HSystem::GetInstance().GetObject("Bookmark");
}

HObject* HSystemLogic::AddBookmarkLink()
{
    RequireAdministratorForm();
    HObject* links = Links();
    HObject* link = CreateObjectByClassName("Object", links);
    AppendLink(links, link);
    return link;
}

uint32_t HSystemLogic::AddLink(const HProperties& values)
{
    RequireAdministratorForm();
    HObject* links = Links();
    HObject* link = CreateObjectByClassName("Object", links);
    SetLinkValues(link, values);
    AppendLink(links, link);
    return link->GetID();
}

void HSystemLogic::ModifyLink(uint32_t id, const HProperties& values)
{
    RequireAdministratorForm();
    SetLinkValues(GetItemByID(Links(), id, IFACE_TARGET), values);
}

void HSystemLogic::SetLinkValues(HObject* link, const HProperties& values)
{
    ::SetLinkValues(link, values);
}

int HSystemLogic::ImportLinkRow(const char* name, const char* url, const char* memo)
{
    RequireAdministratorForm();
    if (IsBlank(name) || IsBlank(url))
        return kMissingValue;
    if (!IsAllowedURLScheme(url, false))
        return kURLNotAllowed;
    CheckUTF8Input(name);
    CheckUTF8Input(url);
    CheckUTF8Input(memo ? memo : "");
    HBasicString<> trimmed(url);
    trimmed.Trim();
    HObject* links = Links();
    HObject* link = FindLink(links, name, trimmed.GetText());
    if (!link) {
        link = CreateObjectByClassName("Object", links);
        AppendLink(links, link);
    }
    link->SetProperty("Name", name);
    link->SetProperty("URL", trimmed.GetText());
    link->SetProperty("Memo", memo ? memo : "");
    return 0;
}

std::vector<HCsvRowFailure> HSystemLogic::ImportLinkCSV(const char* path, const char* encoding, bool skipHeader)
{
    RequireAdministratorForm();
    return ImportCsvRows(path, encoding ? encoding : "", skipHeader, &ImportLinkFields, GetImportStore(Links()));
}

int HSystemLogic::ImportLinkFields(const HCsvRow& row)
{
    HImportCursor cursor{row};
    const std::string name = NextImportField(cursor);
    const std::string url = NextImportField(cursor);
    const std::string memo = NextImportField(cursor);
    return ImportLinkRow(name.c_str(), url.c_str(), memo.c_str());
}

HObject* HSystemLogic::GetSortBookmark(int32_t columns)
{
    RequireLoginUserID();
    if (columns < 1)
        HTHROW(HServerException, kMissingValue);
    HIdList ids;
    auto* links = InterfaceOf<HCollection>(GetBookmark() ? GetBookmark()->GetObject("Links") : nullptr);
    for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* link = it->GetNext();
        if (link && !IsSeparator(link))
            ids.push_back(link->GetID());
    }
    HObject* sorted = CreateObjectInStore("Items", "Quaden");
    auto* vector = InterfaceOf<HVector>(sorted);
    if (!vector)
        HTHROW(HServerException, kNotFound);
    for (size_t i = 0; i < ids.size(); ++i)
        vector->Add(IdValue(0));
    // Filled column by column; the first (n mod c) columns are one longer.
    const size_t count = ids.size();
    const size_t width = static_cast<size_t>(columns);
    size_t next = 0;
    for (size_t column = 0; column < width && next < count; ++column) {
        const size_t rows = count / width + (column < count % width ? 1 : 0);
        for (size_t row = 0; row < rows; ++row)
            vector->SetAt(static_cast<int32_t>(row * width + column), IdValue(ids[next++]));
    }
    return sorted;
}
