// The SOAP exchange log: each SOAP request and its response appended to one
// file for diagnosis, optionally only for one account. Concurrent requests
// take turns: the file is opened denying other writers, and a request that
// finds it held waits up to 10 seconds before it gives up its entry.
#pragma once

#include <ctime>

#include "TXTools/strings/HBasicString.h"

struct HSoapExchange {
    const char* logFile;       // empty or null: no log
    const char* logAccount;    // empty or null: every account
    const char* loginAccount;  // the logged-in user's "Account"; null without a login
    time_t requestTime;        // when the request started
    const char* requestBody;
    int requestLength;
    const char* response;      // the response before XML filtering
    double processingSeconds;
    double totalSeconds;
};

// Never reports an error: an exchange that cannot be written is skipped.
void WriteSoapExchangeLog(const HSoapExchange& exchange);
// The XML text with the text content of every element whose name holds
// "password", "passwd", "token" or "secret" (any letter case, any
// namespace prefix) replaced by "***".
HBasicString<0, char> MaskSecretElements(const char* text, int length);
