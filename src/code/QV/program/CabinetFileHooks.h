// The hidden cabinet folders as the applications below the cabinet reach
// them: the files of messages, follows and bulletin threads, and the
// attachments of mail drafts and memos.
#pragma once

#include <cstdint>

// Binds the message, bulletin and mail hooks of attached files to the
// cabinet's operations.
void InstallCabinetFileHooks();

// The user's own hidden folder of personal files (mail drafts, memos): his
// alone, nobody else holds a right on it. Made when missing and create is
// set; 0 when there is none or it cannot be made.
uint32_t PersonalCabinetFolder(uint32_t userID, bool create);
