// Stored cabinet records as a damaged or hostile store file hands them over:
// folders, file lists and the plain kinds the cabinet keeps (files and log
// entries, sets, maps, relations, id lists, rights). A record either reads
// or is refused with the object model's exception; one that reads writes a
// record that reads back and writes the same bytes again. A file list that
// read is then sorted and walked by every key, both ways: members that do
// not load are left out, never followed.
//
// Input: a byte choosing the class, then the record's payload.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HPersist.h"

namespace {

const char* const kCabinetClassNames[] = {
    "SharedFolder", "FileList", "Object", "TreeSet", "DWordMap", "DWordRelation",
    "Relation", "List", "Items", "Record", "Access",
};

struct Registered {
    MemoryStore store;

    Registered()
    {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        store.Create("", 3, nullptr);
    }
};

Registered& GetRegistered()
{
    static Registered registered;
    return registered;
}

void WalkEveryOrder(HFileList& list)
{
    for (const char* key : {"Subject", "FileName", "User", "TimeStamp", "Size"}) {
        for (int reverse = 0; reverse < 2; ++reverse) {
            list.SetProperty("Sort", HValue().SetString(key));
            list.SetProperty("Reverse", HValue().SetInt(reverse));
            size_t steps = 0;
            for (HIterator* it = list.GetIterator(); it->HasNext(); ++steps) {
                FUZZ_CHECK(it->GetNext() != nullptr);
                FUZZ_CHECK(steps <= static_cast<size_t>(list.GetMembers().GetCount()));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registered& registered = GetRegistered();
    FuzzInput input(data, size);
    const char* name = kCabinetClassNames[input.TakeByte() % std::size(kCabinetClassNames)];
    const std::string payload = input.TakeRest();

    const std::unique_ptr<HPersist> first = ReadRegisteredRecord(name, &registered.store, payload);
    if (!first)
        return 0;
    CheckRecordReadsBack(name, &registered.store, WriteRecord(*first));
    if (auto* list = dynamic_cast<HFileList*>(first.get()))
        WalkEveryOrder(*list);
    return 0;
}
