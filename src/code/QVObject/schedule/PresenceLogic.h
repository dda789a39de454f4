// The presence board: where each user is (place, detail, how to reach them)
// in the user's schedule entry, the user's own place menu, the switches that
// mirror time-card stamps into the presence status, and the status read
// back from the status files. Writes for another user need the administrator
// (HServerException 10103); a guest gets 10102; the installation-wide switch
// is the administrator's alone (10104). A refusal changes nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/values/HDateTime.h"

class HObject;
class HValue;

// "Place" := place, "Detail" := "", "MTime" := the request time; 1.
int SetWherePlace(uint32_t userId, const char* place);
// "Contact", "Place", "Detail" and "MTime"; 1.
int SetUserWhere(uint32_t userId, const char* place, const char* detail, const char* contact);
// The user's presence status files go when the request commits.
void ClearWhereStatus(uint32_t userId);
// The presence state ("Come", "Out", "Quit" or "") of the user's status file;
// the request value "StatusTime" (made by requestValue) becomes its time
// stamp, or the empty value when there is none.
const char* SetRequestStatusTime(uint32_t userId, const std::function<HValue&()>& requestValue);
// The logged-in user's presence memo draft (draft child "Where"): "Whom",
// "Request", "Tel" and "Memo" as given (a missing one as empty) and
// "MemoTime"; 10102 for a guest.
struct HWhereMemoDraft {
    const HValue* whom = nullptr;
    const HValue* request = nullptr;
    const HValue* tel = nullptr;
    const HValue* memo = nullptr;
    HTime memoTime = HTime::None();
};
void SetWhereMemoDraft(const HWhereMemoDraft& draft);
// The logged-in user's own place menu, one entry per non-empty line (LF or
// CR LF), and whether the shared menus are hidden; 1.
int SetWherePlaces(const char* text, int hide);
// The logged-in user's own mirroring switch; 0 removes it.
void SetUserSyncWhere(int flag);
// The installation's mirroring of stamps into the presence status; 0
// removes it; nothing without a "Calendar" root. The administrator's
// (10102, 10104), from a posted form only (RequireFormPost).
void SetSyncWhere(int flag);

// What FindCurrentEvent may answer besides the timed entry in progress.
struct HCurrentEventQuery {
    bool hidePrivate = false; // list private entries only for who may read them
    bool allDay = false;      // else the first all-day entry
    bool banner = false;      // else the first banner
};
// The item view of the user's schedule entry at that moment: the first timed
// entry (not a banner) that has begun and not ended (one without an end
// lasts "Unit" minutes of the "Calendar" root), else as the query allows the
// first all-day entry (another user's private ones passed over) or banner;
// null for none, an invalid moment, or no event map. The view stands on the
// entry until the event map lists again.
HObject* FindCurrentEvent(uint32_t userId, const HDateTime& moment, const HCurrentEventQuery& query);
