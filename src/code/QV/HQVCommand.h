// HQVCommand: the module table, the root object "Command" of the page
// scripts. Each row is a module name and the one command object that
// answers for it; the objects are members, made with the table and kept for
// the life of the process. Names compare ignoring ASCII case.
#pragma once

#include "objects/HObject.h"
#include "script/HJSONCommand.h"
#include "script/HMathCommand.h"
#include "script/HStringCommand.h"

class HQVCommand : public HObject {
public:
    // The command object of the module name; null for an unknown name.
    HObject* GetObject(const char* name) override;

private:
    HStringCommand m_string;
    HMathCommand m_math;
    HJSONCommand m_json;
};
