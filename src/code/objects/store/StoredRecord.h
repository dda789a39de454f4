// The record envelope shared by both store kinds: length (unsigned 32-bit),
// object id (unsigned 32-bit), class name (stored string), then the payload
// the object's class writes. The length is written as a placeholder and
// patched once the payload is known; the SQLite store patches the record's
// byte length, the block store the size of the file block holding it.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HDatabaseBuffer;

// Rewinds the stream and writes the envelope with a placeholder length.
void BeginRecord(HDatabaseBuffer& stream, uint32_t id, const char* className);
// Patches the record's byte length into the envelope and answers it.
uint32_t EndRecord(HDatabaseBuffer& stream);

struct HRecordEnvelope {
    uint32_t length = 0;
    uint32_t id = 0;
    HBasicString<> className;
};

// Reads the envelope from a stream laid over a whole record; the stream is
// then at the first payload byte. False (stream position unspecified) when
// the record is too short for its envelope or its length field is not the
// record's size, so a damaged record is refused before any object reads it.
bool ReadRecordEnvelope(HDatabaseBuffer& stream, HRecordEnvelope& out);
