// The receive state of a mail account ("UIDs" and "ReceivedTimeStamps",
// two stored value lists) decides which messages a run downloads again and
// which it deletes on the server. Any stored bytes either read or throw;
// the UID map made from them answers exactly what a plain model of the
// lists says: every non-empty text UID, with the stamp at its place (the
// later one for a repeated UID), or the run's time when the lists do not
// line up or the stamp is no time stamp.
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "TXTools/process/HException.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HValues.h"

namespace {

constexpr int32_t kNow = 1700000000;

// The stored form of one list; false when the bytes do not read.
bool ReadList(const std::string& bytes, HValues& list)
{
    HDatabaseBuffer stream;
    stream.AttachMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
    try {
        list.Read(stream);
    } catch (const HException&) {
        return false;
    }
    return true;
}

std::map<std::string, int32_t> Model(HValues& uids, HValues& stamps)
{
    std::map<std::string, int32_t> model;
    const bool parallel = uids.GetCount() == stamps.GetCount();
    for (int32_t i = 0; i < uids.GetCount(); ++i) {
        const HValue* uid = uids.GetAt(i);
        if (uid->GetTag() != HValue::kString || uid->IsEmpty())
            continue;
        const HValue* stamp = parallel ? stamps.GetAt(i) : nullptr;
        model[uid->GetText()] = stamp && stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : kNow;
    }
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes give the length of the first list's stored form; the rest
    // is the second's (stored forms hold zero bytes, so no separator).
    FuzzInput input(data, size);
    const size_t split = static_cast<size_t>(input.TakeByte()) << 8 | input.TakeByte();
    const std::string rest = input.TakeRest();
    const std::string uidBytes = rest.substr(0, split);
    const std::string stampBytes = split < rest.size() ? rest.substr(split) : std::string();
    HValues uids(nullptr);
    HValues stamps(nullptr);
    if (!ReadList(uidBytes, uids) || !ReadList(stampBytes, stamps))
        return 0;

    HHashMapStringToValue map(true, 37);
    map.SetAt("left-over", HValue());
    FillReceivedUidMap(uids, stamps, kNow, map);
    const std::map<std::string, int32_t> model = Model(uids, stamps);
    FUZZ_CHECK(map.GetCount() == static_cast<int32_t>(model.size()));
    for (const auto& [uid, stamp] : model) {
        HValue value;
        FUZZ_CHECK(map.Lookup(uid.c_str(), value));
        FUZZ_CHECK(value.GetTag() == HValue::kTimeStamp);
        FUZZ_CHECK(value.GetTimeStamp() == stamp);
    }
    return 0;
}
