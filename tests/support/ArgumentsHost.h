// A script host of which a test, a benchmark or a fuzz target uses only the
// request's argument list: no system object, no template files, no date.
#pragma once

#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"

class ArgumentsHost : public HScriptHost {
public:
    ArgumentsHost() { SetScriptHost(this); }
    ~ArgumentsHost() override { SetScriptHost(nullptr); }
    ArgumentsHost(const ArgumentsHost&) = delete;
    ArgumentsHost& operator=(const ArgumentsHost&) = delete;

    HProperties& GetRequestParameters() override { return parameters; }
    HObject* GetSystemObject() override { return nullptr; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate::None(); }

    HProperties parameters;

private:
    class NoTemplates : public HTemplateLoader {
    public:
        bool Load(const char*, HBasicString<0, char>&) override { return false; }
    } m_loader;
};
