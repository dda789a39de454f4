// The password constraint and the installation's identity and data age
// (see HSystemLogic.h).
#include "QV/system/settings/HSystemLogic.h"

#include <sys/statvfs.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "QV/server/HResourceNode.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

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

HObject* HSystemLogic::GetPasswordConstraint(bool create)
{
    HObject* config = Config();
    HObject* constraint = config ? config->GetObject("PasswordConstraint") : nullptr;
    if (constraint || !create)
        return constraint;
    if (!config)
        HTHROW(HServerException, kNoSetTime);
    constraint = GetChildObject(config, "PasswordConstraint", 0, "Object");
    const time_t now = Now();
    constraint->SetProperty("CTime", now);
    constraint->SetProperty("MTime", now);
    return constraint;
}

bool HSystemLogic::IsPasswordModifyDenied()
{
    return Integer(GetPasswordConstraint(), "DenyModify") != 0;
}

bool HSystemLogic::HasPasswordExpiration()
{
    return Integer(GetPasswordConstraint(), "ExpirationDays") != 0;
}

bool HSystemLogic::IsPasswordLengthOK(const char* password)
{
    HObject* constraint = GetPasswordConstraint();
    const HValue* minimum = constraint ? constraint->GetProperty("MinLength") : nullptr;
    if (!minimum) {
        HObject* config = Config();
        minimum = config ? config->GetProperty("PasswordLength") : &HValue::GetNullValue();
    }
    const size_t length = std::strlen(password ? password : "");
    if (length == 0)
        return !minimum->IsEmpty() && minimum->GetInt() <= 0;
    return minimum->GetInt() <= 0 || length >= static_cast<size_t>(minimum->GetInt());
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

constexpr int kBadMinLength = 14150;
constexpr int kBadExpirationDays = 14148;
constexpr int kBadAlertDays = 14149;
constexpr uint32_t kLongestMinimum = 8;
constexpr uint32_t kMostDays = 999;

const char* Word(const char* key)
{
    return GetResourceText("Logger.System.PasswordConstraint.%s", key);
}

// One number setting's piece of the change text: its old value, or the
// word for 0, then the new one.
void AppendNumberChange(HBasicString<>& text, const char* label, const char* zeroWord, int32_t before,
                        int32_t after, bool betweenNumbers)
{
    HBasicString<> piece;
    if (before != 0 && after == 0)
        piece.Format("(%s)[%ld]%s", Word(label), static_cast<long>(before), Word(zeroWord));
    else if (before == 0 && after != 0)
        piece.Format("(%s)[%s]%ld", Word(label), Word(zeroWord), static_cast<long>(after));
    else if (betweenNumbers && before != after)
        piece.Format("(%s)[%ld]%ld", Word(label), static_cast<long>(before), static_cast<long>(after));
    text += piece;
}

HBasicString<> ConstraintChangeText(HObject* constraint, bool denyModify, int32_t minLength, int32_t expirationDays,
                                    int32_t alertDays)
{
    HBasicString<> text;
    if ((Integer(constraint, "DenyModify") != 0) != denyModify) {
        HBasicString<> piece;
        piece.Format("(%s)[%s]%s", Word("DenyModify"), Word(denyModify ? "Allow" : "Deny"),
                     Word(denyModify ? "Deny" : "Allow"));
        text += piece;
    }
    AppendNumberChange(text, "MinLength", "AllowEmpty", Integer(constraint, "MinLength"), minLength, true);
    AppendNumberChange(text, "ExpirationDays", "Unlimited", Integer(constraint, "ExpirationDays"), expirationDays,
                       true);
    AppendNumberChange(text, "AlertDays", "NoAlert", Integer(constraint, "AlertDays"), alertDays, false);
    return text;
}

} // namespace

int HSystemLogic::SetPasswordConstraint(bool denyModify, int32_t minLength, int32_t expirationDays,
                                        int32_t alertDays)
{
    RequireAdministratorForm();
    if (static_cast<uint32_t>(minLength) > kLongestMinimum)
        HTHROW(HQVException, kBadMinLength);
    if (static_cast<uint32_t>(expirationDays) > kMostDays)
        HTHROW(HQVException, kBadExpirationDays);
    if (static_cast<uint32_t>(alertDays) > kMostDays || alertDays > expirationDays)
        HTHROW(HQVException, kBadAlertDays);
    HObject* constraint = GetPasswordConstraint(true);
    if (!GetGeneralServer()->IsCloudMode()) {
        const HBasicString<> change = ConstraintChangeText(constraint, denyModify, minLength, expirationDays, alertDays);
        if (!change.IsEmpty())
            HLogger::GetInstance().Write(HLogger::kNotify, "System", "PasswordConstraint", change.GetText());
    }
    constraint->SetProperty("DenyModify", denyModify ? 1 : 0);
    constraint->SetProperty("MinLength", static_cast<int>(minLength));
    constraint->SetProperty("ExpirationDays", static_cast<int>(expirationDays));
    constraint->SetProperty("AlertDays", static_cast<int>(alertDays));
    constraint->SetProperty("MTime", static_cast<time_t>(Now()));
    return 1;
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
