// The schedule's late-bound calls into the request and into the other
// applications, bound once at program start.
#pragma once

// Binds the event creation, change and comment hooks, the request-note
// writer, the phone memos' mail forwarding and the alert handlers of the
// follow list, and the holiday download's HTTP calls.
void InstallScheduleHooks();
