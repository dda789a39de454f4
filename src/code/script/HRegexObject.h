// HRegexObject: a regular expression a template compiles once and then uses
// to find or replace matches (ICU patterns over UTF-8 text, through HRegex).
// Templates get one from the system object's "CreateRegex"; until "Compile"
// succeeds it matches nothing and replaces nothing.
#pragma once

#include <memory>

#include "TXTools/strings/HRegex.h"
#include "objects/model/HObject.h"

class HRegexObject : public HObject {
public:
    ~HRegexObject() override = default;
    // "Compile" answers 1 or the shared empty value; "Match" and "Replace"
    // the shared script result; an unknown method the shared empty value.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    const HValue* Compile(HArgs& args);
    const HValue* Match(HArgs& args);
    const HValue* Replace(HArgs& args);

    std::unique_ptr<HRegex> m_regex;
};
