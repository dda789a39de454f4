// The database application's user table (see HDBUserTable.h).
#include "QVObject/db/housekeeping/HDBUserTable.h"

namespace {

// Constant-initialised: costs a CGI process nothing at start-up.
const HDBUserTable theUserTable;

} // namespace

HDBUserTable::~HDBUserTable() = default;

const HDBUserTable& GetDBUserTable()
{
    return theUserTable;
}
