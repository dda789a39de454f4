// The in-memory result of a totaling or a graph: a tree whose root holds the
// grand totals and whose levels hold one node per distinct group value
// (children kept sorted by key while records are added, so each record
// costs one binary search per level), with an optional cross table whose
// column nodes and grid of cells total the same records by one more field.
// A tree lives for one request; nothing of it is stored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HDBTotalingCrossTable;
class HDBTotalingHTreeNode;
class HDBTotalingTree;
class HDBTotalingTreeNode;

// Ten accumulators, one per item, with the count of empty values each saw;
// to a page a value vector of the raw accumulators up to the highest item
// accumulated.
class HDBTotalingValues : public HObject, public HVector, public HVectorIterator {
public:
    void* GetInterface(int kind) override;
    int32_t GetCount() override { return m_highest + 1; }
    const HValue* GetAt(int32_t index) override;
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position < m_highest; }
    const HValue* GetNext() override;

    static constexpr int32_t kItems = 10;
    // Types 0 Total, 1 Ave, 2 Max, 3 Min, 4 Count; value kind 1 accumulates
    // whole years of a date span, 2 whole months, 0 the number rounded to
    // the decimals as "%.*f" prints it. Other indexes and types: nothing.
    void Accumulate(int32_t index, const HValue& value, int32_t type, int32_t decimals, int32_t kind);
    const HValue& GetAccumulator(int32_t index) const;
    int32_t GetEmptyCount(int32_t index) const;
    // The highest index accumulated so far; -1 before the first.
    int32_t GetHighest() const { return m_highest; }

private:
    HValue m_values[kItems];
    int32_t m_empty[kItems] = {};
    int32_t m_highest = -1;
    int32_t m_position = -1;
};

// To a page a node is also the collection of its children, in their
// current order; walking past the last fails with HToolsException 1.
class HDBBaseTotalingTreeNode : public HObject, public HCollection, public HIterator {
public:
    HDBBaseTotalingTreeNode(const HDBBaseTotalingTreeNode&) = delete;
    HDBBaseTotalingTreeNode& operator=(const HDBBaseTotalingTreeNode&) = delete;
    ~HDBBaseTotalingTreeNode() override;

    // items holds one value per item in item order; column is where a column
    // node of the cross table leaves itself for the row nodes of the same
    // record.
    virtual void AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                           HDBTotalingHTreeNode*& column);
    virtual uint32_t GetItemFieldID(int32_t) { return 0; }
    virtual uint32_t GetFieldID() = 0;
    virtual int32_t GetItemTotalingType(int32_t) { return -1; }
    virtual int32_t GetTotalingType() = 0;
    virtual int32_t GetItemCount() = 0;
    virtual int32_t GetItemValueKind(int32_t) { return -1; }
    virtual int32_t GetValueKind() = 0;
    // The group of the level below this node: empty for a leaf.
    virtual const HValue& GetSubFieldID() = 0;
    virtual int32_t GetSubDateFormat() = 0;
    virtual int32_t IsSubSeparateItems() = 0;
    virtual HDBTotalingCrossTable* GetCrossTable() = 0;
    virtual int32_t GetItemDecimal(int32_t) { return 0; }
    virtual int32_t GetDecimal() = 0;
    virtual int32_t HasCrossTable() = 0;
    virtual std::unique_ptr<HDBTotalingTreeNode> CreateChildNode(HObject* inner, HObject* record,
                                                                 const HValue& key) = 0;
    // The bare error code thrown for one distinct value too many.
    virtual int GetChildLimitError() = 0;

    // The shared null value when nothing was accumulated; a Total or Ave of
    // a span kind reads back in the encoded span form.
    HValue GetItemValue(int32_t index);
    // Null, or the text: Ave with one decimal more, Count as an integer.
    HValue GetTotalingValueStr(int32_t index);
    int32_t GetRecordCount() const { return m_records; }
    HDBTotalingValues& GetValues() { return m_values; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
    HDBTotalingTreeNode* GetChild(int32_t index) const { return m_children.at(index).get(); }
    // Computed on first use and kept.
    double GetMaxChildValue();

    // Each sorts the children and then, recursively, theirs; asking for the
    // order the node already has does nothing.
    void SortByKey(bool ascending);
    void SortByValue(bool descending);
    // The field of the next level's "Options" (Select) or the names of its
    // users (User) first, in that order, then the rest by key.
    void SortByOptions(HObject* inner, bool ascending);

    void* GetInterface(int kind) override;
    int32_t GetCount() override { return GetChildCount(); }
    HObject* GetHead() override;
    HObject* GetTail() override;
    HIterator* GetIterator() override;
    int HasNext() override { return m_position < GetChildCount(); }
    HObject* GetNext() override;
    const HValue* GetProperty(const char* name) override;
    HObject* GetObject(const char* name) override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Equal when both are empty; numbers by their values; else HValue order.
    static int CompareKey(const HValue& a, const HValue& b);

    // The child of the value normalised by the child level's date format;
    // past the child limit the bare code of GetChildLimitError.
    HDBTotalingTreeNode* FindOrAddChild(HObject* inner, HObject* record, const HValue& value);

protected:
    explicit HDBBaseTotalingTreeNode(int32_t childLimit) : m_childLimit(childLimit) {}
    void Accumulate(const std::vector<HValue>& items);
    void PassToChildren(HObject* inner, HObject* record, const std::vector<HValue>& items,
                        HDBTotalingHTreeNode*& column);
    HValue m_result;

private:
    enum Order : int32_t { kByKey, kByValue, kByOptions };
    void Sort(Order order, bool direction, HObject* inner);
    void QuickSort(int32_t start, int32_t end, Order order, bool direction);
    bool Before(const HDBTotalingTreeNode& child, const HDBTotalingTreeNode& pivot, Order order, bool direction);

    HDBTotalingValues m_values;
    int32_t m_records = 0;
    double m_maxChild = 0;
    bool m_maxChildValid = false;
    Order m_order = kByKey;
    bool m_direction = true;
    std::vector<std::unique_ptr<HDBTotalingTreeNode>> m_children;
    int32_t m_childLimit;
    int32_t m_position = 0;
};

class HDBTotalingTreeNode : public HDBBaseTotalingTreeNode {
public:
    HDBTotalingTreeNode(HDBTotalingTree* tree, int32_t level, const HValue& key, int32_t gridIndex,
                        int32_t childLimit = 1000);
    void AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                   HDBTotalingHTreeNode*& column) override;
    uint32_t GetItemFieldID(int32_t index) override;
    uint32_t GetFieldID() override;
    int32_t GetItemTotalingType(int32_t index) override;
    int32_t GetTotalingType() override;
    int32_t GetItemCount() override;
    int32_t GetItemValueKind(int32_t index) override;
    int32_t GetValueKind() override;
    const HValue& GetSubFieldID() override;
    int32_t GetSubDateFormat() override;
    int32_t IsSubSeparateItems() override;
    HDBTotalingCrossTable* GetCrossTable() override;
    int32_t GetItemDecimal(int32_t index) override;
    int32_t GetDecimal() override;
    int32_t HasCrossTable() override;
    std::unique_ptr<HDBTotalingTreeNode> CreateChildNode(HObject* inner, HObject* record, const HValue& key) override;
    int GetChildLimitError() override { return 13845; }
    const HValue* GetProperty(const char* name) override;

    const HValue& GetKey() const { return m_key; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetGridIndex() const { return m_gridIndex; }

protected:
    HDBTotalingTree* m_tree;
    int32_t m_level;
    HValue m_key;
    int32_t m_gridIndex;
};

// A column of the cross table: always level 1 and a leaf.
class HDBTotalingHTreeNode : public HDBTotalingTreeNode {
public:
    HDBTotalingHTreeNode(HDBTotalingTree* tree, const HValue& key, int32_t column)
        : HDBTotalingTreeNode(tree, 1, key, column, 100)
    {
    }
    void AddRecord(HObject* inner, HObject* record, const std::vector<HValue>& items,
                   HDBTotalingHTreeNode*& column) override;
    const HValue& GetSubFieldID() override { return HValue::GetNullValue(); }
    int32_t GetSubDateFormat() override { return 4; }
    int32_t IsSubSeparateItems() override { return 1; }
    int GetChildLimitError() override { return 13849; }
};

class HDBTotalingCrossTable : public HDBBaseTotalingTreeNode {
public:
    explicit HDBTotalingCrossTable(HDBTotalingTree* tree) : HDBBaseTotalingTreeNode(100), m_tree(tree) {}
    uint32_t GetFieldID() override;
    int32_t GetTotalingType() override;
    int32_t GetItemCount() override;
    int32_t GetValueKind() override;
    const HValue& GetSubFieldID() override { return m_fid; }
    int32_t GetSubDateFormat() override { return m_dateFormat; }
    int32_t IsSubSeparateItems() override { return m_separate; }
    HDBTotalingCrossTable* GetCrossTable() override { return this; }
    int32_t GetDecimal() override;
    int32_t HasCrossTable() override;
    std::unique_ptr<HDBTotalingTreeNode> CreateChildNode(HObject* inner, HObject* record, const HValue& key) override;
    int GetChildLimitError() override { return 13849; }
    const HValue* Call(const char* method, HArgs& args) override;

    // Level 1 only; HServerException 101 for any other.
    void SetSubFieldID(int32_t level, const HValue& fid);
    void SetSubDateFormat(int32_t level, int32_t code);
    void SetSubSeparateItems(int32_t level, int32_t flag);

    // Null for an empty cell; HToolsException 1 outside the used grid.
    HValue GetCellValueStr(int32_t column, int32_t row);
    int32_t GetCellCount(int32_t column, int32_t row);
    // The first entry of the item values into the cell at (column, row).
    void AddToCell(int32_t column, int32_t row, const HValue& value);
    int32_t NewRow();
    int32_t NewColumn();

private:
    struct Cell {
        int32_t records = 0;
        int32_t empty = 0;
        HValue accumulator;
    };
    Cell& CellAt(int32_t column, int32_t row);

    HDBTotalingTree* m_tree;
    HValue m_fid;
    int32_t m_dateFormat = 4;
    int32_t m_separate = 0;
    // Rows of cells; every row holds a cell for each used column.
    std::vector<std::vector<Cell>> m_grid;
    int32_t m_columns = 0;
};

class HDBTotalingTree : public HDBBaseTotalingTreeNode, public HDBObjectCreator {
public:
    static constexpr int32_t kLevels = 3;
    HDBTotalingTree(uint32_t fid, int32_t type, bool crossTable);

    uint32_t GetItemFieldID(int32_t index) override;
    uint32_t GetFieldID() override { return m_fids[0]; }
    int32_t GetItemTotalingType(int32_t index) override;
    int32_t GetTotalingType() override { return m_types[0]; }
    int32_t GetItemCount() override { return m_itemCount; }
    int32_t GetItemValueKind(int32_t index) override;
    int32_t GetValueKind() override { return m_kinds[0]; }
    const HValue& GetSubFieldID() override { return GetLevelFieldID(1); }
    int32_t GetSubDateFormat() override { return GetLevelDateFormat(1); }
    int32_t IsSubSeparateItems() override { return GetLevelSeparateItems(1); }
    HDBTotalingCrossTable* GetCrossTable() override { return m_crossTable.get(); }
    int32_t GetItemDecimal(int32_t index) override;
    int32_t GetDecimal() override { return m_decimals[0]; }
    int32_t HasCrossTable() override { return m_crossTable ? 1 : 0; }
    std::unique_ptr<HDBTotalingTreeNode> CreateChildNode(HObject* inner, HObject* record, const HValue& key) override;
    int GetChildLimitError() override { return 13845; }
    const HValue* Call(const char* method, HArgs& args) override;

    // Items 0 to 9; others are ignored.
    void SetItem(int32_t index, uint32_t fid, int32_t type);
    void SetItemCount(int32_t count) { m_itemCount = count; }
    void SetItemDecimal(int32_t index, int32_t decimals);
    void SetItemValueKind(int32_t index, int32_t kind);
    // Levels 1 to 3; HServerException 101 for any other.
    void SetSubFieldID(int32_t level, const HValue& fid);
    void SetSubDateFormat(int32_t level, int32_t code);
    void SetSubSeparateItems(int32_t level, int32_t flag);
    // Outside 1 to 3: empty, 4 and 1.
    const HValue& GetLevelFieldID(int32_t level) const;
    int32_t GetLevelDateFormat(int32_t level) const;
    int32_t GetLevelSeparateItems(int32_t level) const;

private:
    uint32_t m_fids[HDBTotalingValues::kItems] = {};
    int32_t m_types[HDBTotalingValues::kItems];
    int32_t m_kinds[HDBTotalingValues::kItems] = {};
    int32_t m_itemCount = 1;
    int32_t m_decimals[HDBTotalingValues::kItems] = {};
    HValue m_levelFIDs[kLevels];
    int32_t m_levelFormats[kLevels] = {4, 4, 4};
    int32_t m_levelSeparate[kLevels] = {};
    std::unique_ptr<HDBTotalingCrossTable> m_crossTable;
};

// A new tree kept in the request's object list.
HDBTotalingTree* CreateTotalingTree(uint32_t fid, int32_t type, bool crossTable);

// The values a record has for a group level (never none): a property name
// gives the record's creator, modifier or time; a field its values by type
// (a check-box list one per checked item; a lookup the related record's).
std::vector<HValue> GetRecordGroupValues(HObject* inner, HObject* record, const HValue& fid);
std::vector<HValue> GetRecordFieldValues(HObject* inner, HObject* record, uint32_t fid);
// One value kept with its type; two or more as their texts joined by ",".
HValue JoinGroupValues(const std::vector<HValue>& values);
