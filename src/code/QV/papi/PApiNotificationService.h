// The Notification service: the notification ids a client sends, read back
// into the ids of the stored notification objects, module by module. The
// lookups search only the login user's own lists.
#pragma once

class HPApiCommand;
class HValue;

// Both answer the same array of {"ModuleID", "AlertID", "SubID"}; what is
// confirmed is the page's to do with it. Unknown modules and items that name
// nothing add nothing.
const HValue* NotificationGetNotificationsById(HPApiCommand& command);
const HValue* NotificationConfirmNotification(HPApiCommand& command);
