// The administrator's operations on the operation log (see
// OperationLogSettings.h).
#include "QVObject/admin/OperationLogSettings.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/values/HValue.h"

int DeleteLogFilesBefore(const HDate& date)
{
    RequireAdministratorPost();
    HLogger::GetInstance().DeleteFilesBefore(date);
    return 1;
}

bool PurgeOldLogFiles(const HValue& from, const HValue& to)
{
    RequireAdministratorPost();
    return HLogger::GetInstance().PurgeOldFiles(*from.GetDate(), *to.GetDate()) != 0;
}

bool GetLogStoreLimit(HBasicString<>& limit)
{
    RequireAdministratorID();
    return HLogger::GetInstance().GetStoreLimit(limit);
}

bool SetLogStoreLimit(const char* limit)
{
    RequireAdministratorPost();
    HLogger& logger = HLogger::GetInstance();
    return logger.SetStoreLimit(limit) && logger.SaveSettings();
}

bool IsLogEnabled(const char* application, const char* operation)
{
    RequireAdministratorID();
    return HLogger::GetInstance().IsEnabled(application, operation);
}

bool SetLogEnabled(const char* application, const char* operation, bool on)
{
    RequireAdministratorPost();
    HLogger& logger = HLogger::GetInstance();
    return logger.SetEnabled(application, operation, on) && logger.SaveSettings();
}
