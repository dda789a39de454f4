// Who a task's worker is. A record's worker value is a user's "Name" (text),
// and names are neither unique nor stable, so the worker is bound by id:
// when the task step sees a new worker value, it stores the user's id
// ("TaskWorkerUID") with the text it was resolved from ("TaskWorkerName")
// on the record. Later lookups take that id while the value is unchanged,
// so a renamed user stays the worker and a newcomer who takes the old name
// does not; a deleted user is nobody. A value that is not bound (written by
// other paths) resolves only when exactly one user of the worker field's
// candidates bears the name; two users sharing it give nobody, so a task is
// never told to or counted for the wrong person.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HValue;

// The users of the worker field's "UIDs" (groups expanded into their
// members, each user once, in order); existing users only.
std::vector<HObject*> GetWorkerCandidates(HObject* taskRoot);
// The one candidate whose "Name" equals the value (trimmed, ASCII case
// ignored); 0 for none or for several.
uint32_t FindWorkerUserByName(HObject* taskRoot, const HValue& name);
// The record's worker as a user id, 0 for none or when the database has
// no tasks.
uint32_t GetTaskWorkersOf(HObject* inner, HObject* record);
uint32_t GetTaskWorkers(uint32_t did, HObject* record);
// The same as the list the notifications and the record deletion take
// (empty or one id).
std::vector<uint32_t> TaskWorkersOf(HObject* inner, HObject* record);
// Binds the record's worker value to its user after the value was written.
void BindTaskWorker(HObject* taskRoot, HObject* record);
