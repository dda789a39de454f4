// The password constraint and the installation's identity and data age
// (see HSystemLogic.h).
#include "QV/system/HSystemLogic.h"

#include <sys/statvfs.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "QV/system/HSystem.h"
#include "TXTools/HException.h"

namespace {

constexpr int kNoSetTime = 101;
constexpr uint32_t kDaySeconds = 86400;

HObject* Config()
{
    return HSystem::GetInstance().GetObject("Config");
}

int32_t Integer(HObject* object, const char* name)
{
    return object ? object->GetProperty(name)->GetInt() : 0;
}

uint32_t Now()
{
    return static_cast<uint32_t>(HSystem::GetInstance().GetRequestTime());
}

uint32_t SetTimeOrConstraintTime(HObject* constraint, int32_t setTime)
{
    if (setTime != 0)
        return static_cast<uint32_t>(setTime);
    const HValue* changed = constraint->GetProperty("MTime");
    return changed->GetTag() == HValue::kTimeStamp ? static_cast<uint32_t>(changed->GetTimeStamp()) : 0;
}

// The end of the password's validity less the days given, for a constraint
// that lets it expire; false when nothing expires for this caller.
bool ValidityEnd(int32_t setTime, bool honourDeny, int32_t daysBefore, uint32_t& end)
{
    HObject* constraint = HSystemLogic::GetPasswordConstraint();
    const int32_t days = Integer(constraint, "ExpirationDays");
    if (!constraint || days == 0 || (honourDeny && Integer(constraint, "DenyModify") != 0))
        return false;
    const uint32_t start = SetTimeOrConstraintTime(constraint, setTime);
    if (start == 0)
        HTHROW(HServerException, kNoSetTime);
    end = start + static_cast<uint32_t>(days - daysBefore) * kDaySeconds;
    return true;
}

} // namespace

HObject* HSystemLogic::GetPasswordConstraint()
{
    HObject* config = Config();
    return config ? config->GetObject("PasswordConstraint") : nullptr;
}

bool HSystemLogic::IsPasswordModifyDenied()
{
    return Integer(GetPasswordConstraint(), "DenyModify") != 0;
}

bool HSystemLogic::IsPasswordLengthOK(const char* password)
{
    HObject* constraint = GetPasswordConstraint();
    const int32_t minimum = constraint ? Integer(constraint, "MinLength") : Integer(Config(), "PasswordLength");
    return minimum <= 0 || std::strlen(password ? password : "") >= static_cast<size_t>(minimum);
}

bool HSystemLogic::IsPasswordExpired(int32_t setTime, bool honourDeny)
{
    uint32_t end = 0;
    return ValidityEnd(setTime, honourDeny, 0, end) && end < Now();
}

bool HSystemLogic::IsPasswordAlertDue(int32_t setTime, bool honourDeny)
{
    const int32_t alertDays = Integer(GetPasswordConstraint(), "AlertDays");
    uint32_t end = 0;
    return alertDays != 0 && ValidityEnd(setTime, honourDeny, alertDays, end) && end < Now();
}

int32_t HSystemLogic::GetPasswordDaysLeft(int32_t setTime)
{
    HObject* constraint = GetPasswordConstraint();
    if (!constraint)
        return -1;
    const uint32_t start = SetTimeOrConstraintTime(constraint, setTime);
    if (start == 0)
        return -1;
    const uint32_t end = start + static_cast<uint32_t>(Integer(constraint, "ExpirationDays")) * kDaySeconds;
    const uint32_t now = Now();
    return end < now ? 0 : static_cast<int32_t>((end - now) / kDaySeconds + 1);
}

namespace {

uint32_t FreeSpaceBits()
{
    struct statvfs status;
    if (statvfs(".", &status) != 0)
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    return static_cast<uint32_t>(bytes >> 32) ^ static_cast<uint32_t>(bytes);
}

uint32_t UserFolderNumber()
{
    const char* folder = std::getenv("X_TARVEX_QUADEN_USER_DIR");
    const char* slash = folder ? std::strrchr(folder, '/') : nullptr;
    if (!slash || std::strlen(slash) < 3)
        return 0;
    return static_cast<uint32_t>(std::atol(slash + 3));
}

} // namespace

void HSystemLogic::MakeSystemID(HBasicString<>& out)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
    out.Format("%08lx-%08lx-%08lx-%08lx", static_cast<unsigned long>(Now()), static_cast<unsigned long>(milliseconds),
               static_cast<unsigned long>(FreeSpaceBits()), static_cast<unsigned long>(UserFolderNumber()));
}

bool HSystemLogic::IsOldDBStore()
{
    HObject* database = HSystem::GetInstance().GetObject("DB");
    const char* version = database ? database->GetProperty("Version")->GetString() : "";
    char* end = nullptr;
    const double number = std::strtod(version, &end);
    return end != version && number < 9.0;
}
