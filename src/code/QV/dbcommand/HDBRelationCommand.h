// HDBRelationCommand: the command object "Relation", the relation pages'
// door to a database's field relations: adding, changing and deleting them
// with their lookup pairs, the checks of names and type pairs, and the
// related record of a record. The relation logic checks the design right;
// every change also needs a form post of the session.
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
    const HValue* GetRecordViewers(HArgs& args);
};
