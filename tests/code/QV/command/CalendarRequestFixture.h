// A scratch installation for the "Calendar" command's tests: the users of
// UsersFixture ("admin", "taro" the owner, "hanako" the second user), every
// stored class registered, a "Calendar" store, the "Schedule" module on and
// the operation log of the calendar's export switched on. Each call is one
// request in a child process, as an actor, with request parameters parsed
// as the server parses them (dates and times become values of their kind).
#pragma once

#include <unicode/ucnv.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "QV/command/HCalendarCommand.h"
#include "QV/program/ProgramEntry.h"
#include "QV/server/HCGIArgs.h"
#include "ValueMakers.h"
#include "script/HScriptHost.h"
#include "script/HTemplateLoader.h"
#include "system/UsersFixture.h"

// The page language's view of the request: its parameters and the root
// object, as a page that calls the command sees them.
class RequestScriptHost : public HScriptHost {
public:
    explicit RequestScriptHost(HObject* system) : m_system(system) { SetScriptHost(this); }
    ~RequestScriptHost() override { SetScriptHost(nullptr); }
    RequestScriptHost(const RequestScriptHost&) = delete;
    RequestScriptHost& operator=(const RequestScriptHost&) = delete;

    HProperties& GetRequestParameters() override { return GetRequestArgs(); }
    HObject* GetSystemObject() override { return m_system; }
    HTemplateLoader& GetTemplateLoader() override { return m_loader; }
    HDate GetToday() override { return HDate::None(); }

private:
    class NoTemplates : public HTemplateLoader {
    public:
        bool Load(const char*, HBasicString<0, char>&) override { return false; }
    } m_loader;
    HObject* m_system;
};

using RequestList = std::vector<std::pair<std::string, std::string>>;

struct CommandArgs : HArgs {
    explicit CommandArgs(const std::vector<HValue>& values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

class CalendarRequestFixture : public UsersFixture {
protected:
    void SetUp() override
    {
        RegisterStoredClasses();
        UsersFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Calendar", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Schedule");
        std::ofstream(scratch / "tx5/data/log/logger.ini", std::ios::app) << "[Calendar]\r\nExportICalendar=1\r\n";
    }

    // One request as the actor: the parameters (names may repeat), then
    // body with a command object; the server code thrown, 0 for none.
    int Run(Actor actor, const RequestList& parameters,
            const std::function<void(HCalendarCommand&, TestRootSystem&)>& body)
    {
        return As(actor, [&](TestRootSystem& system) {
            system.OpenForWriting("Calendar");
            for (const auto& [name, value] : parameters)
                GetRequestArgs().Add(name.c_str())->GetValue().Parse(value.c_str(), static_cast<int>(value.size()));
            RequestScriptHost host(&system);
            HCalendarCommand command;
            body(command, system);
        });
    }
    // One method call as the actor; the answer's text form is noted.
    int Call(Actor actor, const char* method, const std::vector<HValue>& arguments,
             const RequestList& parameters = {})
    {
        return Run(actor, parameters, [&](HCalendarCommand& command, TestRootSystem&) {
            CommandArgs args(arguments);
            const HValue* answer = command.Call(method, args);
            Note(answer == &HValue::GetNullValue() ? "null" : answer->GetString());
        });
    }
    // A read in a request of the owner; what read answers.
    std::string Read(const std::function<std::string(HCalendarCommand&, TestRootSystem&)>& read,
                     Actor actor = Actor::kOwner)
    {
        std::filesystem::remove(scratch / "read");
        const int code = Run(actor, {}, [&](HCalendarCommand& command, TestRootSystem& system) {
            std::ofstream(scratch / "read") << read(command, system);
        });
        EXPECT_EQ(code, 0) << "the read failed";
        std::ifstream in(scratch / "read");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    uint32_t Id(Actor actor)
    {
        switch (actor) {
        case Actor::kOwner:
            return userIDs["taro"];
        case Actor::kSecondUser:
            return userIDs["hanako"];
        case Actor::kGuest:
            return 0;
        default:
            return userIDs["admin"];
        }
    }

    // The text in the operation log's encoding.
    static std::string ShiftJis(const std::string& text)
    {
        std::string out(text.size() * 2 + 16, '\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_convert("Shift_JIS", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                            text.data(), static_cast<int32_t>(text.size()), &status);
        out.resize(U_SUCCESS(status) ? length : 0);
        return out;
    }
};
