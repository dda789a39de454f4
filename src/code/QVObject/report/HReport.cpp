// The report's computed properties and its access rule (see HReport.h).
// Missing lists read as empty ones.
#include "QVObject/report/HReport.h"

#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

bool IsName(const char* name, const char* wanted)
{
    return name && StrICmp(name, wanted) == 0;
}

// The first non-empty company name; "+" once a further entry follows it.
std::string CompanyText(HObject* report)
{
    std::string text;
    auto* companies = InterfaceOf<HCollection>(report->GetObject("Companies"));
    if (!companies)
        return text;
    for (HIterator* it = companies->GetIterator(); it->HasNext();) {
        HObject* company = it->GetNext();
        if (!text.empty()) {
            text.push_back('+');
            break;
        }
        text = PropertyText(company, "Name");
    }
    return text;
}

bool HasMember(HObject* report, uint32_t userID)
{
    auto* members = InterfaceOf<HCollection>(report->GetObject("Members"));
    if (!members)
        return false;
    for (HIterator* it = members->GetIterator(); it->HasNext();) {
        if (it->GetNext()->GetProperty("UID")->GetDWord() == userID)
            return true;
    }
    return false;
}

}  // namespace

const HValue* HReport::GetProperty(const char* name)
{
    if (IsName(name, "Company")) {
        const std::string text = CompanyText(this);
        return GetSharedStringValue(text.data(), static_cast<int>(text.size()));
    }
    if (IsName(name, "Readable")) {
        const uint32_t user = LoginUserID();
        const bool readable = user != 0 && (HRecord::GetProperty("Private")->IsEmpty() || IsAccessibleBy(user));
        return readable ? &GetTrueValue() : &HValue::GetNullValue();
    }
    return HRecord::GetProperty(name);
}

bool HReport::IsAccessibleBy(uint32_t userID)
{
    if (userID == 0)
        return false;
    if (HRecord::GetProperty("UID")->GetDWord() == userID)
        return true;
    return VectorHoldsId(GetObject("Notify"), userID) || HasMember(this, userID);
}
