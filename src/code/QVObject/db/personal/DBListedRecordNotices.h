// Which of the logged-in user's record notices a notification client is
// given: a notice changed within the asked period, of a database that is
// there and not waiting for removal, about a record the user may read
// (the database's record rights), or about a deleted record or the
// database as a whole as far as those rights let the user see the
// database. What the client gets is the notice's existence and time only.
#pragma once

#include <functional>

class HDateTime;
class HObject;

// True when the notice is not listed. Its time is its "MTime"; a deletion
// notice ("Type" "rd" or "Delete", ASCII case ignored) outlives its record.
bool IsRecordNoticeHidden(HObject* notice, const HDateTime& start, const HDateTime& end);
// Every notice of the user's databases that IsRecordNoticeHidden lists,
// database by database; the rights of each database are decided once for
// all its notices.
// Nothing is made in the user's store.
void ForEachListedRecordNotice(const HDateTime& start, const HDateTime& end,
                               const std::function<void(HObject* notice)>& visit);
