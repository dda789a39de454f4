// The personal mail object (see PersonalMailObject.h).
#include "QVObject/mail/PersonalMailObject.h"

#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kNotifyMailFiles = 10;
// Far beyond what any user leaves unread; a bound, so a broken folder ends.
constexpr int32_t kMaxNotifyMailNumber = 100000;

}  // namespace

HObject* GetPersonalMailObject()
{
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return GetChildObject(personal, "Mail", IFACE_TARGET, "Object");
}

int32_t GetNextNotifyMailID()
{
    int32_t last = GetPersonalMailObject()->GetProperty("NotifyMailLastID")->GetInt();
    return last >= 1 && last < kNotifyMailFiles ? last + 1 : 1;
}

void SetNotifyMailLastID(int32_t n)
{
    GetPersonalMailObject()->SetProperty("NotifyMailLastID", n >= 1 && n <= kNotifyMailFiles ? n : 1);
}

int32_t ClaimNotifyMailID(const std::function<bool(int32_t)>& claim)
{
    const int32_t next = GetNextNotifyMailID();
    SetNotifyMailLastID(next);
    if (claim(next)) {
        return next;
    }
    for (int32_t number = kNotifyMailFiles + 1; number <= kMaxNotifyMailNumber; ++number) {
        if (claim(number)) {
            return number;
        }
    }
    HTHROW(HServerException, 101);
}
