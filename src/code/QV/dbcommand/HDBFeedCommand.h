// HDBFeedCommand: the command object "Feed", through which the pages keep a
// database's RSS feeds: adding, changing, copying and deleting them, which
// fields may fill an item, a reader's key check and the readers' address.
// The database is the request's "DID" and the feed its "FDID" unless a
// method takes them as arguments. Yes-or-no answers are true or null. The
// rules and the design right live in db/feeds; changes also need the
// session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBFeedCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The new feed's id.
    const HValue* Add(HArgs& args);
    // (field id)
    const HValue* CanSetToDescField(HArgs& args);
    const HValue* CanSetToTitleField(HArgs& args);
    const HValue* CanSetToURLField(HArgs& args);
    // (key text): the feed exists and its key is the text.
    const HValue* CheckKey(HArgs& args);
    // The copy's id.
    const HValue* Copy(HArgs& args);
    const HValue* Delete(HArgs& args);
    // Some usable feed leaves the user every right.
    const HValue* EnableAccess(HArgs& args);
    const HValue* ExistFieldForDesc(HArgs& args);
    const HValue* ExistFieldForTitle(HArgs& args);
    const HValue* ExistFieldForURL(HArgs& args);
    // (database id, feed id) for the next three.
    const HValue* IsValidFeed(HArgs& args);
    const HValue* IsValidTitleField(HArgs& args);
    const HValue* IsValidDescField(HArgs& args);
    const HValue* GetInitialName(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    // (database id, feed id): writes the readers' address to the page.
    const HValue* ViewRSSURL(HArgs& args);
};
