// The process's pending removals (see PendingDatabaseRemovals.h).
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"

PendingDatabaseRemovals& GetPendingDatabaseRemovals()
{
    static PendingDatabaseRemovals removals;
    return removals;
}
