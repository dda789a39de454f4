// The module table: names found ignoring case, unknown modules null, and
// the two property methods, which must not touch an object that need not
// change (a write would mark a stored object modified).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "QV/command/HQVCommand.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"

namespace {

// An object that records its properties and counts every write.
class RecordingObject : public HObject {
public:
    // A missing name gives the shared null value instead of a null pointer, so the result can be
    // dereferenced unchecked. Reads leave the write count alone.
    const HValue* GetProperty(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? &HValue::GetNullValue() : &found->second;
    }
    int SetProperty(const char* name, const HValue& value) override
    {
        // Counted without comparing old and new, so storing an equal value still shows up as a
        // write.
        ++writes;
        values[name] = value;
        return 1;
    }
    using HObject::SetProperty;
    void RemoveProperty(const char* name) override
    {
        // Counted even when the name is absent and erase does nothing, which exposes a removal
        // that was not needed.
        ++writes;
        values.erase(name);
    }

    std::map<std::string, HValue> values;
    int writes = 0;
};

TEST(HQVCommand, FindsModulesIgnoringCase)
{
    HQVCommand command;
    for (const char* name : {"String", "Math", "JSON", "Mail", "System"}) {
        HObject* object = command.GetObject(name);
        // Stops the test here, since two failed lookups would otherwise compare equal as null
        // pointers below.
        ASSERT_NE(object, nullptr) << name;
        std::string lower(name), upper(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(command.GetObject(lower.c_str()), object);
        EXPECT_EQ(command.GetObject(upper.c_str()), object);
    }
    // The loop alone would also pass if every name led to one and the same object.
    EXPECT_NE(command.GetObject("String"), command.GetObject("Math"));
    // "Mai" is the start of "Mail", so a lookup that accepts a prefix fails here.
    for (const char* name : {"Nowhere", "Mai", ""})
        EXPECT_EQ(command.GetObject(name), nullptr) << name;
}

TEST(HQVCommand, PropertyMethods)
{
    const HValue absent;
    // Each row runs on a new object. Text "5" against integer 5 counts as different: one write,
    // result "1", and the property ends as the integer. Setting empty text, or leaving out the
    // third argument, is expected to leave the property absent: "a" goes with one write, while an
    // already absent one costs none.
    const struct {
        const char* method;
        HValue before;  // kEmpty: the property is absent
        HValue argument;
        // Counts the object and the name too: 1 passes the object alone, 2 adds "P", 3 adds the
        // argument column.
        int argumentCount;
        const char* result;  // "1", "0" or "" for the null value
        HValue after;
        int writes;
    } cases[] = {
        {"RemovePropertyIfExists", TextValue("a"), absent, 2, "1", absent, 1},
        {"removepropertyifexists", TextValue(""), absent, 2, "0", TextValue(""), 0},
        {"RemovePropertyIfExists", absent, absent, 2, "0", absent, 0},
        {"RemovePropertyIfExists", IntegerValue(0), absent, 2, "1", absent, 1},
        {"SetPropertyIfNotEqual", TextValue("a"), TextValue("a"), 3, "0", TextValue("a"), 0},
        {"SetPropertyIfNotEqual", TextValue("a"), TextValue("b"), 3, "1", TextValue("b"), 1},
        {"SETPROPERTYIFNOTEQUAL", absent, IntegerValue(5), 3, "1", IntegerValue(5), 1},
        {"SetPropertyIfNotEqual", TextValue("5"), IntegerValue(5), 3, "1", IntegerValue(5), 1},
        {"SetPropertyIfNotEqual", TextValue("a"), TextValue(""), 3, "1", absent, 1},
        {"SetPropertyIfNotEqual", TextValue("a"), absent, 2, "1", absent, 1},
        {"SetPropertyIfNotEqual", absent, TextValue(""), 3, "0", absent, 0},
        {"SetPropertyIfNotEqual", TextValue("a"), TextValue("b"), 1, "", TextValue("a"), 0},
        {"Unknown", TextValue("a"), TextValue("b"), 3, "", TextValue("a"), 0},
    };
    HQVCommand command;
    for (const auto& c : cases) {
        RecordingObject object;
        // Filled through the map, not SetProperty, so the starting value is not counted as a
        // write.
        if (c.before.GetTag() != HValue::kEmpty)
            object.values["P"] = c.before;
        object.writes = 0;
        HArgs args;
        HValue target;
        // The object is declared before the arguments and this value, so it is destroyed after
        // them.
        target.SetObject(&object);
        args.Add(target);
        if (c.argumentCount >= 2)
            args.Add(TextValue("P"));
        if (c.argumentCount >= 3)
            args.Add(c.argument);
        const HValue* result = command.Call(c.method, args);
        // The result is dereferenced unchecked: even an unknown method has to answer with a null
        // value, not a null pointer.
        const std::string shown = result->GetTag() == HValue::kEmpty ? "" : result->GetString();
        const std::string label = std::string(c.method) + " " + c.before.GetString();
        EXPECT_EQ(shown, c.result) << label;
        EXPECT_EQ(*object.GetProperty("P"), c.after) << label;
        EXPECT_EQ(object.writes, c.writes) << label;
    }
}

TEST(HQVCommand, PropertyMethodsNeedAnObject)
{
    HQVCommand command;
    HArgs args;
    args.Add(TextValue("not an object"));
    args.Add(TextValue("P"));
    args.Add(TextValue("v"));
    EXPECT_EQ(command.Call("SetPropertyIfNotEqual", args)->GetTag(), HValue::kEmpty);
    HArgs none;
    HValue nothing;
    // A value set as an object but holding none, unlike the text above: both have to end in the
    // null value.
    nothing.SetObject(nullptr);
    none.Add(nothing);
    none.Add(TextValue("P"));
    EXPECT_EQ(command.Call("RemovePropertyIfExists", none)->GetTag(), HValue::kEmpty);
}

} // namespace
