// The parts the top page's what's-new lists share: the row count from the
// user's "TopPage" settings, the list object that a page walks (gathered
// again for each signed-in user and each system object, so one user's rows
// never reach another), and the newest-first merge of several sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "QVObject/common/HCommand.h"

class HFolder;
class HIterator;
class HObject;
class HTarget;
class HValues;

namespace HAlertLogic {

// override when set (not -1); else the "TopPage" property of the personal
// object clamped to 0..100 when not empty; else 5.
int32_t WhatsNewRowCount(HObject* personal, const char* rowProperty, int32_t override);

// One source of the merge: its current element (null: used up), that
// element's "MTime", and what decides between equal times (the greater
// first; all 0 leaves it to the order of the sources).
struct WhatsNewSource {
    HObject* current = nullptr;
    int32_t mtime = 0;
    uint32_t tieBreak = 0;
};

// A source's map, walked with its own iterator. A map is its own
// iterator, so a map is merged as one source however often it is chosen.
struct WhatsNewMap {
    HObject* map = nullptr;
    HIterator* walk = nullptr;
};
bool IsMapAdded(const std::vector<WhatsNewMap>& maps, const HObject* map);

// The source to take next: the greatest "MTime", then the greatest
// tieBreak, then the earlier source; sources.size() when none has a current
// element.
size_t PickNewestSource(const std::vector<WhatsNewSource>& sources);

// The property as seconds; 0 when it is no time stamp.
int32_t StampOf(HObject* element, const char* name);
// "MTime" as seconds; 0 when it is no time stamp.
int32_t MTimeOf(HObject* element);

// The map walk's next element, or null at its end; HServerException 501
// when an entry's element cannot be loaded.
HObject* NextWhatsNewElement(HIterator* walk);

// The folder's (or bulletin box's) "WhatsNew" map set to be walked, or null
// when it is missing, empty or one of added (a map has one iterator, so a
// folder subscribed twice is merged once). EndWhatsNewWalk undoes the
// setting.
HObject* BeginWhatsNewWalk(HTarget* folder, const std::vector<HObject*>& added);
void EndWhatsNewWalk(HObject* map);

// Hands add the subscribed folders: "Inbox", "Unsent" and folders of an id
// in the order subscribed, "Sent" after all of them.
void ForEachSubscribedFolder(HValues* subscribed, HFolder* (*special)(const char*), HFolder* (*byID)(uint32_t),
                             const std::function<void(HFolder*)>& add);

} // namespace HAlertLogic

// A what's-new list: the elements gathered by Gather, in display order.
class HWhatsNewList : public HCommand {
public:
    HWhatsNewList();
    ~HWhatsNewList() override;
    int32_t GetCount() override;
    HIterator* GetIterator() override;
    int HasNext() override;
    // HInvalidArgumentException past the end.
    HObject* GetNext() override;

    // -1: the user's setting decides. Takes effect at the next gathering.
    void SetRows(int32_t rows) { m_rows = rows; }
    // Gathers when not yet gathered for this user and system object.
    void EnsureLoaded();
    // Drops the gathered rows of every list: for a caller that closes the
    // stores and may open others at the same addresses.
    static void ForgetAll();

protected:
    // Appends the elements to rows; the user is signed in.
    virtual void Gather(std::vector<HObject*>& rows) = 0;
    // Makes the next walk gather afresh.
    void Forget() { m_loaded = false; }
    const std::vector<HObject*>& Rows() const { return m_result; }
    // Changes at each gathering, also one that finds no signed-in user.
    uint32_t LoadNumber() const { return m_loadNumber; }
    int32_t m_rows = -1;

private:
    std::vector<HObject*> m_result;
    size_t m_position = 0;
    bool m_loaded = false;
    uint32_t m_loadedFor = 0;
    uint32_t m_loadNumber = 0;
    const void* m_loadedIn = nullptr;
};
