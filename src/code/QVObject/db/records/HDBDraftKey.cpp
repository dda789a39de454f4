// Draft keys (see HDBDraftKey.h).
#include "QVObject/db/records/HDBDraftKey.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/files/Directories.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/files/PathChecks.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "platform/SystemRandom.h"

namespace {

constexpr int32_t kDaySeconds = 86400;
constexpr int32_t kHourSeconds = 3600;
constexpr int32_t kSlotCount = 3;
constexpr size_t kRandomBytes = 16;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

// "-u<id>" for a signed-in user, "-g0" for a guest (whose address the
// object model does not know).
HBasicString<> OwnerSuffix()
{
    HBasicString<> suffix;
    const uint32_t user = LoginUserID();
    if (user != 0)
        suffix.Format("-u%" PRIu32, user);
    else
        suffix = "-g0";
    return suffix;
}

bool EndsWith(const HBasicString<>& text, const HBasicString<>& end)
{
    return text.GetLength() >= end.GetLength() &&
           std::strcmp(text.GetText() + text.GetLength() - end.GetLength(), end.GetText()) == 0;
}

HBasicString<> SlotFolder(int32_t slot)
{
    HBasicString<> path;
    path.Format("%s/%d", HDBDraftKey::GetRootPath().GetText(), static_cast<int>(slot));
    return path;
}

} // namespace

HDBDraftKey::HDBDraftKey(const char* text)
{
    const int32_t now = Now();
    if (!text)
        MakeNew(now);
    else if (text[0] >= '1' && text[0] <= '0' + kSlotCount && IsSafePath(text)) {
        m_slot = text[0] - '0';
        m_text = text;
    }
    ClearNextSlotWhenCurrent(now);
}

void HDBDraftKey::MakeNew(int32_t now)
{
    unsigned char random[kRandomBytes];
    if (!FillSystemRandom(random, sizeof random))
        return;
    HBasicString<> hex;
    for (unsigned char byte : random) {
        HBasicString<> pair;
        pair.Format("%02x", byte);
        hex += pair;
    }
    m_slot = GetCurrentSlot(now);
    m_text.Format("%d-%s%s", static_cast<int>(m_slot), hex.GetText(), OwnerSuffix().GetText());
}

bool HDBDraftKey::IsActorsOwn() const
{
    return EndsWith(m_text, OwnerSuffix());
}

void HDBDraftKey::ClearNextSlotWhenCurrent(int32_t now) const
{
    if (m_slot == 0 || m_slot != GetCurrentSlot(now))
        return;
    const HBasicString<> next = SlotFolder(GetNextSlot(m_slot));
    std::vector<HBasicString<>>& folders = GetPendingDatabaseRemovals().folders;
    for (const HBasicString<>& folder : folders)
        if (std::strcmp(folder.GetText(), next.GetText()) == 0)
            return;
    folders.push_back(next);
}

HBasicString<> HDBDraftKey::GetRootPath()
{
    HBasicString<> path;
    path.Format("%s/DB/File", GetGeneralSystem()->GetFileDirectory());
    return path;
}

bool HDBDraftKey::CreateFolder() const
{
    HBasicString<> database;
    database.Format("%s/DB", GetGeneralSystem()->GetFileDirectory());
    HBasicString<> slot;
    return CreateDirectoryPath(database.GetText(), false) && CreateDirectoryPath(GetRootPath().GetText(), false) &&
           GetFolderPath(slot) && CreateDirectoryPath(slot.GetText(), false);
}

int HDBDraftKey::GetFolderPath(HBasicString<>& out) const
{
    if (m_slot == 0)
        return 0;
    out = SlotFolder(m_slot);
    return 1;
}

int HDBDraftKey::GetFilePath(HBasicString<>& out) const
{
    // One name within the slot folder: a key with a separator could reach
    // into a work folder made under another key.
    if (m_text.IsEmpty() || !IsSafeFileName(m_text.GetText()) || !IsActorsOwn() || !GetFolderPath(out))
        return 0;
    out += "/";
    out += m_text;
    return 1;
}

int32_t HDBDraftKey::GetCurrentSlot(int32_t now)
{
    const int32_t secondOfDay = ((now % kDaySeconds) + kDaySeconds) % kDaySeconds;
    return secondOfDay / kHourSeconds % kSlotCount + 1;
}

int32_t GetStartYearSetting(const HValue* value)
{
    return value && value->GetTag() == HValue::kInteger ? value->GetInt() : 2000;
}

int32_t GetEndYearSetting(const HValue* value)
{
    if (value && value->GetTag() == HValue::kInteger)
        return value->GetInt();
    HDateTime today;
    if (!today.SetTimeT(Now()) || today.date.year < 1993)
        return 2000;
    return today.date.year + 7;
}
