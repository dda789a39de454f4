// The record notices a notification client is given (see
// DBListedRecordNotices.h).
#include "QVObject/db/personal/DBListedRecordNotices.h"

#include <cstdint>

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HObject.h"

namespace {

// The notification logic writes a deleted record's notice with the
// deletion word "rd".
bool IsDeletionNotice(HObject* notice)
{
    // The type may come back null, and such a notice counts as an ordinary one, so it stays hidden
    // once its record is gone.
    const char* type = notice->GetProperty("Type")->GetString();
    return type && (StrICmp(type, "Delete") == 0 || StrICmp(type, "rd") == 0);
}

// With a record at hand, the rights to that record alone decide. Number 0 means the notice is
// about the database as a whole, and then the right to see the database decides.
bool IsHiddenBy(const HDBRecordRights& rights, HObject* record, int32_t number)
{
    if (record)
        return !rights.Allows(record);
    // A deleted record's notice tells no more than its number.
    return number == 0 && !rights.AllowsDatabase();
}

// rights: the database's read rights, made here when null.
bool IsHidden(HObject* notice, const HDateTime& start, const HDateTime& end, const HDBRecordRights* rights)
{
    // Both ends belong to the period: a notice timed exactly at start or end compares as 0 and
    // passes. One without a time is hidden.
    const HDateTime* when = notice->GetProperty("MTime")->GetDateTime();
    if (!when || start.Compare(*when) > 0 || end.Compare(*when) < 0)
        return true;
    const uint32_t did = notice->GetProperty("DID")->GetDWord();
    HDBDatabase* database = FindDatabase(did);
    if (!database || IsDeleted(database))
        return true;
    const int32_t number = notice->GetProperty("RNumber")->GetInt();
    // Number 0 names no record, so nothing is looked up for it. For number 17 with no record
    // found, the notice goes on only if its type is a deletion word.
    HObject* record = number != 0 ? FindRecordByNumber(GetDatabaseInner(did, 1), number) : nullptr;
    if (!record && number != 0 && !IsDeletionNotice(notice))
        return true;
    if (rights)
        return IsHiddenBy(*rights, record, number);
    // Built last, so a notice turned away by its time, its database or its missing record costs no
    // rights object.
    const HDBRecordRights own(did, HDBBaseAccess::kRead);
    return IsHiddenBy(own, record, number);
}

} // namespace

bool IsRecordNoticeHidden(HObject* notice, const HDateTime& start, const HDateTime& end)
{
    return IsHidden(notice, start, end, nullptr);
}

void ForEachListedRecordNotice(const HDateTime& start, const HDateTime& end,
                               const std::function<void(HObject* notice)>& visit)
{
    for (const uint32_t did : GetRecordNoticeDatabases()) {
        HDBDatabase* database = FindDatabase(did);
        if (!database || IsDeleted(database))
            continue;
        const HDBRecordRights rights(did, HDBBaseAccess::kRead);
        for (HObject* notice : GetRecordNotices(did)) {
            // The rights made above hold for did alone. A notice that names another database is
            // passed null instead, and IsHidden then makes the rights of the database it names.
            const bool ofThisDatabase = notice->GetProperty("DID")->GetDWord() == did;
            if (!IsHidden(notice, start, end, ofThisDatabase ? &rights : nullptr))
                visit(notice);
        }
    }
}
