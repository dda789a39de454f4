// The hidden cabinet folders as the applications below the cabinet reach
// them: the files of messages, follows and bulletin threads, and the
// attachments of mail drafts.
#pragma once

// Binds the message, bulletin and mail hooks of attached files to the
// cabinet's operations.
void InstallCabinetFileHooks();
