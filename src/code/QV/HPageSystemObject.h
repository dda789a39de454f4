// HPageSystemObject: the object that page templates reach as "System" until
// the full system object of the application server takes its place. It
// answers what the server itself knows of the request that the default
// pages show (the line of a template syntax error), the root objects of the
// built-in script objects ("Command", "MIME", "Sanitize") and the method
// "CreateRegex"; every other name is the null value.
#pragma once

#include <memory>
#include <vector>

#include "QV/HMIMEFile.h"
#include "QV/HMimeTypeTable.h"
#include "QV/HQVCommand.h"
#include "objects/HObject.h"
#include "script/HRegexObject.h"
#include "script/HSanitize.h"

class HServer;

class HPageSystemObject : public HObject {
public:
    explicit HPageSystemObject(HServer& server) : m_server(server) {}
    const HValue* GetProperty(const char* name) override;
    HObject* GetObject(const char* name) override;
    // "CreateRegex": a new regular expression object, kept until this
    // object goes.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    HServer& m_server;
    HValue m_answer;
    HQVCommand m_command;
    HMimeTypeTable m_mimeTypes;
    HMIMEFile m_mime{m_mimeTypes};
    HSanitize m_sanitize;
    std::vector<std::unique_ptr<HRegexObject>> m_regexes;
};
