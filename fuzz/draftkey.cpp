// Draft keys come from the "SSID" request text: whatever it holds, a key is
// either the empty key of slot 0 or the text as sent, led by its slot's
// digit 1 to 3, and joined below a folder it names a place inside it. The
// slots take turns: an hour later the slot is the one after, and a key of
// the current slot has only the next slot's folder emptied.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "NoFileActions.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// A guest's request at the time the input gives.
class DraftFuzzSystem : public HGeneralSystem {
public:
    explicit DraftFuzzSystem(int32_t now) : m_now(now) { SetSystem(this); }
    ~DraftFuzzSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return m_now; }
    const char* GetFileDirectory() override { return "/files"; }
    HFileActions& GetFileActions() override { return m_files; }
    HObject* GetObject(const char*) override { return nullptr; }

private:
    int32_t m_now;
    NoFileActions m_files;
};

// The folder's own path joined with the key, both separators read as one,
// resolved lexically: it must stay strictly inside the folder.
bool StaysInside(std::string key)
{
    for (char& c : key)
        c = c == '\\' ? '/' : c;
    const std::filesystem::path folder("/drafts/1");
    const std::filesystem::path joined = (folder / key).lexically_normal();
    const std::string text = joined.string();
    return text.rfind("/drafts/1/", 0) == 0 && text.size() > std::strlen("/drafts/1/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int32_t now = 0;
    for (int i = 0; i < 4; ++i)
        now = static_cast<int32_t>(static_cast<uint32_t>(now) << 8 | input.TakeByte());
    const std::string text = input.TakePart();

    DraftFuzzSystem system(now);
    GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    const HDBDraftKey key(text.c_str());
    const int32_t slot = key.GetSlot();
    FUZZ_CHECK(slot >= 0 && slot <= 3);
    if (slot == 0) {
        FUZZ_CHECK(key.GetText().IsEmpty());
    } else {
        FUZZ_CHECK(Text(key.GetText()) == text);
        FUZZ_CHECK(text[0] == '0' + slot);
        FUZZ_CHECK(StaysInside(text));
    }
    // A key that names a place inside the folder and starts with a slot
    // digit is not refused.
    if (!text.empty() && text[0] >= '1' && text[0] <= '3' && text.find("..") == std::string::npos &&
        text[0] != '/' && text[0] != '\\')
        FUZZ_CHECK(slot == text[0] - '0');

    const int32_t current = HDBDraftKey::GetCurrentSlot(now);
    FUZZ_CHECK(current >= 1 && current <= 3);
    const std::vector<HBasicString<>>& cleared = GetPendingDatabaseRemovals().folders;
    if (slot == current) {
        FUZZ_CHECK(cleared.size() == 1);
        FUZZ_CHECK(Text(cleared[0]) == "/files/DB/File/" + std::to_string(HDBDraftKey::GetNextSlot(current)));
    } else {
        FUZZ_CHECK(cleared.empty());
    }
    if (now <= std::numeric_limits<int32_t>::max() - 3600)
        FUZZ_CHECK(HDBDraftKey::GetCurrentSlot(now + 3600) == HDBDraftKey::GetNextSlot(current));
    return 0;
}
