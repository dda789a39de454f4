// Stored records of every registered class, as a damaged or hostile store
// file hands them over, read strictly or (QV_FUZZ_LENIENT) the way the
// database check and conversion read them. A record either reads or is
// refused with the object model's exception; one that reads writes a record
// that reads back and writes the same bytes again.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/calendar/CalendarClasses.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"

namespace {

// Every class the registry re-creates objects of.
const char* const kRegisteredClassNames[] = {
    "Access", "LargeRecordNode", "LargeRecord", "BannerMap", "BannerNode", "CalendarMap",
    "List", "DWordNode", "DWordMap", "DWordRelation", "DateNode", "DateMap", "DateRelation",
    "ProjectValues", "Record", "RegularNode", "Relation", "SpotNode", "StringNode", "StringMap",
    "UniqueStringMap", "UniqueStringRelation", "Object", "TimeStampNode", "TimeStampMap",
    "UniqueTimeStampMap", "TimeStampRelation", "TreeSet", "RelationSet", "Items",
};

struct Registered {
    MemoryStore store;

    Registered()
    {
        RegisterCalendarClasses();
        RegisterBTreeApplicationClasses();
#ifdef QV_FUZZ_LENIENT
        SetReadLengthCheck(false);
#endif
        store.Create("", 3, nullptr);
        for (const char* name : kRegisteredClassNames) {
            HPersist* object = CreateRegisteredObject(name, &store);
            FUZZ_CHECK(object != nullptr);
            delete object;
        }
    }
};

Registered& GetRegistered()
{
    static Registered registered;
    return registered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registered& registered = GetRegistered();
    FuzzInput input(data, size);
    const char* name = kRegisteredClassNames[input.TakeByte() % std::size(kRegisteredClassNames)];
    const std::string payload = input.TakeRest();

    const std::unique_ptr<HPersist> first = ReadRegisteredRecord(name, &registered.store, payload);
    if (first)
        CheckRecordReadsBack(name, &registered.store, WriteRecord(*first));
    return 0;
}
