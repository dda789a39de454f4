// The system object of the schedule benchmarks: a logged-in user of a
// given id whose view the listings are, and the "Calendar" store's root;
// nothing else of the system is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"

class CalendarBenchSystem : public HGeneralSystem {
public:
    class User : public HObject {
    public:
        explicit User(uint32_t id) : m_id(id) {}
        uint32_t GetID() const override { return m_id; }

    private:
        uint32_t m_id;
    };
    CalendarBenchSystem(HDatabase& calendar, uint32_t userId) : m_calendar(calendar), m_user(userId)
    {
        SetSystem(this);
    }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { throw 0; }
    HObject* GetObject(const char* name) override
    {
        return std::string(name) == "Calendar" ? m_calendar.GetRoot() : nullptr;
    }

private:
    HDatabase& m_calendar;
    User m_user;
};
