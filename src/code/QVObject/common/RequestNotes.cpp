// The late-bound writer of request parameters (see RequestNotes.h).
#include "QVObject/common/RequestNotes.h"

namespace {

HRequestNoteWriter g_writer = nullptr;

} // namespace

void SetRequestNoteWriter(HRequestNoteWriter writer)
{
    g_writer = writer;
}

void NoteRequestValue(const char* name, uint32_t id, bool append)
{
    if (g_writer)
        g_writer(name, id, append);
}
