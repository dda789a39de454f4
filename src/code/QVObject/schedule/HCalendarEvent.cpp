// The stored schedule event and its computed properties (see HCalendarEvent.h).
#include "QVObject/schedule/HCalendarEvent.h"

#include <string>

#include "QVObject/common/IdVectors.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HVector.h"

namespace {

constexpr const char* kUsers = "Users";
constexpr const char* kFacilities = "Facilities";

int32_t VectorCount(HObject* object)
{
    HVector* vector = InterfaceOf<HVector>(object);
    return vector ? vector->GetCount() : 0;
}

} // namespace

// The filter's order decides, not the object's: an object holding 7 and 3 with a filter of 3 and 7
// gives 3. An object that does not give the vector interface counts as an empty filter, so the
// answer is 0.
uint32_t FirstSharedId(HObject* object, HObject* filter)
{
    HVector* vector = InterfaceOf<HVector>(filter);
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i) {
        const uint32_t id = vector->GetAt(i)->GetDWord();
        if (VectorHoldsId(object, id))
            return id;
    }
    return 0;
}

const HValue* HCalendarEvent::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Title"))
        return Title();
    if (IsPropertyName(name, "LineMemo"))
        return LineMemo();
    if (IsPropertyName(name, "Shared")) {
        if (CountMembers() > 1)
            return &m_answer.SetString("+");
        return &HValue::GetNullValue();
    }
    if (IsPropertyName(name, "MembersCount")) {
        const int32_t members = CountMembers();
        // The -1 that stands for missing "Users" becomes null here, while "Shared" needs no such
        // test because -1 already fails its comparison with 1.
        return members < 0 ? &HValue::GetNullValue() : &m_answer.SetInt(members);
    }
    if (IsPropertyName(name, "TempMark")) {
        // The stored flag is read through the base class, past the computed names of this class.
        if (HTarget::GetProperty("Temporary")->GetInt() != 0)
            return &m_answer.SetString("【仮】");
        return &HValue::GetNullValue();
    }
    return HTarget::GetProperty(name);
}

int32_t HCalendarEvent::CountMembers()
{
    // Without "Users" the facilities are not looked at, so an event that has only "Facilities"
    // also gives -1.
    HObject* users = GetObject(kUsers);
    if (!users)
        return -1;
    return VectorCount(users) + VectorCount(GetObject(kFacilities));
}

const HValue* HCalendarEvent::Title()
{
    // Both texts are held as strings of their own before they are joined. "A" and "B" give "A:B",
    // and a single filled one stands without the colon.
    const std::string menu = HTarget::GetProperty("Event")->GetString();
    const std::string detail = HTarget::GetProperty("Detail")->GetString();
    if (menu.empty() && detail.empty())
        return &m_answer.SetString("--");
    if (menu.empty() || detail.empty())
        return &m_answer.SetString((menu.empty() ? detail : menu).c_str());
    return &m_answer.SetString((menu + ":" + detail).c_str());
}

const HValue* HCalendarEvent::LineMemo()
{
    const std::string memo = HTarget::GetProperty("Memo")->GetString();
    std::string line;
    line.reserve(memo.size());
    for (size_t i = 0; i < memo.size(); ++i) {
        // A CR directly followed by LF is skipped so that the pair gives one space: "a\r\nb"
        // becomes "a b", while "a\n\nb" keeps two spaces.
        if (memo[i] == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n')
            ++i;
        line += memo[i] == '\r' || memo[i] == '\n' ? ' ' : memo[i];
    }
    return &m_answer.SetString(line.c_str(), static_cast<int>(line.size()));
}
