// The personal mail object (see PersonalMailObject.h).
#include "QVObject/mail/PersonalMailObject.h"

#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int32_t kNotifyMailFiles = 10;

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
