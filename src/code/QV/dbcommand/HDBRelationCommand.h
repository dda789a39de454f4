// HDBRelationCommand: the command object "Relation", the relation pages'
// door to a database's field relations: adding, changing and deleting them
// with their lookup pairs, the checks of names and type pairs, the related
// record of a record, the relation form's draft and the search drafts that
// find related records. The relation logic checks the design right; every
// change also needs a form post of the session. A search draft of a
// record's key is made only from a record and key field the user may read.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBRelationCommand : public HCommandBase {
public:
    ~HDBRelationCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* EnableRelation(HArgs& args);
    const HValue* EnableAccess(HArgs& args);
    const HValue* CheckAlive(HArgs& args);
    const HValue* EnableLookup(HArgs& args);
    const HValue* RelationRecord(HArgs& args);
    const HValue* RelationRecord2(HArgs& args);
    const HValue* CheckName(HArgs& args);
    const HValue* MakeDraft(HArgs& args);
    const HValue* MakeSearchLookupDraft(HArgs& args);
    const HValue* MakeSearchLookupDraft2(HArgs& args);
    const HValue* GetRecordViewers(HArgs& args);
    const HValue* SubmitLookup(HArgs& args);
};
