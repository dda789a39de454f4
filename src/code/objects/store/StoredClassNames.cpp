// Class names of a store's records (see StoredClassNames.h).
#include "objects/store/StoredClassNames.h"

#include <sqlite3.h>

#include <cstdint>

#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteCalls.h"
#include "objects/store/StoredRecord.h"

namespace {

// Collects the distinct class names of a store by reading just the envelope of each row in
// tx_main. ListStoredClassNames stops at the first row EnvelopeClassName refuses, so names may
// already hold some entries when the answer is false.
bool EnvelopeClassName(int64_t oid, const void* record, int size, std::set<std::string>& names)
{
    if (!record || size <= 0)
        return false;
    HDatabaseBuffer stream;
    stream.AttachMemory(record, size);
    HRecordEnvelope envelope;
    try {
        // The comparison is made in 64 bits, so row 4294967297 does not pass for envelope id 1.
        if (!ReadRecordEnvelope(stream, envelope) || envelope.id != static_cast<uint64_t>(oid))
            return false;
    } catch (...) {
        return false;
    }
    names.insert(envelope.className.GetText() ? envelope.className.GetText() : "");
    return true;
}

} // namespace

bool ListStoredClassNames(HSQLiteDatabase& store, std::set<std::string>& names)
{
    const HSQLiteStatement statement(store.GetConnection(),
                               std::string("SELECT oid, object_data FROM `") + store.GetSchemaName() + "`.tx_main");
    if (!statement.Get())
        return false;
    int step;
    while ((step = StepSQL(statement.Get())) == SQLITE_ROW) {
        const int64_t oid = sqlite3_column_int64(statement.Get(), 0);
        const void* record = sqlite3_column_blob(statement.Get(), 1);
        if (!EnvelopeClassName(oid, record, sqlite3_column_bytes(statement.Get(), 1), names))
            return false;
    }
    // The loop also ends on an error; only SQLITE_DONE proves that all rows were seen. An empty
    // table succeeds and adds nothing.
    return step == SQLITE_DONE;
}
