// The personal alert store: the signed-in user's "Personal"/"PrivateAlert",
// which keeps the notifications addressed to that user by application.
// Every entry ever made stays in "Alerts"; the active ones are in the
// relation "NewAlerts" and, by their unique key, in their application's
// "AppAlerts"; a deleted entry is emptied and parked in "OldAlerts" until
// the next stored event takes it back. Every operation works on the
// signed-in user's own store (HServerException 10102 for a guest), so a
// user never reaches another user's alerts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HCollection;
class HContainerList;
class HObject;
class HTarget;
class HValue;

namespace HAlertLogic {

// The signed-in user's "Personal" object; HServerException 10102 for a guest.
HObject* GetSignedInPersonal();
// "PrivateAlert" of the signed-in user, made when missing.
HTarget* GetPrivateAlert();
// Its "Alerts" list, made when missing.
HContainerList* GetAlerts();
// The application entry of that name in "Applications"; null when there is
// none (nothing is made).
HTarget* FindAlertApplication(const char* appName);
// The application's "AppAlerts" relation (unique key -> entry).
HObject* GetAppAlerts(HTarget* application);

// Stores the event as the entry of its application and unique key (a second
// event of the same key updates the entry, which keeps its creator and
// creation time); the entry's id, or 0 when it could not be stored.
uint32_t StoreAlert(const HInternalAlertData& alert);
// Empties the active entry of that id of the list and parks it; false when
// the list holds no such active entry.
bool DeletePersonalAlert(HCollection* alerts, uint32_t id);
// Deletes the application's entry of the key unless its "MTime" is later
// than time (a time of 0 or less deletes regardless); true when deleted.
bool DeletePersonalAppAlert(const char* appName, const char* uniqueKey, int32_t time);
// The delete step of the queue: the entry of the event's application and
// key, unless it changed after the event's creation (noTimeCheck: anyway).
bool RemoveAlertForEvent(const HInternalAlertData& alert, bool noTimeCheck);
// Deletes every entry of the application; true also when it has none.
bool RemoveAppAlerts(const char* appName);
// For each entry of the application, the property read as an unsigned
// number and the entry's "MTime" (0 when it has none); the number of values.
int32_t ListAppAlertValues(const char* appName, const char* propertyName, std::vector<uint32_t>& values,
                           std::vector<int32_t>& modified);
// The active entry of the application and unique key, or null.
HObject* FindAppAlert(const char* appName, const char* uniqueKey);
// The entry of that id in the list, or null.
HObject* GetAlertById(HCollection* alerts, uint32_t id);
// "<key>-<object id>", or the object id alone for an empty key text.
std::string MakeUniqueId(const HValue& key, const char* objectId);

} // namespace HAlertLogic
