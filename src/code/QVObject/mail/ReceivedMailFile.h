// Fetching one message from a POP3 server into a file: the message is
// written to a temporary file and renamed into place only when the whole
// message arrived, so a broken download never leaves a partial mail behind.
#pragma once

#include "QVObject/mailclient/Pop3Client.h"

// Retrieves message index into temporaryPath, flushes it to disk and renames
// it to finalPath; 1. A temporary file that cannot be opened throws
// HServerException 101; a failed retrieval removes it, hands the server's
// last reply to the reply recorder and throws HMailException 1103.
int RetrieveMailToFile(Pop3Client& pop, int messageNumber, const char* finalPath, const char* temporaryPath);

// Where the server's reply of a failed retrieval goes (the request's
// "ReplyString" for the error page); installed by the program shell.
void SetReceiveReplyRecorder(void (*record)(const char* reply));
