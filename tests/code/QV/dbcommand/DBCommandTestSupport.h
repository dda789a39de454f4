// The database application's command objects called on a real database
// store: request parameters set as the request reading leaves them (a
// decimal text becomes an integer), page values read through a small
// script host over the same parameters, and the answer's text form.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HArgs.h"
#include "script/HScriptHost.h"
#include "script/HTemplateFolder.h"

class DBCommandTestHost : public HScriptHost {
public:
    HProperties& GetRequestParameters() override { return GetRequestArgs(); }
    HObject* GetSystemObject() override { return nullptr; }
    HTemplateLoader& GetTemplateLoader() override { return m_templates; }
    HDate GetToday() override
    {
        HDate today = HDate::None();
        today.Set(2026, 3, 15);
        return today;
    }

private:
    HTemplateFolder m_templates{"/nonexistent"};
};

class DBCommandTest : public DBDesignRightTest {
protected:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        GetRequestArgs().DeleteAll();
        SetScriptHost(&m_host);
    }
    void TearDown() override
    {
        SetScriptHost(nullptr);
        GetRequestArgs().DeleteAll();
        DBDesignRightTest::TearDown();
    }

    // The request's parameters become these, in order.
    static void Request(const Parameters& parameters)
    {
        GetRequestArgs().DeleteAll();
        for (const auto& [name, text] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue().Parse(text.c_str(), static_cast<int>(text.size()));
    }
    // The answer's text form; "(null)" for the null value, "(object)" for an
    // object.
    static std::string Call(HObject& command, const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* answer = command.Call(method, args);
        if (answer->GetTag() == HValue::kEmpty)
            return "(null)";
        return answer->GetObject() ? "(object)" : answer->GetString();
    }

private:
    DBCommandTestHost m_host;
};
