// Duplicating a field definition in its own database: a new field of the
// same type under a unique name, with the settings that make sense for its
// type (lengths, formats, options, users, units, its calculation or lookup),
// its access rights, sort and index state, and a place in every view and
// form view that shows the source. The new field is set up whole or not at
// all: a copy that fails part-way (an invalid time calculation, a sum of a
// field that is no time span) leaves no half-made field behind.
#pragma once

#include <cstdint>

// The new field's id. Needs the acting user's right to administer the
// database (HServerException 10102, 10103); 501 for a missing source
// field, relation or summed field; HQVException 13702 for an unknown type,
// 13865 for an invalid time calculation, 13868 for a time sum of a field
// that is no time span; HServerException 101 for an unknown calculation.
uint32_t CopyField(uint32_t did, uint32_t fid);

// An empty text, or a link the stored link check allows.
bool PassesLinkCheckOrEmpty(const char* url);
