// Values that an application operation leaves in the request's parameters
// for the error page ("ErrorUID", "ErrorFID"). The parameters belong to the
// program shell above this layer, which installs the writer at start-up;
// without one (tests, tools) the notes are dropped.
#pragma once

#include <cstdint>

// Sets the parameter of that name to the id (added when absent), or with
// append adds one more parameter of that name.
using HRequestNoteWriter = void (*)(const char* name, uint32_t id, bool append);

void SetRequestNoteWriter(HRequestNoteWriter writer);
void NoteRequestValue(const char* name, uint32_t id, bool append);
