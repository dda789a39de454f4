// The personal alert list of a page (see HPrivateAlerts.h). Every comparer
// puts the larger value first and a missing value last; equal entries keep
// the order they were gathered in, which makes each sort a strict weak
// order that std::stable_sort may rely on.
#include "QVObject/notify/HPrivateAlerts.h"

#include <algorithm>
#include <new>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNoMemory = 2;

struct SortName {
    const char* name;
    int32_t kind;
};

constexpr SortName kAlertSortNames[] = {
    {"Creator", HPrivateAlerts::kCreator}, {"Modifier", HPrivateAlerts::kModifier},
    {"CTime", HPrivateAlerts::kCreated},   {"MTime", HPrivateAlerts::kModified},
    {"Subject", HPrivateAlerts::kSubject}, {"Data", HPrivateAlerts::kData},
};

bool IsName(const char* name, const char* expected) { return name && StrICmp(name, expected) == 0; }

// A time stamp, or nothing (false).
bool StampOf(HObject* entry, const char* name, int32_t& stamp)
{
    const HValue* value = entry->GetProperty(name);
    if (value->GetTag() != HValue::kTimeStamp)
        return false;
    stamp = value->GetTimeStamp();
    return true;
}

bool StampOf(HObject* entry, const char* name, const char* fallback, int32_t& stamp)
{
    return StampOf(entry, name, stamp) || (fallback && StampOf(entry, fallback, stamp));
}

const char* TextOf(HObject* entry, const char* name, const char* fallback)
{
    const char* text = entry->GetProperty(name)->GetString();
    if ((!text || !*text) && fallback)
        text = entry->GetProperty(fallback)->GetString();
    return text ? text : "";
}

// Negative when a comes first, positive when b does, 0 for a tie.
int CompareTimes(HObject* a, HObject* b, const char* name, const char* fallback)
{
    int32_t first = 0;
    int32_t second = 0;
    const bool hasFirst = StampOf(a, name, fallback, first);
    const bool hasSecond = StampOf(b, name, fallback, second);
    if (hasFirst != hasSecond)
        return hasFirst ? -1 : 1;
    if (!hasFirst || first == second)
        return 0;
    return first > second ? -1 : 1;
}

int CompareTexts(HObject* a, HObject* b, const char* name, const char* fallback)
{
    const char* first = TextOf(a, name, fallback);
    const char* second = TextOf(b, name, fallback);
    if (!*first || !*second)
        return (*first ? -1 : 0) + (*second ? 1 : 0);
    const int order = StrICmp(first, second);
    return order == 0 ? 0 : order > 0 ? -1 : 1;
}

// The external names: texts, then the later receipt.
int CompareTextsThenReceipt(HObject* a, HObject* b, const char* name)
{
    const int order = CompareTexts(a, b, name, nullptr);
    return order != 0 ? order : CompareTimes(a, b, "RTime", nullptr);
}

int CompareByKind(int32_t kind, HObject* a, HObject* b)
{
    switch (kind) {
    case HPrivateAlerts::kCreator:
        return CompareTexts(a, b, "Creator", nullptr);
    case HPrivateAlerts::kModifier:
        return CompareTexts(a, b, "Modifier", "Creator");
    case HPrivateAlerts::kCreated:
        return CompareTimes(a, b, "CTime", nullptr);
    case HPrivateAlerts::kModified:
        return CompareTimes(a, b, "MTime", "CTime");
    case HPrivateAlerts::kReceived:
        return CompareTimes(a, b, "RTime", nullptr);
    case HPrivateAlerts::kSubject:
        return CompareTexts(a, b, "Subject", nullptr);
    case HPrivateAlerts::kData:
        return CompareTexts(a, b, "Data", nullptr);
    case HPrivateAlerts::kName:
        return CompareTextsThenReceipt(a, b, "Name");
    case HPrivateAlerts::kAppName:
        return CompareTextsThenReceipt(a, b, "AppName");
    default:
        return 0;
    }
}

} // namespace

const HValue* HPrivateAlerts::GetProperty(const char* name)
{
    if (IsName(name, "Count"))
        return GetSharedIntegerValue(GetCount());
    return &HValue::GetNullValue();
}

void HPrivateAlerts::SetProperty(const char* name, int value)
{
    if (IsName(name, "Reverse"))
        m_reverse = value != 0;
}

int HPrivateAlerts::SetProperty(const char* name, const HValue& value)
{
    if (IsName(name, "Reverse")) {
        m_reverse = value.GetInt() != 0;
    } else if (IsName(name, "Sort")) {
        const int32_t kind = SortKindOf(value.GetString());
        if (kind != m_sort) {
            m_sort = kind;
            OnSortChange();
        }
    } else if (IsName(name, "Rows")) {
        m_rows = value.GetInt();
    } else {
        return 0;
    }
    return 1;
}

int32_t HPrivateAlerts::SortKindOf(const char* name) const
{
    for (const SortName& sort : kAlertSortNames)
        if (IsName(name, sort.name))
            return sort.kind;
    return kNoSort;
}

uint32_t HPrivateAlerts::BeginLoad()
{
    m_loaded = true;
    m_loadedFor = LoginUserID();
    m_loadedIn = GetGeneralSystem();
    Reset();
    return m_loadedFor;
}

void HPrivateAlerts::Load()
{
    if (BeginLoad() == 0 || m_application.empty())
        return;
    HTarget* application = HAlertLogic::FindAlertApplication(m_application.c_str());
    HObject* relation = application ? HAlertLogic::GetAppAlerts(application) : nullptr;
    HMap* appAlerts = InterfaceOf<HMap>(relation);
    if (!appAlerts)
        return;
    ReserveEntries(relation->GetProperty("Count")->GetInt());
    HValue on;
    relation->SetProperty("CanIterate", on.SetInt(1));
    for (HIterator* walk = appAlerts->Iterate(); walk->HasNext();)
        if (HObject* entry = walk->GetNext())
            m_entries.push_back(entry);
    SortEntries(m_sort);
}

void HPrivateAlerts::Reset()
{
    m_entries.clear();
    m_position = 0;
}

void HPrivateAlerts::ReserveEntries(int32_t count)
{
    try {
        m_entries.reserve(static_cast<size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, kNoMemory);
    }
}

void HPrivateAlerts::SortEntries(int32_t kind)
{
    if (kind == kNoSort)
        return;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [kind](HObject* a, HObject* b) { return CompareByKind(kind, a, b) < 0; });
}

void HPrivateAlerts::EnsureLoaded()
{
    if (!m_loaded || m_loadedFor != LoginUserID() || m_loadedIn != GetGeneralSystem())
        Load();
}

int32_t HPrivateAlerts::GetCount()
{
    EnsureLoaded();
    return static_cast<int32_t>(m_entries.size());
}

HIterator* HPrivateAlerts::GetIterator()
{
    EnsureLoaded();
    m_position = m_reverse ? static_cast<int32_t>(m_entries.size()) - 1 : 0;
    return this;
}

int HPrivateAlerts::HasNext()
{
    return m_position >= 0 && m_position < static_cast<int32_t>(m_entries.size());
}

HObject* HPrivateAlerts::GetNext()
{
    if (!HasNext())
        HTHROW(HToolsException, 1);
    HObject* entry = m_entries[static_cast<size_t>(m_position)];
    m_position += m_reverse ? -1 : 1;
    return entry;
}

void HPrivateAlerts::SetApplication(const char* name)
{
    if (!name)
        return;
    m_application = name;
    m_loaded = false;
}

namespace HAlertLogic {

HPrivateAlerts* GetPrivateAlerts(const char* appName)
{
    static HPrivateAlerts list;
    list.SetApplication(appName);
    return &list;
}

} // namespace HAlertLogic
