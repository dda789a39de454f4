// The settings commands (views, form views, sorts) called on a real
// database store: request parameters set as the request reading leaves them (a
// decimal text becomes an integer), page values read through a small
// script host over the same parameters, and the answer's text form.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DBCommandCallSupport.h"
#include "QV/server/HCGIArgs.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HArgs.h"
#include "script/HScriptHost.h"
#include "script/HTemplateFolder.h"

// The browser of the request ("HTTP_USER_AGENT") for the life of the object;
// what was there before (or nothing) comes back.
class UserAgent {
public:
    explicit UserAgent(const char* agent)
    {
        const char* kept = std::getenv("HTTP_USER_AGENT");
        m_had = kept != nullptr;
        m_kept = kept ? kept : "";
        setenv("HTTP_USER_AGENT", agent, 1);
    }
    ~UserAgent()
    {
        if (m_had)
            setenv("HTTP_USER_AGENT", m_kept.c_str(), 1);
        else
            unsetenv("HTTP_USER_AGENT");
    }

private:
    bool m_had = false;
    std::string m_kept;
};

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

class DBSettingsCommandTest : public DBDesignRightTest {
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
        return CallAnswer(command, method, arguments);
    }

    // The call with "DID" the fixture's database before the parameters: the
    // answer, or "code n" when it threw.
    std::string Outcome(HObject& command, const char* method, const Parameters& parameters,
                        const std::vector<HValue>& arguments = {})
    {
        Parameters all = parameters;
        all.insert(all.begin(), {"DID", std::to_string(did)});
        Request(all);
        return CallAnswerOrCode(command, method, arguments);
    }
    // Each change refused without the form key, even to the owner, with the
    // stores unchanged; then the design right's table.
    void ExpectFormKeyThenDesignRight(const std::vector<DesignOperation>& operations)
    {
        CommitAll();
        system.formPost = false;
        for (const DesignOperation& operation : operations) {
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(ThrownCode(operation.run), 14011) << operation.name;
            EXPECT_FALSE(AnyStoreChanged(before)) << operation.name;
        }
        system.formPost = true;
        ExpectDesignRightTable(operations);
    }

private:
    DBCommandTestHost m_host;
};
