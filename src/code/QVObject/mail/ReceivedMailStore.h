// Turning one downloaded message file into a stored mail of the user: the
// time stamp from its Date header, the duplicate test by Message-Id among
// the mails of the same time stamp, the hand-over of notification mails of
// other products, the header properties, and the move of the file into the
// user's storage. Only the header block is read; the file itself moves
// after the commit, through the request's file actions.
#pragma once

class HMail;
class HNotifyMail;
class HObject;
class HStringList;
class HValue;

enum ReceivedMailOutcome : int {
    kMailStored = 1,
    kMailDuplicate = 2,       // nothing stored; the caller removes the file
    kNotificationMail = 3,    // queued into NotifyMail/<user id>/<n>
};

// Stores messageFile as a new "Mail" in elementMap (the user's mail element
// map) under its time stamp, its file going to storeFolder/userIdText/<mail
// id>; timeStamp, size (bytes of the file) and mail are set for the caller,
// who sets the element's remaining properties. filterHeaders names the
// headers the user's mail filters test; recogniser may be null.
// Throws HServerException 502 when elementMap is not a stored map or the
// mail cannot be made, 101 when the file cannot be opened, a path cannot be
// made or the new object is no HMail; HToolsException 2 when the file
// cannot be read into memory.
int StoreReceivedMail(HObject* elementMap, const char* messageFile, const char* storeFolder, const char* userIdText,
                      HValue& timeStamp, int& size, HMail*& mail, HStringList& filterHeaders,
                      HNotifyMail* recogniser);
