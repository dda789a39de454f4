// Object identities across a manager's stores: the type table, the type
// taken from an object's "DatabaseType", and the comparison.
#include "objects/model/HDataObjectInfo.h"

#include <gtest/gtest.h>

#include "objects/model/HObject.h"

namespace {

// An object with an id and, when given, a "DatabaseType" text.
class TypedObject : public HObject {
public:
    TypedObject(const char* type, uint32_t id) : m_id(id)
    {
        // With a null text m_type keeps its default, empty value, so an object without a type can
        // be told from one whose type is "".
        if (type)
            m_type.SetString(type);
    }
    uint32_t GetID() const override { return m_id; }
    const HValue* GetProperty(const char* name) override
    {
        // The name must match exactly, in letter case too. Any other name gets the shared null
        // value, so the caller always receives a valid pointer.
        return std::string(name) == "DatabaseType" ? &m_type : &HValue::GetNullValue();
    }

private:
    HValue m_type;
    uint32_t m_id;
};

HValue Key(int number)
{
    HValue key;
    key.SetInt(number);
    return key;
}

TEST(HDataObjectInfoTest, TypeComesFromTheDatabaseTypeText)
{
    // Letter case is ignored but the whole text has to match: one letter less or one trailing
    // space already gives 0, as do empty and null texts.
    struct Case {
        const char* text;
        int type;
    } cases[] = {
        {"Distributed", 1}, {"distributed", 1}, {"DISTRIBUTED", 1}, {"", 0},
        {"Distribute", 0},  {"Distributed ", 0}, {"Other", 0},      {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        EXPECT_EQ(GetDatabaseTypeIndex(c.text), c.type);
        // The info starts with type 1, key 3 and id 99, all unlike what most cases expect, so a
        // field that SetFromObject left alone would show. For "Other" the type must fall from 1 to
        // 0, the id become 42 and the key be emptied.
        HDataObjectInfo info(1, Key(3), 99);
        TypedObject object(c.text, 42);
        EXPECT_EQ(info.SetFromObject(&object), 1);
        EXPECT_EQ(info.GetType(), c.type);
        EXPECT_EQ(info.GetID(), 42u);
        EXPECT_TRUE(info.GetKey().IsEmpty());
    }
}

TEST(HDataObjectInfoTest, ConstructionKeepsKnownTypesOnly)
{
    const HDataObjectInfo unset;
    EXPECT_EQ(unset.GetType(), -1);
    EXPECT_TRUE(unset.GetKey().IsEmpty());
    EXPECT_EQ(unset.GetID(), 0u);
    // A type above 1 is stored as 0, while -1, the value of an unset info, is kept as it is.
    struct Case {
        int given;
        int kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {7, 0}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HDataObjectInfo(c.given, Key(1), 1).GetType(), c.kept) << c.given;
}

TEST(HDataObjectInfoTest, DiffersUnlessTypeKeyAndIdAllMatch)
{
    const HDataObjectInfo info(1, Key(3), 77);
    // The text "3" must differ from the integer 3: keys are compared by kind as well as by
    // content.
    HValue text;
    text.SetString("3");
    struct Case {
        int type;
        HValue key;
        uint32_t id;
        int differs;
    } cases[] = {
        {1, Key(3), 77, 0}, {0, Key(3), 77, 1}, {1, Key(4), 77, 1}, {1, Key(3), 78, 1},
        {1, text, 77, 1},   {1, HValue(), 77, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info.Differs(c.type, c.key, c.id), c.differs) << c.type << " " << c.id;
}

} // namespace
