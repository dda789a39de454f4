// ForEachConfigEntry: the walk over one section of an ini file with which
// the server and the layers above it apply qv.ini and debug.ini. Each section
// is applied on its own, so a failure inside one leaves the others applied.
#pragma once

#include "TXTools/files/HConfigFile.h"
#include "TXTools/process/HException.h"

// Calls take(key, value) for every entry of the named section, in the
// section's order; a missing section or a failing entry ends the section.
template <class Take>
void ForEachConfigEntry(HConfigFile& file, const char* sectionName, Take take)
{
    try {
        if (!file.HasSection(sectionName))
            return;
        HConfigSection& section = file.GetSection(sectionName);
        for (auto* node = section.GetStartPosition(); node; section.GetNextPosition(node))
            take(section.GetKeyAt(node), section.GetValueAt(node));
    } catch (const HException&) {
        // The rest of this section is skipped; the next one is still applied.
    }
}
