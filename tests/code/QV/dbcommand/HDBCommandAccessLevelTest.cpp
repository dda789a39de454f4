// The access-level form of the "DB" command: levels granted to and taken
// from the form's targets, and the form started from the page's access
// object. Only request parameters change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QV/dbcommand/HDBCommand.h"
#include "QV/server/HCGIArgs.h"
#include "command/CommandTestSupport.h"
#include "objects/model/HReferenceMap.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"

namespace {

// An access object as a page holds one: its grants and entry ids, the
// entries' levels as properties named by the id.
class PageAccess : public HObject, public HVector {
public:
    PageAccess(int valid, std::vector<std::pair<std::string, int32_t>> values, std::vector<uint32_t> ids)
        : m_valid(valid), m_values(std::move(values)), m_ids(std::move(ids))
    {
    }
    // The answer lives in m_answer, which the next GetProperty or GetAt overwrites, so a caller
    // must read one value before asking for another. A name without a level gives the null value,
    // not a null pointer.
    const HValue* GetProperty(const char* name) override
    {
        if (std::string(name) == "IsValid")
            return &(m_answer = HValue().SetInt(m_valid));
        for (const auto& [key, level] : m_values) {
            if (key == name)
                return &(m_answer = HValue().SetInt(level));
        }
        return &HValue::GetNullValue();
    }
    // The object is its own "IDs" child: the form asks it for "IDs" and then for the vector
    // interface.
    HObject* GetObject(const char* name) override { return std::string(name) == "IDs" ? this : nullptr; }
    // The cast comes before the conversion to void*, since the HVector base need not start at the
    // same address as the object.
    void* GetInterface(int kind) override { return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_ids.size()); }
    const HValue* GetAt(int32_t at) override
    {
        // An index out of range, a negative one too, throws from at().
        return &(m_answer = HValue().SetInt(static_cast<int32_t>(m_ids.at(static_cast<size_t>(at)))));
    }
    HVectorIterator* GetIterator() override { return nullptr; }

private:
    int m_valid;
    std::vector<std::pair<std::string, int32_t>> m_values;
    std::vector<uint32_t> m_ids;
    HValue m_answer;
};

class HDBCommandAccessLevelTest : public ::testing::Test {
protected:
    // The tests put objects of their own stack into cell "a"; emptied here, it leaves no dangling
    // pointer to a later test.
    ~HDBCommandAccessLevelTest() override { *GetReferenceMap().GetCell("a") = nullptr; }
    // The form after the call: "name=value;" for each parameter asked for
    // ("-" for one the request lacks).
    std::string Form(const std::vector<const char*>& names)
    {
        CommandArgs none;
        // The call itself answers empty; its result is what it writes into the request parameters,
        // read back below.
        EXPECT_EQ(command.Call("UpdateAccessLevel", none)->GetTag(), HValue::kEmpty);
        std::string out;
        for (const char* name : names) {
            const HProperty* parameter = GetRequestArgs().Find(name);
            out += std::string(name) + "=" + (parameter ? parameter->GetValue().GetString() : "-") + ";";
        }
        return out;
    }

    RequestParameters request;
    HDBCommand command;
};

TEST_F(HDBCommandAccessLevelTest, LevelsAddedToAndTakenFromTheTargets)
{
    request.Add("Add", TextValue("1"));
    request.Add("Level", IntegerValue(2));
    request.Add("AID", IntegerValue(5));
    request.Add("AID", TextValue("Guest"));
    request.Add("AID", IntegerValue(9));
    request.Add("5", IntegerValue(1));
    request.Add("Guest", IntegerValue(4));
    // The level is joined bit by bit: 1|2 is 3 for 5, 4|2 is 6 for Guest, and 9, which had no
    // level, starts from 0 and gets 2.
    EXPECT_EQ(Form({"5", "Guest", "9", "LRead", "LWrite", "LCreate", "LDel", "LFull", "All"}),
              "5=3;Guest=6;9=2;LRead=1;LWrite=2;LCreate=4;LDel=8;LFull=15;All=-;");
}

TEST_F(HDBCommandAccessLevelTest, RemovingTakesTheBitsAwayAndAMissingLevelIsFull)
{
    request.Add("Remove", TextValue("1"));
    request.Add("Level", IntegerValue(1));
    request.Add("RID", IntegerValue(5));
    request.Add("RID", TextValue("User"));
    request.Add("5", IntegerValue(3));
    request.Add("User", IntegerValue(1));
    // 3 without bit 1 is 2; User drops to 0 but stays in the form.
    EXPECT_EQ(Form({"5", "User"}), "5=2;User=0;");

    // Otherwise "Remove" and Level 1 of the first call would still count.
    GetRequestArgs().DeleteAll();
    request.Add("Add", TextValue("1"));
    request.Add("AID", IntegerValue(7));
    EXPECT_EQ(Form({"7", "Level"}), "7=15;Level=15;");
}

TEST_F(HDBCommandAccessLevelTest, TheFormStartsFromThePagesAccessObject)
{
    EXPECT_EQ(Form({"All"}), "All=15;") << "no object: everybody everything";

    PageAccess valid(1, {{"All", 1}, {"User", 3}, {"Guest", 0}, {"5", 7}, {"6", 15}}, {5, 6});
    *GetReferenceMap().GetCell("a") = &valid;
    // The call before left All=15 in the request; cleared, the form has only the object to start
    // from.
    GetRequestArgs().DeleteAll();
    EXPECT_EQ(Form({"All", "User", "Guest", "5", "6"}), "All=1;User=3;Guest=0;5=7;6=15;");

    PageAccess invalid(0, {{"All", 1}}, {5});
    *GetReferenceMap().GetCell("a") = &invalid;
    GetRequestArgs().DeleteAll();
    // An object that is not valid gives nobody anything, whatever its own level for All, while no
    // object at all gives 15.
    EXPECT_EQ(Form({"All", "5"}), "All=0;5=-;");

    // A form already shown ("DR") keeps its state.
    GetRequestArgs().DeleteAll();
    request.Add("DR", IntegerValue(1));
    request.Add("All", IntegerValue(2));
    *GetReferenceMap().GetCell("a") = &valid;
    // Started from the object, the form would show All=1 and 5=7; the request's own 2 stands and
    // no entry is added.
    EXPECT_EQ(Form({"All", "5"}), "All=2;5=-;");
}

} // namespace
