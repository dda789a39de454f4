// HJSONCommand: what the pages of the JSON API need, reached as "JSON" in
// the module table: request parameters from the JSON request body, JSON
// string members written to the page, typed dates and times built or read
// from XML Schema and ISO 8601 texts, local time and UTC, and the login of
// an API session (through the script host).
#pragma once

#include "objects/model/HObject.h"

class HJSONCommand : public HObject {
public:
    ~HJSONCommand() override = default;
    // Wrong argument kinds and invalid values answer the shared empty value.
    const HValue* Call(const char* method, HArgs& args) override;
};
