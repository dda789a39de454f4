// The shared parts of the what's-new lists (see WhatsNewMerge.h).
#include "QVObject/notify/WhatsNewMerge.h"

#include <algorithm>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/StoredStamp.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "QVObject/common/HFolder.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/SharedValues.h"
#include "objects/model/HValues.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int32_t kDefaultRows = 5;
constexpr int32_t kMostRows = 100;

bool IsFolderName(const HValue* value, const char* name)
{
    const char* text = value->GetString();
    return text && StrICmp(text, name) == 0;
}

bool IsNewer(const HAlertLogic::WhatsNewSource& source, const HAlertLogic::WhatsNewSource& than)
{
    return source.mtime != than.mtime ? source.mtime > than.mtime : source.tieBreak > than.tieBreak;
}

std::vector<HWhatsNewList*>& Lists()
{
    static std::vector<HWhatsNewList*> lists;
    return lists;
}

} // namespace

namespace HAlertLogic {

int32_t WhatsNewRowCount(HObject* personal, const char* rowProperty, int32_t override)
{
    if (override != -1)
        return override;
    if (HObject* topPage = personal ? personal->GetObject("TopPage") : nullptr) {
        const HValue* stored = topPage->GetProperty(rowProperty);
        if (!stored->IsEmpty())
            return std::clamp(stored->GetInt(), 0, kMostRows);
    }
    return kDefaultRows;
}

bool IsMapAdded(const std::vector<WhatsNewMap>& maps, const HObject* map)
{
    return std::any_of(maps.begin(), maps.end(), [&](const WhatsNewMap& added) { return added.map == map; });
}

size_t PickNewestSource(const std::vector<WhatsNewSource>& sources)
{
    size_t picked = sources.size();
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].current && (picked == sources.size() || IsNewer(sources[i], sources[picked])))
            picked = i;
    return picked;
}

int32_t StampOf(HObject* element, const char* name)
{
    const HValue* stamp = element->GetProperty(name);
    return stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0;
}

int32_t MTimeOf(HObject* element)
{
    return StampOf(element, "MTime");
}

HObject* NextWhatsNewElement(HIterator* walk)
{
    if (!walk || !walk->HasNext())
        return nullptr;
    HObject* element = walk->GetNext();
    if (!element)
        HTHROW(HServerException, kNotFound);
    return element;
}

HObject* BeginWhatsNewWalk(HTarget* folder, const std::vector<HObject*>& added)
{
    HObject* map = folder ? folder->GetRelation("WhatsNew", RELATION_MAP, nullptr) : nullptr;
    if (!InterfaceOf<HMap>(map) || map->GetProperty("Count")->GetInt() == 0 ||
        std::find(added.begin(), added.end(), map) != added.end())
        return nullptr;
    map->SetProperty("CanIterate", GetTrueValue());
    return map;
}

void EndWhatsNewWalk(HObject* map)
{
    map->SetProperty("CanIterate", GetFalseValue());
}

void ForEachSubscribedFolder(HValues* subscribed, HFolder* (*special)(const char*), HFolder* (*byID)(uint32_t),
                             const std::function<void(HFolder*)>& add)
{
    bool withSent = false;
    for (int32_t i = 0; subscribed && i < subscribed->GetCount(); ++i) {
        const HValue* value = subscribed->GetAt(i);
        if (value->GetTag() == HValue::kInteger)
            add(byID(static_cast<uint32_t>(value->GetInt())));
        else if (IsFolderName(value, "Inbox"))
            add(special("Inbox"));
        else if (IsFolderName(value, "Unsent"))
            add(special("Unsent"));
        else if (IsFolderName(value, "Sent"))
            withSent = true;
    }
    if (withSent)
        add(special("Sent"));
}

} // namespace HAlertLogic

HWhatsNewList::HWhatsNewList()
{
    Lists().push_back(this);
}

HWhatsNewList::~HWhatsNewList()
{
    std::erase(Lists(), this);
}

void HWhatsNewList::ForgetAll()
{
    for (HWhatsNewList* list : Lists()) {
        list->m_loaded = false;
        list->m_result.clear();
        list->m_position = 0;
    }
}

void HWhatsNewList::EnsureLoaded()
{
    const uint32_t user = LoginUserID();
    if (m_loaded && m_loadedFor == user && m_loadedIn == GetGeneralSystem())
        return;
    m_loaded = true;
    ++m_loadNumber;
    m_loadedFor = user;
    m_loadedIn = GetGeneralSystem();
    m_result.clear();
    m_position = 0;
    if (user != 0)
        Gather(m_result);
}

int32_t HWhatsNewList::GetCount()
{
    EnsureLoaded();
    return static_cast<int32_t>(m_result.size());
}

HIterator* HWhatsNewList::GetIterator()
{
    EnsureLoaded();
    m_position = 0;
    return this;
}

int HWhatsNewList::HasNext()
{
    return m_position < m_result.size();
}

HObject* HWhatsNewList::GetNext()
{
    if (!HasNext())
        HTHROW(HInvalidArgumentException);
    return m_result[m_position++];
}
