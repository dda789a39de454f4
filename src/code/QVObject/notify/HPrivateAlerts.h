// HPrivateAlerts: the page's list of the signed-in user's personal alerts
// of one application, sorted as the page asks ("Sort", "Reverse"), counted
// ("Count") and walked. The list is gathered at its first use after the
// application was named and kept for the rest of the request; it is
// gathered again whenever the signed-in user or the system object is
// another than the one it was gathered for, so one user's entries never
// reach another user and no entry of a closed store is handed out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HCommand.h"

class HPrivateAlerts : public HCommand {
public:
    // Sort kinds; the alert list knows 1 to 4, 6 and 7.
    enum SortKind : int32_t {
        kNoSort = 0,
        kCreator = 1,
        kModifier = 2,
        kCreated = 3,
        kModified = 4,
        kReceived = 5,
        kSubject = 6,
        kData = 7,
        kName = 8,
        kAppName = 9,
    };

    HPrivateAlerts() = default;
    ~HPrivateAlerts() override = default;

    // "Count": gathers when needed; the shared integer value.
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "Reverse".
    void SetProperty(const char* name, int value) override;
    // "Reverse", "Sort" (a name this list does not know sorts nothing),
    // "Rows".
    int SetProperty(const char* name, const HValue& value) override;
    // Gathers and sorts the entries.
    virtual void Load();
    // Drops the gathered entries.
    virtual void Reset();

    int32_t GetCount() override;
    // Gathers when needed; starts at the first entry (reversed: the last).
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

    // Names the application (null leaves the list as it is); the next use
    // gathers again.
    void SetApplication(const char* name);

protected:
    // The sort kind of a "Sort" name; kNoSort for a name the list does not know.
    virtual int32_t SortKindOf(const char* name) const;
    // A new sort kind takes effect: here by gathering again.
    virtual void OnSortChange() { m_loaded = false; }
    // Reserves room for count entries; HToolsException 2 when there is none.
    void ReserveEntries(int32_t count);
    // Sorts the gathered entries with the comparer of the kind, keeping the
    // gathering order among entries it finds equal.
    void SortEntries(int32_t kind);

    std::string m_application;
    bool m_loaded = false;
    int32_t m_sort = kModified;
    std::vector<HObject*> m_entries;
    int32_t m_position = 0;
    bool m_reverse = false;
    int32_t m_rows = 0;

    // Marks the list gathered for the signed-in user and drops the earlier
    // entries, whatever the new gathering finds; the user's id, 0 for a guest.
    uint32_t BeginLoad();

private:
    void EnsureLoaded();
    // Whom and which request's system object the entries were gathered for.
    uint32_t m_loadedFor = 0;
    const void* m_loadedIn = nullptr;
};

namespace HAlertLogic {

// The process's alert list, for the application when one is named.
HPrivateAlerts* GetPrivateAlerts(const char* appName);

} // namespace HAlertLogic
