// The Notification service: which of the login user's notifications are
// new, changed or gone since the client's last sync, and the notification
// ids a client sends, read back into the ids of the stored notification
// objects, module by module. Everything reads only the login user's own
// lists; a guest is refused (10102).
#pragma once

class HPApiCommand;
class HValue;

// Drains the user's notification queue first, then one {"ID", "Items"}
// struct per module that is switched on (only "module_id" when given), the
// items written by WriteVersionDiff against the client's
// "notification_item" elements. "start" missing: 19105; "start" or "end"
// no date-time: 19106.
const HValue* NotificationGetNotificationVersions(HPApiCommand& command);
// Both answer the same array of {"ModuleID", "AlertID", "SubID"}; what is
// confirmed is the page's to do with it. Unknown modules and items that name
// nothing add nothing.
const HValue* NotificationGetNotificationsById(HPApiCommand& command);
const HValue* NotificationConfirmNotification(HPApiCommand& command);
