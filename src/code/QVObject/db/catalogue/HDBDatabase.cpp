// Catalogue entries of databases (see HDBDatabase.h).
#include "QVObject/db/catalogue/HDBDatabase.h"

#include <sys/stat.h>

#include <cstdint>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/SharedValues.h"

namespace {

// Answers a catalogue entry's computed properties and leads from the entry to the database's own
// store. The size comes from the store file on disk, while the unit names come from the inner
// object, so asking for them opens the store. Opening and closing go through the shell's hooks,
// and an unset hook counts as a failure to open or as nothing closed. Computed texts and sizes
// share the single m_answer, so the next such call on the same object overwrites the value
// answered before.
constexpr int kStoreNotOpened = 401;
constexpr const char* kDefaultUnitName = "レコード";

const char* NonEmptyText(HObject* object, const char* name)
{
    // Turns an empty text into null, so that GetUnitName can test for missing and empty in one
    // step.
    const char* text = object->GetProperty(name)->GetString();
    return text && *text ? text : nullptr;
}

} // namespace

const HValue* HDBDatabase::GetProperty(const char* name)
{
    if (StrICmp(name, "AdminIsMe") == 0)
        return GetSharedIntegerValue(IsEditAllowed(this, nullptr));
    if (StrICmp(name, "Size") == 0)
        return StoreFileSize(false);
    if (StrICmp(name, "SizeMB") == 0)
        return StoreFileSize(true);
    if (StrICmp(name, "Unit") == 0) {
        m_answer.SetString(GetUnitName());
        return &m_answer;
    }
    if (StrICmp(name, "UnitNumber") == 0) {
        HBasicString<> text = GetUnitName();
        text += "番号";
        m_answer.SetString(text);
        return &m_answer;
    }
    return HTarget::GetProperty(name);
}

// Sizes beyond the 32-bit integer answer a real number rather than a
// wrapped one.
const HValue* HDBDatabase::StoreFileSize(bool megabytes)
{
    HBasicString<> path;
    struct stat status {};
    // Examines the file by its path without opening the store; a path that cannot be made and a
    // failed stat both answer the null value.
    if (!MakeDatabasePath(path, "db", GetID(), "dbmx") || stat(path.GetText(), &status) != 0)
        return &HValue::GetNullValue();
    const int64_t size = status.st_size;
    // 1572864 bytes answer 1.5 as megabytes. In bytes, 2147483647 is still an integer, while
    // 3000000000 becomes a real number.
    if (megabytes)
        m_answer.SetReal(static_cast<double>(size) / (1024.0 * 1024.0));
    else if (size <= INT32_MAX)
        m_answer.SetInt(static_cast<int32_t>(size));
    else
        m_answer.SetReal(static_cast<double>(size));
    return &m_answer;
}

HObject* HDBDatabase::GetObject(const char* name)
{
    if (StrICmp(name, "Inner") == 0)
        return GetInner(-1);
    if (StrICmp(name, "InnerRead") == 0)
        return GetInner(1);
    return HTarget::GetObject(name);
}

const HValue* HDBDatabase::Call(const char* method, HArgs&)
{
    // The name is tested first, so any other method name leaves the store open.
    if (StrICmp(method, "Close") == 0 && Close())
        return GetSharedIntegerValue(1);
    return &HValue::GetNullValue();
}

HObject* HDBDatabase::GetInner(int mode)
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    // An unset hook gives null, which ends in the same exception as a store that fails to open;
    // callers therefore need no null check.
    HObject* inner = hooks.openDatabaseStore ? hooks.openDatabaseStore(GetID(), mode) : nullptr;
    if (!inner)
        HTHROW(HServerException, kStoreNotOpened);
    return inner;
}

bool HDBDatabase::Close()
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    return hooks.closeDatabase && hooks.closeDatabase(GetID());
}

HBasicString<> HDBDatabase::GetUnitName()
{
    // Throws 401 when the store does not open, so "Unit" and "UnitNumber" can fail where "Size"
    // would answer null.
    HObject* inner = GetInner(-1);
    if (const char* option = NonEmptyText(inner, "UnitOption"))
        return option;
    if (const char* unit = NonEmptyText(inner, "UnitString"))
        return unit;
    return kDefaultUnitName;
}
