// HFacilityCommand: the command object "Facility", the facilities that events
// reserve and their groups: kept, searched and imported from CSV. Every
// input but the search's collection comes from the request's parameters;
// the facility logic allows the changes to the administrator alone, from a
// posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HFacilityCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The new facility's id; its image is the request's upload "File", when
    // there is one.
    const HValue* Add(HArgs& args);
    // A new upload or a non-empty "Remove" replaces or drops the image.
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    // Every "FID" parameter; an unknown id removes none.
    const HValue* DeleteMulti(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* AddGroup(HArgs& args);
    const HValue* ModifyGroup(HArgs& args);
    const HValue* DeleteGroup(HArgs& args);
    // Every "FGID" parameter; an unknown id removes none.
    const HValue* DeleteMultiGroup(HArgs& args);
    const HValue* DeleteAllGroup(HArgs& args);
    // The number of rejected rows of the uploaded CSV file.
    const HValue* ImportCSV(HArgs& args);
    // The process's facility search reset onto the collection argument.
    const HValue* GetSearch(HArgs& args);
};
