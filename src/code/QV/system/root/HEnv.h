// HEnv: the system object's child "Env", through which page scripts read the
// web server's environment: any variable by name, the document root, the
// program and user folders and the browser tests. It holds no data but the
// value it answers through; every read goes to the environment cache.
#pragma once

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

class HEnv : public HObject {
public:
    // Fixed names (ASCII case ignored) first; any other name is the variable
    // of that name as a string, empty when unset. QUERY_STRING and
    // HTTP_REFERER come with '<', '>' and '"' as entities.
    const HValue* GetProperty(const char* name) override;

private:
    HValue m_result;
};
