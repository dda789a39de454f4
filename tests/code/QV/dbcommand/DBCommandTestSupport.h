// Test fixture of the database application's command objects: one database
// whose design only its owner may change, the request's parameters, a call
// as a page makes it, the table-driven check of a class's method names,
// and the refusal of every change to a guest, to a user without the design
// right and to a request without the session's form key, with the stores
// unchanged, before the owner's call goes through.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "DBCommandCallSupport.h"
#include "QV/server/HCGIArgs.h"
#include "ValueMakers.h"
#include "command/CommandDispatchCheck.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HArgs.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"

// The script host of a request: its parameters are the request's (the
// page values and the viewers read them through it), its day fixed for the
// date selects.
class DBRequestHost : public HScriptHost {
public:
    DBRequestHost() { SetScriptHost(this); }
    ~DBRequestHost() override { SetScriptHost(nullptr); }
    HProperties& GetRequestParameters() override { return GetRequestArgs(); }
    HObject* GetSystemObject() override { return nullptr; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override
    {
        HDate today = HDate::None();
        today.Set(2023, 11, 15);
        return today;
    }

private:
    class NoTemplates : public HTemplateLoader {
    public:
        bool Load(const char*, HBasicString<0, char>&) override { return false; }
    } m_loader;
};

inline HValue IdValue(uint32_t id)
{
    return IntegerValue(static_cast<int32_t>(id));
}

// Base is DBDesignRightTest or a fixture built on it.
template <class Base>
class DBCommandTestOf : public Base {
protected:
    // In request order; a name may come more than once.
    using Parameters = CommandParameters;

    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        Base::TearDown();
    }

    // The command object under test.
    virtual HObject& Command() = 0;

    static void SetParameters(const Parameters& values) { SetRequestParameters(values); }
    // The answer's text form, "(null)" for the null value, "(object)" for an
    // object, or "code <n>" for a refusal.
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        return CallAnswerOrCode(Command(), method, arguments);
    }

    struct MethodRow {
        const char* name;
        int minimum;
    };
    // Each name of the table reaches its own row whatever its letter case
    // and near misses reach none (the dispatcher's look-up), each expected
    // row has its minimum; as a guest: each name answers the same in its
    // own, lower and upper case with the arguments; one argument fewer than
    // its minimum answers null; an unknown name answers null; no store
    // changes.
    void ExpectEveryNameInAnyCase(const std::vector<MethodRow>& rows, const std::vector<HValue>& arguments)
    {
        std::vector<DispatchRow> expected;
        for (const MethodRow& row : rows)
            expected.push_back({row.name, row.minimum});
        ExpectEveryRowFoundInAnyCase(Command(), expected);
        this->CommitAll();
        this->As(nullptr);
        const std::vector<uint64_t> before = this->ChangeCounts();
        for (const MethodRow& row : rows) {
            const std::vector<std::string> spellings = NameSpellings(row.name);
            const std::string answer = Call(row.name, arguments);
            EXPECT_EQ(Call(spellings[1].c_str(), arguments), answer) << row.name;
            EXPECT_EQ(Call(spellings[2].c_str(), arguments), answer) << row.name;
            if (row.minimum > 0) {
                const std::vector<HValue> fewer(arguments.begin(), arguments.begin() + (row.minimum - 1));
                EXPECT_EQ(Call(row.name, fewer), "(null)") << row.name;
            }
        }
        EXPECT_EQ(Call("NoSuchMethod", arguments), "(null)");
        EXPECT_EQ(Call("", arguments), "(null)");
        EXPECT_FALSE(this->AnyStoreChanged(before));
    }

    struct Edit {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    };
    // Each edit, in order, refused with the stores unchanged to a guest
    // (10102), to the second user (secondCode) and to the owner without the
    // form key (14011); then the owner's call succeeds.
    void ExpectRefusedThenAllowed(const std::vector<Edit>& edits, const char* secondCode)
    {
        struct Refusal {
            const char* who;
            HObject* user;
            bool formPost;
            std::string code;
        };
        for (const Edit& edit : edits) {
            this->CommitAll();
            for (const Refusal& refusal : {Refusal{"guest", nullptr, true, "code 10102"},
                                           Refusal{"second", this->second, true, secondCode},
                                           Refusal{"owner without the form key", this->owner, false, "code 14011"}}) {
                this->As(refusal.user);
                this->system.formPost = refusal.formPost;
                SetParameters(edit.parameters);
                const std::vector<uint64_t> before = this->ChangeCounts();
                EXPECT_EQ(Call(edit.method, edit.arguments), refusal.code) << edit.method << " as " << refusal.who;
                EXPECT_FALSE(this->AnyStoreChanged(before)) << edit.method << " as " << refusal.who;
            }
            this->As(this->owner);
            this->system.formPost = true;
            SetParameters(edit.parameters);
            const std::string answer = Call(edit.method, edit.arguments);
            EXPECT_EQ(answer.rfind("code", 0), std::string::npos) << edit.method << ": " << answer;
        }
    }
};

using DBCommandTest = DBCommandTestOf<DBDesignRightTest>;
