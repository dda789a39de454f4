// What the notification list shows for a message: the entry's texts and
// counts taken from the user's personal-folder element of the message (and,
// for the ordinary store, from the message itself), the link that opens
// the message or its follows, and the element brought up to date when a
// notice about the message arrives.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/HInternalAlertData.h"

class HObject;

// A message's notification entry: the alert record, and the link's suffix
// and read flag that the user's notification list keeps beside it.
struct MessageAlertData : HInternalAlertData {
    std::string suffix;
    bool read = false;
};

// "&mDBID=<dbid>" when dbid is not empty, then "&mDID=<message>&mEID=
// <element>"; the suffix "&dummy=1#Follow" when the element was read or
// sent and the last change was no change of the contents. False when the
// message id or the element id is 0.
bool BuildMessageAlertLink(std::string& url, std::string& suffix, const char* dbid, uint32_t messageID,
                           uint32_t elementID, bool read, bool sent, bool contentsChanged);
// False when the element is no message element or, for the ordinary store,
// the message is gone.
bool BuildMessageAlertData(MessageAlertData& entry, HObject* element);
// Refreshes the user's existing notification entry of the element; false
// when it cannot be built or there is none.
bool UpdateMessageAlertEntry(HObject* element);
// 1 when the element took the notice's time (and was filed again under
// it), else 0. HServerException 101 when the element cannot be filed again.
int UpdateElementFromNotice(HObject* element, const char* text, int32_t time, const char* modifier,
                            uint32_t modifierID, const char* receivers, bool reindex, int32_t receiversCount,
                            int32_t fileCount);
