// The "Calendar" command object on a scratch installation: requests as a
// guest, the second user "hanako", the owner "taro" or the administrator,
// each posting the parameters given (texts read as a request's would be,
// a name may repeat), the command reached as a page reaches it, through
// the root object's "Command", and the stores read back afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../system/UsersFixture.h"
#include "ArgumentsHost.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "QV/program/ProgramServices.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "ThrownCode.h"
#include "objects/model/HArgs.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The page's host as far as the command reads it: page-language names are
// the request's parameters.
class RequestHost : public ArgumentsHost {
public:
    HProperties& GetRequestParameters() override { return GetRequestArgs(); }
};

class CalendarCommandFixture : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        RegisterStoredClasses();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        HPersist* calendar = store.CreateObject("Object");
        // Private events are allowed.
        calendar->SetProperty("Private", 1);
        ASSERT_EQ(store.SetObject("Calendar", calendar), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // One posted request acting as the actor; the server code thrown.
    int Post(Actor actor, const Parameters& parameters, const std::function<void(TestRootSystem&)>& body,
             bool formPost = true)
    {
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            RegisterStoredClasses();
            InstallProgramServices();
            RequestHost host;
            system.ReopenMainStoreForWriting();
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            HCGIArgs& request = GetRequestArgs();
            for (const auto& [name, text] : parameters) {
                HProperty* item = request.AddNew();
                item->SetName(name.c_str());
                item->GetValue().Parse(text.c_str(), static_cast<int>(text.size()));
            }
            system.admin = actor == Actor::kAdministrator || actor == Actor::kAdministratorWithoutForm;
            system.formPost = formPost && actor != Actor::kAdministratorWithoutForm;
            if (actor == Actor::kOwner)
                system.LogIn(userIDs["taro"]);
            else if (actor == Actor::kSecondUser)
                system.LogIn(userIDs["hanako"]);
            else if (actor != Actor::kGuest)
                system.LogIn(userIDs["admin"]);
            body(system);
        });
    }

    static HObject* Calendar(TestRootSystem& system) { return system.GetObject("Command")->GetObject("Calendar"); }

    // The answer of one call as text: "null", "<tag>:<text>", or the code
    // of the server or application exception, "E<code>".
    static std::string Call(TestRootSystem& system, const char* method, const std::vector<HValue>& values = {})
    {
        HArgs args;
        for (const HValue& value : values)
            args.Add(value);
        try {
            const HValue* answer = Calendar(system)->Call(method, args);
            if (answer == &HValue::GetNullValue() || answer->GetTag() == HValue::kEmpty)
                return "null";
            if (answer->GetTag() == HValue::kObject)
                return answer->GetObject() ? "object" : "object:null";
            return std::to_string(answer->GetTag()) + ":" + answer->GetString();
        } catch (const HToolsException& error) {
            return "E" + std::to_string(error.GetCode());
        } catch (const HException& error) {
            return std::string("E") + error.GetName();
        }
    }

    // A request parameter's text after the calls.
    static std::string Parameter(const char* name) { return GetRequestArgs().GetValue(name).GetString(); }

    // The schedule store's check, row count and digest ("(no store)" before
    // its first commit).
    std::string CalendarDigest()
    {
        const std::string path = scratch / "tx5/data/calendar.odbx";
        if (!std::filesystem::exists(path))
            return "(no store)";
        return RunPythonReference("store_digest.py", path);
    }

    // Every event of the map, one line each: "<id> <menu name> users <ids>",
    // read in a request of its own (the events' views need the system).
    std::string Events()
    {
        const auto file = scratch / "events";
        std::filesystem::remove(file);
        const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            RegisterStoredClasses();
            system.admin = true;
            system.LogIn(userIDs["admin"]);
            HObject* root = system.GetObject("Calendar");
            auto* map = dynamic_cast<HSharedCalendarMap*>(root ? root->GetObject("SharedCalendar") : nullptr);
            std::string text = map ? "" : "(no map)";
            auto walk = [&text](auto& index) {
                index.SetProperty("CanIterate", HValue().SetInt(1));
                for (HIterator* it = index.Iterate(); it && it->HasNext();) {
                    HObject* item = it->GetNext();
                    HObject* inner = item ? item->GetObject("Inner") : nullptr;
                    HObject* event = inner ? inner : item;
                    if (!event)
                        continue;
                    const std::string title = event->GetProperty("Event")->GetString();
                    text += std::to_string(event->GetID()) + " " + title + " users " +
                            Members(event->GetObject("Users")) + "\n";
                }
            };
            if (map) {
                walk(map->GetSpotMap());
                walk(map->GetRegularMap());
            }
            std::ofstream(file) << text;
        });
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return code == 0 ? text : "(code " + std::to_string(code) + ")";
    }

    static std::string Members(HObject* vector)
    {
        std::string text;
        HVector* list = InterfaceOf<HVector>(vector);
        for (int32_t i = 0, n = list ? list->GetCount() : 0; i < n; ++i)
            text += std::to_string(list->GetAt(i)->GetInt()) + ",";
        return text;
    }

    static HValue Date(int year, int month, int day)
    {
        HDate date = HDate::None();
        date.Set(year, month, day);
        HValue value;
        return value.SetDate(date);
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    static HValue Text(const char* text) { return HValue().SetString(text); }

    std::string Id(const char* account) { return std::to_string(userIDs[account]); }

    // Parameters of a one-day event of the members on 2030-05-13.
    Parameters DayEvent(const char* title, std::initializer_list<const char*> members, int startHour = 10,
                        int endHour = 11)
    {
        Parameters parameters{{"SetDate", "da.2030.5.13"},
                              {"SetTime", "tm." + std::to_string(startHour) + ".0.0"},
                              {"EndTime", "tm." + std::to_string(endHour) + ".0.0"},
                              {"Event", title}};
        for (const char* member : members)
            parameters.push_back({"sUID", Id(member)});
        return parameters;
    }
};
