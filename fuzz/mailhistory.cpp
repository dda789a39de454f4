// Mail history lists as a damaged or hostile personal store hands them
// over: a store of three mails recorded in two histories is built, then up
// to three of its records (histories, their element lists, the history map
// and its nodes, the mails) get payloads from the input, each keeping its
// id and class. The store is opened again and the histories are looked up,
// listed in every order, added to and pruned: each step either works or is
// refused with the object model's exception, never follows a loop, and
// never leaves a history above its cap.
//
// Input: up to three times a record choice byte, a 16-bit length and the
// payload; then an address to look up and add to.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "NoFileActions.h"
#include "QVObject/mail/HMailHistoryList.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "objects/store/StoredRecord.h"

namespace {

class FuzzUser : public HObject {
public:
    uint32_t GetID() const override { return 2; }
};

class HistorySystem : public HGeneralSystem {
public:
    explicit HistorySystem(MemoryStore& store) : m_store(store) { SetSystem(this); }
    ~HistorySystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char* name) override
    {
        HObject* root = m_store.GetRoot();
        return root && std::strcmp(name, "Personal") == 0 ? root->GetObject("Personal") : nullptr;
    }

private:
    MemoryStore& m_store;
    NoFileActions m_actions;
    FuzzUser m_user;
};

uint32_t AddMail(const char* from, int32_t ctime, const char* subject)
{
    HTarget* mail = CreateMailElement(GetMailElementMap(), "Mail", ctime, ctime, nullptr, false);
    mail->SetProperty("From", from);
    mail->SetProperty("Subject", subject);
    mail->SetProperty("Read", GetTrueValue());
    RecordMailHistory(mail);
    return mail->GetID();
}

// The record of that id with the payload in place of its own, same class.
void ReplacePayload(MemoryStore::Records& records, uint32_t id, const std::string& payload)
{
    const std::string& record = records[id];
    HDatabaseBuffer in;
    in.AttachMemory(record.data(), static_cast<int32_t>(record.size()));
    HRecordEnvelope envelope;
    if (!ReadRecordEnvelope(in, envelope))
        return;
    HDatabaseBuffer out;
    BeginRecord(out, id, envelope.className.GetText());
    out.WriteBytes(payload.data(), static_cast<int32_t>(payload.size()));
    const uint32_t length = EndRecord(out);
    records[id] = std::string(out.GetBuffer(), length);
}

// Walks the list for the address in every order; each walk ends.
void WalkAll(const char* address)
{
    for (const char* sort : {"", "EventTime", "Subject", "other"}) {
        for (int reverse : {0, 1}) {
            HMailHistoryList* list = GetMailHistoryList(address);
            list->SetProperty("Sort", HValue().SetString(sort));
            list->SetProperty("Reverse", HValue().SetInt(reverse));
            const int32_t count = list->GetCount();
            int32_t walked = 0;
            try {
                for (HIterator* it = list->GetIterator(); it->HasNext(); ++walked)
                    it->GetNext();
            } catch (const HToolsException&) {
            }
            FUZZ_CHECK(walked <= count);
        }
    }
}

template <class Step>
void Try(Step step)
{
    try {
        step();
    } catch (const HException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterBTreeApplicationClasses(), RegisterMyFolderClasses(),
                                    RegisterMailClasses(), true);
    (void)registered;
    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    HistorySystem system(store);
    static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object"));
    AddMail("Taro <taro@example.jp>", 1600000000, "one");
    AddMail("taro@example.jp", 1600000000, "two");
    const uint32_t third = AddMail("\"Hanako, Y\" <hanako@example.jp>", 1600000100, "three");
    FUZZ_CHECK(store.Commit(1));

    FuzzInput input(data, size);
    MemoryStore::Records& records = store.GetRecords();
    std::vector<uint32_t> ids;
    // The root stays: the store's own opening is not what is tried here.
    for (const auto& [id, record] : records) {
        if (id != 1)
            ids.push_back(id);
    }
    for (int i = 0; i < 3 && input.Remaining() > 0; ++i) {
        const uint32_t id = ids[input.TakeByte() % ids.size()];
        ReplacePayload(records, id, input.TakeSized());
    }
    const std::string address = input.TakeRest();
    FUZZ_CHECK(store.Close(nullptr));
    bool opened = false;
    Try([&] { opened = store.Open("", 3, nullptr, 0, nullptr) && store.GetRoot(); });
    if (!opened)
        return 0;

    for (const char* known : {"taro@example.jp", "hanako@example.jp", address.c_str()}) {
        Try([&] { FindMailHistory(known, false); });
        Try([&] { WalkAll(known); });
    }
    for (uint32_t id : ids)
        Try([&] { GetMailHistory(id); });
    Try([&] {
        HTarget* mail = FindMailElement(third);
        if (mail && AddMailToHistory(address.c_str(), mail)) {
            HTarget* history = FindMailHistory(address.c_str(), false);
            auto* elements = history ? InterfaceOf<HCollection>(history->GetRelation("Elements")) : nullptr;
            // Members that no longer load cannot be let go: only those that do count.
            int32_t loaded = 0;
            for (HIterator* it = elements ? elements->GetIterator() : nullptr; it && it->HasNext(); ++loaded)
                it->GetNext();
            FUZZ_CHECK(loaded <= kMailHistoryLimit);
        }
    });
    Try([] { PruneMailHistories(); });
    Try([] { WalkAll("taro@example.jp"); });
    Try([&] { store.Close(nullptr); });
    return 0;
}
