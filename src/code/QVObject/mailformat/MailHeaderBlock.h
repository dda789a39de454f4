// The header block of a downloaded message file, read for storing a
// received mail: only the headers (and a short body excerpt for recognising
// notification mails) are kept in memory, not the whole message.
#pragma once

#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/files/HFile.h"

// Hands the file's header block (through its blank line; empty without one)
// to entity and, with wantBodyExcerpt, up to 512 bytes of the body as its
// preview. False when the file cannot be read into memory.
bool ReadMailHeaderBlock(HFile& file, MimeEntity& entity, int wantBodyExcerpt);

// The same over a message held in memory.
bool TakeMailHeaderBlock(const char* bytes, uint32_t length, MimeEntity& entity, int wantBodyExcerpt);
