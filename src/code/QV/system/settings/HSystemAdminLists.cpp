// The administrator's working lists: the CSV column choice and the id
// selection that the administration pages keep between requests in the
// administrator's draft (see HSystemLogic.h).
#include <cstdlib>

#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissing = 501;

HObject* DraftList(const char* name)
{
    HObject* draft = GetGeneralSystem()->GetDraftObject(true);
    if (!draft)
        HTHROW(HServerException, kMissing);
    return GetChildObject(draft, name, IFACE_VECTOR, "Items");
}

HVector* EmptiedList(const char* name)
{
    HVector* items = InterfaceOf<HVector>(DraftList(name));
    items->RemoveAll();
    return items;
}

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

HObject* HSystemLogic::GetAdminCSVItems()
{
    return DraftList("CSVItems");
}

HObject* HSystemLogic::GetAdminIDItems()
{
    return DraftList("IDs");
}

void HSystemLogic::SetAdminCSVItems(const std::vector<std::string>& texts)
{
    HVector* items = EmptiedList("CSVItems");
    for (const std::string& text : texts) {
        HValue value;
        if (IsDigits(text))
            value.SetInt(static_cast<int32_t>(std::strtoul(text.c_str(), nullptr, 10)));
        else
            value.SetString(text.c_str());
        items->Add(value);
    }
}

int32_t HSystemLogic::SetAdminIDItems(const uint32_t* ids, int32_t count)
{
    HVector* items = EmptiedList("IDs");
    for (int32_t i = 0; i < count; ++i)
        items->Add(HValue().SetInt(static_cast<int32_t>(ids[i])));
    return count > 0 ? count : 0;
}
