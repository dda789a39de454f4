// The stored records the what's-new lists read, as a damaged or hostile
// store file hands them over: a bulletin thread, a "WhatsNew" map and the
// user's "TopPage" settings, plus the choice between the heads of the
// merged sources. A record either reads or is refused with the object
// model's exception. A thread that reads answers every value the lists ask
// of it, and is publishing exactly when neither waiting nor finished. A map
// that reads is walked newest first to its end: members that do not load
// stop the walk with HServerException 501, never a crash or an endless
// walk. The row count stays within 0..100 unless overridden. The source
// picked is never older than another, nor equal to an earlier one.
//
// Input: a byte choosing the kind, then the record's payload (for the
// merge: up to 16 heads of 9 bytes: present, "MTime", tie-break).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/message/MessageTerm.h"
#include "QVObject/notify/WhatsNewMerge.h"
#include "StoreFuzzSystem.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMostSteps = 1 << 20;

struct Registered {
    MemoryStore store;

    Registered()
    {
        RegisterBTreeApplicationClasses();
        RegisterMessageClasses();
        store.Create("", 3, nullptr);
    }
};

Registered& GetRegistered()
{
    static Registered registered;
    return registered;
}

// The record read into a new object of the class; null when refused.
std::unique_ptr<HPersist> ReadRecord(const char* className, const std::string& payload)
{
    std::unique_ptr<HPersist> object(CreateRegisteredObject(className, &GetRegistered().store));
    FUZZ_CHECK(object != nullptr);
    HDatabaseBuffer stream;
    stream.AttachMemory(payload.data(), static_cast<int32_t>(payload.size()));
    try {
        object->Read(stream);
    } catch (const HException&) {
        return nullptr;
    }
    return object;
}

void CheckThread(HObject* thread)
{
    for (const char* name : {"MTime", "CTime", "ContentsMTime", "ContentsMID", "UID", "PublishDateTime", "GID", "FID"})
        thread->GetProperty(name);
    HAlertLogic::MTimeOf(thread);
    int32_t published = 0;
    if (GetPublishTime(thread, published))
        FUZZ_CHECK(thread->GetProperty("PublishDateTime")->GetTag() == HValue::kDateTime);
    FUZZ_CHECK(IsMessagePublishing(thread) == (!IsMessageWaiting(thread, false) && !IsMessageFinished(thread)));
    if (HObject* last = thread->GetObject("LastFollow"))
        HAlertLogic::StampOf(last, "CTime");
}

void WalkMap(HObject* map)
{
    auto* walked = InterfaceOf<HMap>(map);
    FUZZ_CHECK(walked != nullptr);
    map->SetProperty("CanIterate", HValue().SetInt(1));
    HIterator* walk = walked->Iterate();
    try {
        for (int steps = 0; HAlertLogic::NextWhatsNewElement(walk); ++steps)
            FUZZ_CHECK(steps < kMostSteps);
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 501);
    } catch (const HException&) {
        // The object model refused a damaged node.
    }
}

// The user's "Personal" object as far as the row count asks it.
class PersonalWith : public HObject {
public:
    explicit PersonalWith(HObject* topPage) : m_topPage(topPage) {}
    HObject* GetObject(const char* name) override { return std::strcmp(name, "TopPage") == 0 ? m_topPage : nullptr; }

private:
    HObject* m_topPage;
};

void CheckRowCount(HObject* topPage, int32_t override)
{
    PersonalWith personal(topPage);
    const int32_t rows = HAlertLogic::WhatsNewRowCount(&personal, "ForumRows", -1);
    FUZZ_CHECK(rows >= 0 && rows <= 100);
    FUZZ_CHECK(HAlertLogic::WhatsNewRowCount(&personal, "ForumRows", override) == (override == -1 ? rows : override));
}

void CheckPick(FuzzInput& input)
{
    std::vector<HAlertLogic::WhatsNewSource> heads;
    static HTarget marker(nullptr);
    while (heads.size() < 16 && input.Remaining() >= 9) {
        HAlertLogic::WhatsNewSource head;
        head.current = (input.TakeByte() & 1) ? &marker : nullptr;
        uint8_t bytes[8];
        for (uint8_t& byte : bytes)
            byte = input.TakeByte();
        std::memcpy(&head.mtime, bytes, 4);
        std::memcpy(&head.tieBreak, bytes + 4, 4);
        heads.push_back(head);
    }
    const size_t picked = HAlertLogic::PickNewestSource(heads);
    bool anyPresent = false;
    for (const auto& head : heads)
        anyPresent = anyPresent || head.current;
    FUZZ_CHECK((picked == heads.size()) == !anyPresent);
    if (!anyPresent)
        return;
    const auto& chosen = heads[picked];
    FUZZ_CHECK(chosen.current != nullptr);
    for (size_t i = 0; i < heads.size(); ++i) {
        if (!heads[i].current)
            continue;
        const bool newer = heads[i].mtime > chosen.mtime ||
                           (heads[i].mtime == chosen.mtime && heads[i].tieBreak > chosen.tieBreak);
        const bool equalBefore = i < picked && heads[i].mtime == chosen.mtime && heads[i].tieBreak == chosen.tieBreak;
        FUZZ_CHECK(!newer && !equalBefore);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registered& registered = GetRegistered();
    StoreFuzzSystem system(registered.store, "Root");
    FuzzInput input(data, size);
    const uint8_t kind = input.TakeByte() % 4;
    if (kind == 3) {
        CheckPick(input);
        return 0;
    }
    const int32_t override = static_cast<int8_t>(input.TakeByte());
    const std::string payload = input.TakeRest();
    static const char* const kClasses[] = {"Message", "TimeStampRelation", HTarget::kClassName};
    std::unique_ptr<HPersist> record = ReadRecord(kClasses[kind], payload);
    if (!record)
        return 0;
    if (kind == 0)
        CheckThread(record.get());
    else if (kind == 1)
        WalkMap(record.get());
    else
        CheckRowCount(record.get(), override);
    return 0;
}
