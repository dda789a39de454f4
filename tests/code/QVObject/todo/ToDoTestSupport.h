// ToDoTestSupport: the personal store of the to-do tests, a real SQLite
// store with three stored users (owner, a second user, the administrator),
// each with a "Personal" root of its own; helpers to commit, to drop what
// a refused call left pending, and to read the lists back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../common/PersonalStoreTest.h"
#include "QVObject/todo/HToDoHistoryRelation.h"
#include "QVObject/todo/HToDoRelation.h"
#include "QVObject/todo/ToDoClasses.h"
#include "QVObject/todo/ToDoLogic.h"
#include "QVObject/todo/ToDoStore.h"
#include "ThrownCode.h"
#include "objects/model/HIterator.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/ObjectLookup.h"

// The request time of the tests: 2023-11-15 07:13:20 in Tokyo.
inline constexpr int32_t kRequestTime = 1700000000;

inline HDate Day(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

// The local date of the request time, moved by days.
inline HDate RequestDay(int days = 0)
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(kRequestTime);
    HDate date = now.date;
    for (; days > 0; --days)
        date.NextDay();
    for (; days < 0; ++days)
        date.PrevDay();
    return date;
}

inline HToDoLogic::ToDoValues Values(const char* name, const char* category = "", HDate limit = HDate::None(),
                                     int32_t priority = 0)
{
    HToDoLogic::ToDoValues values;
    values.name = name;
    values.category = category;
    values.limitDate = limit;
    values.priority = priority;
    return values;
}

// An id array held so that a test can pass it around.
struct IdList {
    std::unique_ptr<HDWordArray> ids = std::make_unique<HDWordArray>();
    operator const HDWordArray&() const { return *ids; }
};

inline IdList IdArray(std::initializer_list<uint32_t> ids)
{
    IdList list;
    for (uint32_t id : ids)
        list.ids->Add(id);
    return list;
}

inline std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The code of the call's HServerException, -1 for none.
inline int Outcome(const std::function<void()>& call)
{
    return ThrownCode<HServerException>(call);
}

// The ids an iterator hands out, in its order.
inline std::vector<uint32_t> Walk(HIterator* walk)
{
    std::vector<uint32_t> ids;
    while (walk->HasNext())
        ids.push_back(walk->GetNext()->GetID());
    return ids;
}

// The ids of the map's entries, whatever the order.
inline std::set<uint32_t> Entries(HBTreeMap<HDateItem>* map)
{
    map->SetCanIterate(1);
    const std::vector<uint32_t> ids = Walk(map->Iterate());
    return {ids.begin(), ids.end()};
}

// The ids of the open list's members in list order, no filter applied.
inline std::vector<uint32_t> Members(HToDoRelation* list)
{
    std::vector<uint32_t> ids;
    const HContainerList::MemberList& members = list->GetMembers();
    for (auto position = members.GetHeadPosition(); position; position = position->pNext)
        ids.push_back(HContainerList::MemberList::ItemAt(position)->GetID());
    return ids;
}

class ToDoTest : public PersonalStoreTest {
protected:
    ToDoTest()
    {
        RegisterToDoClasses();
        system.requestTime = kRequestTime;
    }

    // The open list's walk under the settings (name, value) given, on a
    // list freshly read from the store (settings last one request).
    std::vector<uint32_t> Listed(std::initializer_list<std::pair<const char*, HValue>> settings)
    {
        Commit();
        HToDoRelation* list = HToDoLogic::GetCurrent();
        for (const auto& [name, value] : settings)
            list->SetProperty(name, value);
        return Walk(list->GetIterator());
    }
};

inline HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

inline HValue Str(const char* text)
{
    return HValue().SetString(text);
}

inline HValue DateValue(int year, int month, int day)
{
    return HValue().SetDate(Day(year, month, day));
}
