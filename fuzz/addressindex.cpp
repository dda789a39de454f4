// Stored address index records as a damaged or hostile store file hands
// them over: the index record and the records of its nodes. Each record
// either reads or is refused with the object model's exception; one that
// reads writes a record that reads back and writes the same bytes, and an
// index record in the current form writes its header back unchanged (but
// for the marker's low half). The index is then walked both ways, sought
// and paged through its row set over those nodes: a broken tree is
// refused, never followed round in a loop.
//
// Input: a byte n (nodes n % 9), then n + 1 records as a 16-bit length and
// the payload (the index first, ids 2, 3, ...), then a key to seek.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/address/AddressIndexClasses.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "TXTools/process/HException.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/store/StoredRecord.h"

namespace {

constexpr uint32_t kIndexID = 2;

std::string Written(HPersist& object)
{
    HDatabaseBuffer stream;
    object.Write(stream);
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// Reads the payload into a new object of the class; false when refused.
// What reads writes a payload that reads back and writes the same again.
template <class T>
bool ReadsBack(const std::string& payload, std::string& written)
{
    MemoryStore store;
    T first(&store);
    HDatabaseBuffer stream;
    stream.AttachMemory(payload.data(), static_cast<int32_t>(payload.size()));
    try {
        first.Read(stream);
    } catch (const HException&) {
        return false;
    }
    FUZZ_CHECK(stream.GetPosition() <= static_cast<int32_t>(payload.size()));
    written = Written(first);
    T second(&store);
    HDatabaseBuffer again;
    again.AttachMemory(written.data(), static_cast<int32_t>(written.size()));
    second.Read(again);
    FUZZ_CHECK(again.GetPosition() == static_cast<int32_t>(written.size()));
    FUZZ_CHECK(Written(second) == written);
    return true;
}

std::string Record(uint32_t id, const char* className, const std::string& payload)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, id, className);
    stream.WriteBytes(payload.data(), static_cast<int32_t>(payload.size()));
    const uint32_t length = EndRecord(stream);
    return std::string(stream.GetBuffer(), length);
}

// Walks the index in its order; the entries met, at most limit + 1.
size_t Walk(HAddressStringRelation* index, size_t limit)
{
    size_t steps = 0;
    if (!index->Seek(HValue::GetNullValue(), 0))
        return 0;
    while (index->HasNextEntry() && steps <= limit) {
        index->GetRoot()->Next(nullptr);
        ++steps;
    }
    return steps;
}

void Explore(const std::vector<std::string>& payloads, const std::string& key, size_t limit)
{
    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    store.GetRecords()[kIndexID] = Record(kIndexID, HAddressStringRelation::kClassName, payloads[0]);
    for (uint32_t i = 1; i < payloads.size(); ++i)
        store.GetRecords()[kIndexID + i] = Record(kIndexID + i, HAddressNode::kClassName, payloads[i]);
    auto* index = dynamic_cast<HAddressStringRelation*>(store.LoadObject(kIndexID, nullptr, nullptr));
    if (!index)
        return;
    HValue seek;
    seek.SetString(key.c_str());
    try {
        FUZZ_CHECK(Walk(index, limit) <= limit);
        index->SetReverse(1);
        FUZZ_CHECK(Walk(index, limit) <= limit);
        index->SetReverse(0);
        if (index->Seek(seek, 0))
            index->GetRoot()->Next(nullptr);
        index->Lookup(seek);
        size_t listed = 0;
        for (HIterator* it = index->GetCollection()->GetIterator(); it->HasNext() && listed <= limit; ++listed)
            it->GetNext();
        FUZZ_CHECK(listed <= limit);
        HAddressCollection* rows = index->GetCollection();
        HValue three;
        three.SetInt(3);
        rows->SetProperty("Rows", three);
        rows->SetProperty("Head", seek);
        rows->GetProperty("Prev");
        rows->GetProperty("Last");
    } catch (const HException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterAddressIndexClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const int nodes = input.TakeByte() % 9;
    std::vector<std::string> payloads;
    for (int i = 0; i <= nodes; ++i)
        payloads.push_back(input.TakeSized());
    const std::string key = input.TakeRest();

    std::string written;
    if (!ReadsBack<HAddressStringRelation>(payloads[0], written))
        return 0;
    const std::string& index = payloads[0];
    if (index.size() >= 4 && static_cast<uint8_t>(index[2]) == 0xFE && static_cast<uint8_t>(index[3]) == 0xFF) {
        // The current form: the 16 bytes come back as they were, but for the
        // low half of the marker, which is always written as 1.
        FUZZ_CHECK(index.size() >= 16 && written.size() == 16 && written.compare(0, 2, "\x01\x00", 2) == 0 &&
                   written.compare(2, 14, index, 2, 14) == 0);
    } else {
        // The older form: count and root id under the current header, kind 1, state 1.
        FUZZ_CHECK(written.size() == 16 && written.compare(4, 4, index, 4, 4) == 0 &&
                   written.compare(8, 4, index, 0, 4) == 0 && written.compare(12, 4, "\x01\x00\x01\x00", 4) == 0);
    }
    // Every leaf entry takes at least 8 bytes of some node record, and a
    // node is loaded once at most.
    size_t nodeBytes = 0;
    for (size_t i = 1; i < payloads.size(); ++i) {
        std::string nodeWritten;
        ReadsBack<HAddressNode>(payloads[i], nodeWritten);
        nodeBytes += payloads[i].size();
    }
    Explore(payloads, key, nodeBytes / 8 + 1);
    return 0;
}
