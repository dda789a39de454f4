// The three definition tables of the database application, by id: the
// field types (0 "String" to 22 "CheckBoxList"; a field stores the name,
// code works with the id), the calculation operators and the totaling
// kinds. Each table is also a read-only script vector of its names, so
// that pages can list them in table order.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

// The names of a table as a walk-only value vector (kind 3 only).
class HDBNameTable : public HObject, public HVector, public HVectorIterator {
public:
    void* GetInterface(int kind) override;
    HVectorIterator* GetIterator() override;
    int HasNext() override;
    // The name at the position as text (one value the next call overwrites),
    // then one step on; the null value, without a step, when the table
    // gives no name there.
    const HValue* GetNext() override;

protected:
    ~HDBNameTable() = default;
    // The name of that id; null outside the table.
    virtual const char* NameAt(int32_t id) = 0;

private:
    int32_t m_position = 0;
    HValue m_current;
};

class HDBFieldDefs : public HDBNameTable {
public:
    enum Type : int32_t {
        kString,
        kText,
        kNumber,
        kURL,
        kBoolean,
        kRadio,
        kSelect,
        kUser,
        kDate,
        kTime,
        kDateTime,
        kFile,
        kImage,
        kCalc,
        kNumbering,
        kTimeSpan,
        kTimeCalc,
        kRelation,
        kAppAddress,
        kAppFile,
        kCountButton,
        kCurTimeCalc,
        kCheckBoxList,
        kTypeCount
    };

    // The id of a type name, ASCII case ignored; -1 for none (also "").
    static int32_t GetTypeFromName(const char* name);
    // Null for an id outside 0-22.
    static const char* GetTypeName(int32_t id);

    int32_t GetCount() override { return kTypeCount; }

private:
    const char* NameAt(int32_t id) override { return GetTypeName(id); }
};

// The tables whose names the subclasses give by id.
class HDBBaseDefs : public HDBNameTable {
protected:
    ~HDBBaseDefs() = default;
};

class HDBOperatorDefs : public HDBBaseDefs {
public:
    static constexpr int32_t kOperatorCount = 4;

    // 0-3, ASCII case ignored; -1 for a name not in the table.
    static int32_t GetOperatorFromName(const char* name);
    // The display symbol of an operator name; null for one not in the table.
    static const char* GetSymbol(const char* name);
    static const char* GetOperatorName(int32_t id);

    int32_t GetCount() override { return kOperatorCount; }

private:
    const char* NameAt(int32_t id) override { return GetOperatorName(id); }
};

class HDBTotalingDefs : public HDBBaseDefs {
public:
    static constexpr int32_t kTotalingCount = 5;

    // 0-4, ASCII case ignored; -1 for a name not in the table.
    static int32_t GetTotalingFromName(const char* name);
    static const char* GetTotalingName(int32_t id);

    int32_t GetCount() override { return kTotalingCount; }

private:
    const char* NameAt(int32_t id) override { return GetTotalingName(id); }
};

// The system root's script views of the tables: "FieldDefs", "OperatorDefs"
// and "TotalingDefs" (ASCII case ignored); null for any other name.
HObject* FindDBDefinitionTable(const char* name);
