// The script host of the template fuzz targets: no request parameters, an
// empty system object, no template files, and the page output collected.
// Templates may loop as long as they like, so a run has a budget: a page
// larger than a megabyte, or more than a million uses of the request's
// variables, ends it with an exception, the same in every form of the run.
#pragma once

#include <memory>
#include <string>

#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"

class FuzzScriptHost : public HScriptHost {
public:
    class NoTemplates : public HTemplateLoader {
    public:
        bool Load(const char*, HBasicString<0, char>&) override { return false; }
    };
    class CollectingOutput : public HPageOutput {
    public:
        void Write(const char* text, int length) override
        {
            if (m_text.size() > kMaxPage)
                HTHROW(HServerException, 101);
            m_text.append(text, static_cast<size_t>(length));
        }
        static constexpr size_t kMaxPage = 1 << 20;
        std::string m_text;
    };

    FuzzScriptHost()
    {
        SetScriptHost(this);
        SetPageOutput(&m_output);
    }
    HProperties& GetRequestParameters() override
    {
        if (++m_uses > kMaxUses)
            HTHROW(HServerException, 101);
        return *m_parameters;
    }
    // A new request: no parameters (the templates' global variables), no output.
    void Reset()
    {
        m_parameters = std::make_unique<HProperties>();
        m_output.m_text.clear();
        m_uses = 0;
    }
    HObject* GetSystemObject() override { return &m_system; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate{2024, 3, 5}; }

    static constexpr int kMaxUses = 1000000;
    int m_uses = 0;
    std::unique_ptr<HProperties> m_parameters = std::make_unique<HProperties>();
    HObject m_system;
    NoTemplates m_loader;
    CollectingOutput m_output;
};
