// HDBNotifyList: the logged-in user's record notices of one database as a
// list the page walks, newest first (by "MTime", or "CTime" without one).
// One list serves the process; GetNotifyList points it at a database and
// it reads the notices afresh at the start of every walk.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HCommand.h"

class HDBNotifyList : public HCommand {
public:
    void SetDatabaseID(uint32_t did);
    int32_t GetCount() override;
    int IsEmpty() override { return GetCount() == 0; }
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

private:
    void Load();

    uint32_t m_did = 0;
    bool m_loaded = false;
    std::vector<HObject*> m_notices;
    size_t m_index = 0;
};

// The process's list set to the database.
HDBNotifyList* GetNotifyList(uint32_t did);
