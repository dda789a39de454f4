// The design lists (see DesignList.h).
#include "QVObject/portal/DesignList.h"

#include <cstdlib>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/portal/BizServices.h"
#include "QVObject/portal/PortalXml.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/shell/HSystemServices.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/HHttpResponse.h"
#include "script/HXPathDocument.h"

namespace {

constexpr int kUnreadable = 101;
constexpr int kBadFormat = 10204;

const char* const kStandardDesigns[] = {"std-balvik", "std-flat-blue", "std-sweets-pink"};
const char* const kOldThemes[] = {
    "theme-shocker1", "theme-shocker2", "theme-simple-green", "theme-simple-pink",
    "theme-simple-gray", "theme-black",    "theme-blue",         "theme-yellow",
    "theme-orange",      "theme-white",    "theme-silver",
};

template <size_t N>
bool IsOneOf(const char* text, const char* const (&names)[N])
{
    for (const char* name : names)
        if (text && StrICmp(text, name) == 0)
            return true;
    return false;
}

std::string DesignAttribute(HXPathDocument& document, size_t index, const char* attribute)
{
    const std::string path = "/data/design[" + std::to_string(index) + "]/@" + attribute;
    if (document.Count(path.c_str()) != 1)
        HTHROW(HServerException, kBadFormat);
    return PortalText(document, path.c_str());
}

HObject* GetTopPage()
{
    RequireLoginUser();
    HObject* personal = GetChildObject(GetSystem(), "Personal", 0, nullptr);
    return GetChildObject(personal, "TopPage", IFACE_TARGET, "Object");
}

} // namespace

namespace HDesignLogic {

void LoadDesignList(HObject* ids, HObject* names)
{
    const HBizServices& services = GetBizServices();
    const bool remote = services.designBaseURL && !services.designBaseURL().empty();
    if (!remote && !HasLocalDesignList())
        return;
    HBasicString<> text;
    if (remote) {
        try {
            FetchDesignList(text);
        } catch (const HException&) {
            return;
        }
    } else {
        ReadLocalDesignList(text);
    }
    ParseDesignList(text, ids, names);
}

void FetchDesignList(HBasicString<>& text)
{
    const HBizServices& services = GetBizServices();
    if (!services.getNoCache || !services.designBaseURL)
        HTHROW(HServerException, kUnreadable);
    const std::string url = services.designBaseURL() + kDesignListName;
    HHttpResponse& response = services.getNoCache(url.c_str());
    if (response.GetStatusCode() != 200 || response.GetErrorCode() != 0 || !response.IsComplete()) {
        if (services.recordHttpError)
            services.recordHttpError(response);
        HTHROW(HQVException, kDesignListRefused);
    }
    const ByteBuffer& body = response.GetBody();
    text.Assign(reinterpret_cast<const char*>(body.data), static_cast<int>(body.length));
}

std::string GetLocalDesignListPath()
{
    const HBizServices& services = GetBizServices();
    const std::string folder = services.dataFolder ? services.dataFolder() : std::string();
    return folder + "/" + kDesignListName;
}

bool HasLocalDesignList()
{
    return FileExists(GetLocalDesignListPath().c_str());
}

void ReadLocalDesignList(HBasicString<>& text)
{
    HFile file;
    if (file.Open(GetLocalDesignListPath().c_str(), HFile::OpenRead | HFile::TypeBinary) != 1)
        HTHROW(HServerException, kUnreadable);
    const int64_t size = file.GetLength();
    if (size < 0 || size >= INT32_MAX)
        HTHROW(HServerException, kUnreadable);
    char* buffer = text.GetBuffer(static_cast<int>(size));
    const int32_t read = size > 0 ? file.Read(buffer, static_cast<int32_t>(size)) : 0;
    text.ReleaseBuffer(read < 0 ? 0 : read);
    file.Close();
    if (read != size)
        HTHROW(HServerException, kUnreadable);
}

void ParseDesignList(const HBasicString<>& text, HObject* ids, HObject* names)
{
    HXPathDocument document;
    if (!ParsePortalDocument(document, text))
        HTHROW(HServerException, kUnreadable);
    CheckDesignListVersion(document);
    const size_t count = CountDesigns(document);
    HVector* list = InterfaceOf<HVector>(ids);
    for (size_t index = 1; index <= count; ++index) {
        const std::string id = GetDesignId(document, index);
        const std::string name = GetDesignName(document, index);
        if (list)
            list->Add(HValue().SetString(id.c_str(), static_cast<int>(id.size())));
        if (names)
            names->SetProperty(id.c_str(), HValue().SetString(name.c_str(), static_cast<int>(name.size())));
    }
}

void CheckDesignListVersion(HXPathDocument& document)
{
    if (document.Count("/data/@format_ver") != 1)
        HTHROW(HServerException, kBadFormat);
    if (std::atol(PortalText(document, "/data/@format_ver").c_str()) != 1)
        HTHROW(HQVException, kBadDesignListVersion);
}

size_t CountDesigns(HXPathDocument& document)
{
    const size_t count = PortalCount(document, "/data/design");
    if (count == 0)
        HTHROW(HServerException, kBadFormat);
    return count;
}

// An empty id names no design: no name could be filed under it.
std::string GetDesignId(HXPathDocument& document, size_t index)
{
    std::string id = DesignAttribute(document, index, "id");
    if (id.empty())
        HTHROW(HServerException, kBadFormat);
    return id;
}

std::string GetDesignName(HXPathDocument& document, size_t index)
{
    return DesignAttribute(document, index, "name");
}

bool IsStandardDesign(const char* id)
{
    return IsOneOf(id, kStandardDesigns);
}

HObject* GetCustomDesign()
{
    return GetChildObject(GetTopPage(), "CustomDesign", IFACE_TARGET, "Object");
}

void ResetOldTheme()
{
    HObject* topPage = GetTopPage();
    if (!IsOneOf(topPage->GetProperty("TX9Design")->GetString(), kOldThemes))
        return;
    topPage->RemoveProperty("TX9Design");
    topPage->RemoveProperty("LastModified");
}

} // namespace HDesignLogic
