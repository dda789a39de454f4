// Loading an mbox file of old mail into a mail folder and writing a folder
// out as mbox. Each message becomes a read received mail. Nothing touches a
// stored file before the commit: a message's text waits under a temporary
// name that a queued action renames into place, and the uploaded file goes
// by a queued action too, so a failed request can be run again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class HFolder;
class HValue;

// The uploaded mbox file of the user: <file folder>/Mail/<userID>.mbox.
std::string GetUploadedMboxPath(uint32_t userID);

// Stores one raw message of the login user (userID names him, 0 too) as a
// read received mail of the account in the folder; its id. When the mail
// would take the user past his limit, nothing is written, the request
// parameter "UserLimit" is the limit in MB and HQVException 14706 is
// thrown. HServerException 101 when its file cannot be written.
uint32_t ImportRawMail(uint32_t userID, uint32_t accountID, HFolder* folder, const char* raw, size_t length);

// Imports the login user's uploaded mbox file into the folder the value
// names (nothing happens, 0, for an unknown one) under the receive lock
// (HMailException 11301 while it is held); the number of mails stored. A
// message past the user's limit is refused and the import goes on with the
// next: the request parameters "UserLimit" (MB) and "RefusedMails" (their
// places in the file from 1, comma-separated) name them, and what fits is
// kept. A file without a message is HMailException 11131 and removed. The
// upload goes after the commit; on any other failure it stays, and the
// texts written for this import are removed.
int32_t ImportMbox(uint32_t userID, uint32_t accountID, const HValue& folder);

// Writes the received mails of the folder, oldest first, as mbox to out;
// mails whose file is gone are left out. The stores are given up before
// the writing starts (see HMailStoreHooks); beforeWriting, when given, runs
// after that and before the first byte (a download's response headers,
// which giving up the stores must not precede). HServerException 101 when
// the folder's list is of another class or an entry is lost.
void ExportFolderMbox(uint32_t userID, HFolder* folder, FILE* out,
                      const std::function<void()>& beforeWriting = nullptr);
