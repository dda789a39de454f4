// The database application's user table: the process-wide object that the
// services of DBHousekeeping.h (users by name, the retention of deleted
// databases, log trimming) belong to. Those services keep no state, so the
// object holds nothing; it is made before the first request is read and
// goes when the process ends.
#pragma once

class HDBUserTable {
public:
    ~HDBUserTable();
};

// The one instance of the process.
const HDBUserTable& GetDBUserTable();
