// Command objects called as a page calls them, one request per step in a
// scratch installation with the users "admin", "taro" and "hanako" and
// their personal stores: the answer of one call in a request as one of the
// access table's actors, read back through the request's child process.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CommandDispatchCheck.h"
#include "QV/command/HCommandBase.h"
#include "QV/program/ProgramEntry.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVScriptHost.h"
#include "objects/model/HArgs.h"
#include "system/AdministrationFixture.h"

class CommandFixture : public AdministrationFixture {
protected:
    // In request order; a name may come more than once.
    using Parameters = std::vector<std::pair<std::string, HValue>>;

    void SetUp() override
    {
        AdministrationFixture::SetUp();
        RegisterStoredClasses();
        for (const auto& [account, id] : userIDs) {
            HSQLiteDatabase store;
            const std::filesystem::path path = scratch / ("tx5/data/personal/" + std::to_string(id) + ".odbx");
            ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject("Personal", store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
    }

    // Command.<object>.<method>(arguments) with the request parameters
    // added: the answer's text form, "(null)" for the null value (also the
    // result value set to it), "(object)" for an object.
    static std::string Call(const char* object, const char* method, const Parameters& parameters = {},
                            const std::vector<HValue>& arguments = {})
    {
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue() = value;
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject(object)->Call(method, args);
        if (answer->GetTag() == HValue::kEmpty)
            return "(null)";
        return answer->GetObject() ? "(object)" : answer->GetString();
    }
    // One request as the actor, with the program's script host (pages'
    // names are read through it): what read answers, or "code <n>" when
    // the request ended with that server code.
    std::string InRequest(Actor actor, const std::function<std::string()>& read)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = As(actor, [&] {
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    std::string Answer(Actor actor, const char* object, const char* method, const Parameters& parameters = {},
                       const std::vector<HValue>& arguments = {})
    {
        return InRequest(actor, [&] { return Call(object, method, parameters, arguments); });
    }

    // The dispatcher's look-up of the object's method table, in a guest's
    // request (see ExpectEveryRowFoundInAnyCase).
    void ExpectEveryRowFound(const char* object, const std::vector<DispatchRow>& expected = {})
    {
        EXPECT_EQ(As(kGuest,
                     [&] {
                         ExpectEveryRowFoundInAnyCase(*GetQVSystem()->GetObject("Command")->GetObject(object),
                                                      expected);
                     }),
                  0)
            << object;
    }

    // A row of a command class's method table.
    struct MethodRow {
        const char* name;
        int minimum;
    };
    // Each name of the table reaches its own row whatever its letter case
    // and near misses reach none (the dispatcher's look-up), each expected
    // row has its minimum; a guest gets the same answer for every spelling,
    // with the arguments it needs, one argument too few answers null to an
    // ordinary user, an unknown name answers null, and none of it changes a
    // store.
    void ExpectEveryNameInAnyCase(const char* object, const std::vector<MethodRow>& rows)
    {
        const auto before = StoreRows();
        std::vector<DispatchRow> expected;
        for (const MethodRow& row : rows)
            expected.push_back({row.name, row.minimum});
        ExpectEveryRowFound(object, expected);
        for (const MethodRow& row : rows) {
            std::string lower(row.name), upper(row.name);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const std::vector<HValue> enough(static_cast<size_t>(row.minimum), HValue().SetInt(1));
            std::vector<std::string> answers;
            for (const std::string& name : {std::string(row.name), lower, upper})
                answers.push_back(InRequest(kGuest, [&] { return Call(object, name.c_str(), {}, enough); }));
            EXPECT_EQ(answers[1], answers[0]) << row.name;
            EXPECT_EQ(answers[2], answers[0]) << row.name;
            if (row.minimum > 0) {
                const std::vector<HValue> fewer(static_cast<size_t>(row.minimum - 1), HValue().SetInt(1));
                EXPECT_EQ(Answer(kUser, object, row.name, {}, fewer), "(null)") << row.name;
            }
        }
        EXPECT_EQ(Answer(kUser, object, "NoSuchMethod"), "(null)");
        EXPECT_EQ(StoreRows(), before) << "a call of the table changed a store";
    }
};
