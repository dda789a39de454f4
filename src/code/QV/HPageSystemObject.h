// HPageSystemObject: the object that page templates reach as "System" until
// the full system object of the application server takes its place. It
// answers only what the server itself knows of the request that the default
// pages show (the line of a template syntax error); every other name is the
// null value.
#pragma once

#include "objects/HObject.h"

class HServer;

class HPageSystemObject : public HObject {
public:
    explicit HPageSystemObject(HServer& server) : m_server(server) {}
    const HValue* GetProperty(const char* name) override;

private:
    HServer& m_server;
    HValue m_answer;
};
