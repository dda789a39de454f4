// Record value editors: where a value comes from on add, edit and copy,
// what counts as a change, how the value index and the record change set
// follow, that a refused operation leaves the records and every index as
// they were, and a random model of the index over many operations.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/DBIndexTestSupport.h"
#include "db/DBFieldTestSupport.h"
#include "db/DBIndexEntries.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"

namespace {

constexpr int kInputRefused = 10204;

// Stands in for a typed editor: the input is a value given by the test; a
// refused input is stored first and then thrown, as a parser that fails
// half-way leaves it. The default is the field's "Default".
class GivenValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;

    void ReadInput(HObject* record) override
    {
        ++reads;
        StoreValue(record, input);
        if (refuse)
            HTHROW(HServerException, kInputRefused);
    }
    void DefaultValue(HObject* record) override
    {
        ++defaults;
        const HValue* value = GetField()->GetProperty("Default");
        if (!value->IsEmpty())
            StoreValue(record, *value);
    }

    HValue input;
    bool refuse = false;
    int reads = 0;
    int defaults = 0;
};

HValue Text(const char* text) { return HValue().SetString(text); }
HValue Real(double number) { return HValue().SetReal(number); }

// Counts what reaches the composite indexes.
class CountingUpkeep : public HDBValueIndexUpkeep {
public:
    void ApplyRecordChanges(HObject*, HObject* record, const HValue& oldMTime,
                            const std::map<uint32_t, HValue>& oldValues) override
    {
        ++applied;
        lastRecord = record;
        lastMTime = oldMTime;
        lastOldValues = oldValues;
    }
    int applied = 0;
    HObject* lastRecord = nullptr;
    HValue lastMTime;
    std::map<uint32_t, HValue> lastOldValues;
};

class DBValueEditorTest : public DBFieldsTest {
protected:
    void SetUp() override
    {
        DBFieldsTest::SetUp();
        As(owner);
        GetRecordChangeSet().Reset(nullptr);
    }
    void TearDown() override
    {
        SetValueIndexUpkeep(nullptr);
        DBFieldsTest::TearDown();
    }

    // The field keeps a value index of the kinds (normalisation, comparison).
    HDBIndexMap* Indexed(HDBField* field, uint16_t normalization = 1, uint16_t comparison = 2)
    {
        auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
        ReadPayload(index, IndexRecord(0, 0, normalization, comparison));
        EXPECT_EQ(field->SetObject("Index", index), 1);
        field->SetProperty("ValidIndex", 1);
        indexes.push_back(field->GetID());
        return index;
    }
    HDBIndexMap* IndexOf(HDBField* field) { return dynamic_cast<HDBIndexMap*>(field->GetObject("Index")); }
    HDBRecord* NewRecord()
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        numbers.push_back(record->GetProperty("RNumber")->GetInt());
        return record;
    }
    // A new record whose value of the field is added through an editor.
    HDBRecord* AddedRecord(HDBField* field, const HValue& value)
    {
        HDBRecord* record = NewRecord();
        GivenValueEditor editor(field);
        editor.input = value;
        editor.AddValue(record, true);
        return record;
    }

    // Every record's values and every index's entries.
    struct State {
        std::map<int32_t, std::vector<std::string>> values;
        std::map<uint32_t, IndexEntries> indexes;
        bool operator==(const State&) const = default;
    };
    State Snapshot(HObject* of)
    {
        State state;
        for (int32_t number : numbers) {
            HDBRecord* record = FindRecordByNumber(of, number);
            EXPECT_NE(record, nullptr) << number;
            if (!record)
                continue;
            std::vector<std::string>& shown = state.values[number];
            const HRecord::ValueList& list = record->GetValueList();
            for (HRecord::ValueList::Position at = list.GetHeadPosition(); at; at = at->pNext) {
                const HValueItem* item = HRecord::ValueList::ItemAt(at);
                shown.push_back(std::to_string(item->GetNumber()) + "=" + Shown(item->GetValue()));
            }
        }
        for (uint32_t id : indexes) {
            auto* field = dynamic_cast<HDBField*>(store->LoadObject(id, nullptr, nullptr));
            EXPECT_NE(field, nullptr);
            if (field)
                state.indexes[id] = EntriesOf(dynamic_cast<HDBIndexMap*>(field->GetObject("Index")));
        }
        return state;
    }

    std::vector<int32_t> numbers;
    std::vector<uint32_t> indexes;
};

} // namespace

TEST_F(DBValueEditorTest, AnAddedValueComesFromTheInputOnlyWhenTheUserMayWriteTheField)
{
    HDBField* open = NewField("Open", "String");
    HDBField* guarded = NewField("Guarded", "String");
    Grant(guarded, HDBBaseAccess::kRead);  // nobody writes it
    for (HDBField* field : {open, guarded}) {
        field->SetProperty("Default", "default");
        Indexed(field);
    }
    const struct {
        HDBField* field;
        bool useInput;
        const char* stored;
    } cases[] = {
        {open, true, "typed"},
        {open, false, "default"},
        {guarded, true, "default"},
        {guarded, false, "default"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.field->GetProperty("Name")->GetString()) + (c.useInput ? " input" : "");
        HDBRecord* record = NewRecord();
        GivenValueEditor editor(c.field);
        editor.input = Text("typed");
        editor.AddValue(record, c.useInput);
        EXPECT_STREQ(record->GetValue(c.field->GetID())->GetString(), c.stored) << label;
        EXPECT_TRUE(IndexOf(c.field)->Exists(Text(c.stored), record->GetID())) << label;
    }
    // A field with no default stays unset and is indexed under the empty key.
    HDBField* bare = NewField("Bare", "String");
    Indexed(bare);
    HDBRecord* record = NewRecord();
    GivenValueEditor editor(bare);
    editor.AddValue(record, false);
    EXPECT_FALSE(record->HasValue(bare->GetID()));
    EXPECT_EQ(EntriesOf(IndexOf(bare)), (IndexEntries{{Shown(HValue()), record->GetID()}}));
}

TEST_F(DBValueEditorTest, AFieldTheUserMayNotWriteKeepsItsValueOnEditAndTheOldValueIsRefreshed)
{
    HDBField* guarded = NewField("Guarded", "String");
    HDBIndexMap* index = Indexed(guarded);
    Entry(Grant(guarded, HDBBaseAccess::kRead), owner, HDBBaseAccess::kAll);
    HDBRecord* record = AddedRecord(guarded, Text("first"));
    As(second);
    ASSERT_EQ(guarded->IsWritable(), 0);

    GivenValueEditor editor(guarded);
    editor.input = Text("changed");
    for (bool useInput : {true, false}) {
        record->SetValue(guarded->GetID(), Text(useInput ? "first" : "second"));  // what another save left
        EXPECT_FALSE(editor.EditValue(record, useInput));
        EXPECT_STREQ(editor.GetOldValue().GetString(), useInput ? "first" : "second");
        EXPECT_STREQ(record->GetValue(guarded->GetID())->GetString(), useInput ? "first" : "second");
    }
    EXPECT_EQ(editor.reads, 0);
    EXPECT_EQ(EntriesOf(index), (IndexEntries{{Shown(Text("first")), record->GetID()}}));
    EXPECT_EQ(GetRecordChangeSet().FindOldValue(guarded->GetID()), nullptr);
}

TEST_F(DBValueEditorTest, ANumberChangeHiddenByRoundingStillMovesTheIndexAndEntersTheChangeSet)
{
    HDBField* amount = NewField("Amount", "Number");
    amount->SetProperty("Decimal", 0);
    HDBIndexMap* index = Indexed(amount);
    HDBField* name = NewField("Name", "String");
    HDBIndexMap* names = Indexed(name);
    const struct {
        HDBField* field;
        HValue from, to;
        bool changed, moved;
    } cases[] = {
        {amount, Real(1.2), Real(1.4), false, true},
        {amount, Real(1.4), Real(1.6), true, true},
        {amount, Real(1), Real(1.0), false, false},
        {amount, HValue(), Real(0), true, true},
        {amount, Real(2), HValue(), true, true},
        {name, Text("a"), Text("b"), true, true},
        // A field of another type always goes through the index step and the set.
        {name, Text("a"), Text("a"), false, true},
    };
    std::map<HDBField*, int32_t> added;
    for (const auto& c : cases) {
        const std::string label = Shown(c.from) + " -> " + Shown(c.to);
        HDBRecord* record = AddedRecord(c.field, c.from);
        ++added[c.field];
        GetRecordChangeSet().Reset(record);
        HDBIndexMap* map = c.field == amount ? index : names;
        const uint32_t stamp = map->GetChangeStamp();
        GivenValueEditor editor(c.field);
        editor.input = c.to;
        EXPECT_EQ(editor.EditValue(record, true), c.changed) << label;
        EXPECT_EQ(GetRecordChangeSet().FindOldValue(c.field->GetID()) != nullptr, c.moved) << label;
        EXPECT_TRUE(map->Exists(c.moved ? c.to : c.from, record->GetID())) << label;
        if (!c.moved) {
            EXPECT_EQ(map->GetChangeStamp(), stamp) << label << ": the index is not touched";
        }
        EXPECT_EQ(map->GetEntryCount(), added[c.field]) << label;
    }
}

TEST_F(DBValueEditorTest, ACopyTakesTheFormInputTheSourceValueOrTheDefault)
{
    HDBField* open = NewField("Open", "String");
    HDBField* notReused = NewField("NotReused", "String");
    notReused->SetProperty("NotReuse", 1);
    HDBField* guarded = NewField("Guarded", "String");
    Grant(guarded, HDBBaseAccess::kRead);
    for (HDBField* field : {open, notReused, guarded}) {
        field->SetProperty("Default", "default");
        Indexed(field);
    }
    HDBRecord* source = NewRecord();
    for (HDBField* field : {open, notReused, guarded})
        source->SetValue(field->GetID(), Text("source"));
    const struct {
        HDBField* field;
        bool useInput;
        const char* stored;
    } cases[] = {
        {open, true, "typed"},         {open, false, "source"},       {notReused, false, "default"},
        {notReused, true, "typed"},    {guarded, true, "source"},     {guarded, false, "source"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.field->GetProperty("Name")->GetString()) + (c.useInput ? " input" : "");
        HDBRecord* copy = NewRecord();
        GivenValueEditor editor(c.field);
        editor.input = Text("typed");
        editor.CopyValue(copy, source, c.useInput);
        EXPECT_STREQ(copy->GetValue(c.field->GetID())->GetString(), c.stored) << label;
        EXPECT_TRUE(IndexOf(c.field)->Exists(Text(c.stored), copy->GetID())) << label;
    }
    // A source without the value leaves the copy without one.
    HDBRecord* empty = NewRecord();
    HDBRecord* copy = NewRecord();
    GivenValueEditor editor(open);
    editor.CopyValue(copy, empty, false);
    EXPECT_FALSE(copy->HasValue(open->GetID()));
}

TEST_F(DBValueEditorTest, RemovingTakesOnlyTheRecordsEntryOutOfTheIndex)
{
    HDBField* name = NewField("Name", "String");
    HDBIndexMap* index = Indexed(name);
    HDBRecord* kept = AddedRecord(name, Text("same"));
    HDBRecord* removed = AddedRecord(name, Text("same"));
    GivenValueEditor editor(name);
    editor.RemoveValue(removed);
    EXPECT_EQ(EntriesOf(index), (IndexEntries{{Shown(Text("same")), kept->GetID()}}));
    EXPECT_STREQ(removed->GetValue(name->GetID())->GetString(), "same") << "the value stays with the record";

    // A field without an index has nothing to remove; one that is not indexed is left alone.
    HDBField* plain = NewField("Plain", "String");
    EXPECT_NO_THROW(GivenValueEditor(plain).RemoveValue(kept));
    name->SetProperty("ValidIndex", 0);
    GivenValueEditor(name).RemoveValue(kept);
    EXPECT_EQ(index->GetEntryCount(), 1);
}

TEST_F(DBValueEditorTest, TheChangeSetKeepsTheFirstOldValueAndHandsItToTheCompositeIndexes)
{
    CountingUpkeep upkeep;
    SetValueIndexUpkeep(&upkeep);
    HDBField* name = NewField("Name", "String");
    Indexed(name);
    HDBRecord* record = AddedRecord(name, Text("first"));
    record->SetProperty("MTime", HValue().SetTimeStamp(1600000000));

    HDBRecordChangeSet& set = GetRecordChangeSet();
    set.AddChange(99, Text("left over"));
    set.Reset(record);
    EXPECT_EQ(set.FindOldValue(99), nullptr) << "a reset forgets every change";
    GivenValueEditor editor(name);
    for (const char* input : {"second", "third"}) {
        editor.input = Text(input);
        EXPECT_TRUE(editor.EditValue(record, true));
    }
    ASSERT_NE(set.FindOldValue(name->GetID()), nullptr);
    EXPECT_STREQ(set.FindOldValue(name->GetID())->GetString(), "first");
    record->SetProperty("MTime", HValue().SetTimeStamp(1700000000));
    set.ApplyToCompositeIndexes(inner, record);
    EXPECT_EQ(upkeep.applied, 1);
    EXPECT_EQ(upkeep.lastRecord, record);
    EXPECT_EQ(upkeep.lastMTime, HValue().SetTimeStamp(1600000000)) << "the MTime before the edit";
    ASSERT_EQ(upkeep.lastOldValues.size(), 1u);
    EXPECT_STREQ(upkeep.lastOldValues.at(name->GetID()).GetString(), "first");
}

TEST_F(DBValueEditorTest, ARefusedOperationLeavesEveryRecordAndEveryIndexAsItWas)
{
    HDBField* code = NewField("Code", "String");
    code->SetProperty("NotDuplicate", 1);
    Indexed(code, 4);  // NFC keys
    HDBField* amount = NewField("Amount", "Number");
    Indexed(amount);
    HDBField* broken = NewField("Broken", "String");
    broken->SetProperty("ValidIndex", 1);
    ASSERT_EQ(broken->SetObject("Index", store->CreateObject("Object")), 1);  // no map
    HDBRecord* first = AddedRecord(code, Text("\xE3\x81\x8C"));  // が composed
    GivenValueEditor(amount).AddValue(first, false);
    HDBRecord* second = AddedRecord(code, Text("B"));
    HDBRecord* fresh = NewRecord();
    first->SetValue(broken->GetID(), Text("kept"));

    const std::string decomposed = "\xE3\x81\x8B\xE3\x82\x99";  // か + combining voiced mark
    enum Operation { kAdd, kEdit, kCopy, kRemove };
    const struct {
        const char* label;
        HDBField* field;
        Operation operation;
        HDBRecord* record;
        HValue input;
        bool refuseInput;
        HObject* actor;
        uint32_t grant;  // the records' access; 0: none set
        int code;
    } cases[] = {
        {"edit to a taken value", code, kEdit, second, Text("\xE3\x81\x8C"), false, owner, 0, 13952},
        {"edit to a taken value in another normal form", code, kEdit, second, Text(decomposed.c_str()), false, owner, 0, 13952},
        {"add a taken value", code, kAdd, fresh, Text("B"), false, owner, 0, 13952},
        {"copy a taken value", code, kCopy, fresh, HValue(), false, owner, 0, 13952},
        {"edit with a refused input", code, kEdit, second, Text("C"), true, owner, 0, kInputRefused},
        {"add with a refused input", amount, kAdd, fresh, Real(5), true, owner, 0, kInputRefused},
        {"copy with a refused input", code, kCopy, fresh, Text("C"), true, owner, 0, kInputRefused},
        {"an index that is no map", broken, kEdit, first, Text("new"), false, owner, 0, 501},
        {"edit without the write right", code, kEdit, second, Text("C"), false, member, HDBBaseAccess::kRead, 13723},
        {"add without the create right", code, kAdd, fresh, Text("C"), false, member, HDBBaseAccess::kRead, 13724},
        {"copy without the create right", code, kCopy, fresh, Text("C"), false, member, HDBBaseAccess::kRead, 13724},
        {"copy from a record the user may not read", amount, kCopy, fresh, Real(5), false, member,
         HDBBaseAccess::kCreate | HDBBaseAccess::kWrite, 13722},
        {"remove without the delete right", code, kRemove, second, HValue(), false, member,
         HDBBaseAccess::kRead | HDBBaseAccess::kWrite, 13725},
        {"edit as a guest", amount, kEdit, first, Real(9), false, nullptr, HDBBaseAccess::kRead, 13723},
    };
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);  // only the owner administers
    const State initial = Snapshot(inner);
    ASSERT_EQ(initial.indexes.at(code->GetID()).size(), 2u);
    for (const auto& c : cases) {
        HDBAccess* access = c.grant ? Grant(inner, c.grant) : nullptr;
        As(c.actor);
        RequestParameters().clear();
        GetRecordChangeSet().Reset(c.record);
        GivenValueEditor editor(c.field);
        editor.input = c.input;
        editor.refuse = c.refuseInput;
        const State before = Snapshot(inner);
        const int thrown = ThrownCode<HToolsException>([&] {
            switch (c.operation) {
            case kAdd: editor.AddValue(c.record, true); break;
            case kEdit: editor.EditValue(c.record, true); break;
            case kCopy: editor.CopyValue(c.record, first, c.input.GetTag() != 0); break;
            case kRemove: editor.RemoveValue(c.record); break;
            }
        });
        EXPECT_EQ(thrown, c.code) << c.label;
        EXPECT_TRUE(Snapshot(inner) == before) << c.label;
        EXPECT_EQ(GetRecordChangeSet().GetOldValues().size(), 0u) << c.label;
        if (c.code == 13952) {
            EXPECT_EQ(RequestParameters()["DuplicateField"], "Code") << c.label;
        }
        if (access)
            inner->RemoveObject("Access");
        As(owner);
    }
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    EXPECT_TRUE(Snapshot(store->GetObject("Database")) == initial) << "the stored records and indexes";
}

namespace {

// NFC by ICU itself, as the model's key of a text.
std::string ComposedForm(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string composed;
    nfc->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(composed);
    EXPECT_TRUE(U_SUCCESS(status));
    return composed;
}

// What the model knows of one field of one record: its stored value and
// whether, and under which key, the index lists it.
struct ModelValue {
    std::optional<HValue> stored;
    std::optional<std::string> key;
};

} // namespace

TEST_F(DBValueEditorTest, RandomOperationsKeepEachIndexListingExactlyTheRecordsThatCarryEachValue)
{
    HDBField* code = NewField("Code", "String");
    code->SetProperty("NotDuplicate", 1);
    Indexed(code, 4);
    HDBField* amount = NewField("Amount", "Number");
    amount->SetProperty("Decimal", 0);
    Indexed(amount);
    HDBField* name = NewField("Name", "Text");
    Indexed(name);
    std::vector<uint32_t> fieldIDs = {code->GetID(), amount->GetID(), name->GetID()};
    std::vector<std::vector<HValue>> pools = {
        {Text("A"), Text("B"), Text(""), HValue()},
        {Real(1), Real(1.0), Real(1.2), Real(1.4), Real(2), HValue()},
        {Text("x"), Text("y"), Text("x\r\ny"), HValue()},
    };
    // Voiced kana in both normal forms: one precomposed code point, or the
    // plain kana and the combining voiced mark U+3099.
    for (char32_t kana = U'\u304B'; kana <= U'\u3061'; kana += 2) {
        std::string composed;
        std::string decomposed;
        icu::UnicodeString(static_cast<UChar32>(kana + 1)).toUTF8String(composed);
        icu::UnicodeString(static_cast<UChar32>(kana)).append(static_cast<UChar32>(0x3099)).toUTF8String(decomposed);
        pools[0].push_back(Text(composed.c_str()));
        pools[0].push_back(Text(decomposed.c_str()));
    }
    std::mt19937 random(20261220);
    auto pick = [&](size_t size) { return static_cast<size_t>(random() % size); };

    std::map<int32_t, std::vector<ModelValue>> live;  // by record number
    auto keyOf = [&](size_t field, const HValue& value) {
        return field == 0 && value.GetTag() == HValue::kString ? Shown(Text(ComposedForm(value.GetString()).c_str()))
                                                               : Shown(value);
    };
    auto field = [&](size_t which) { return dynamic_cast<HDBField*>(store->LoadObject(fieldIDs[which], nullptr, nullptr)); };
    // The model's verdict on a value entering field f of record n: the code it must raise.
    auto refusal = [&](size_t f, int32_t number, const HValue& value, bool refuse) {
        if (refuse)
            return kInputRefused;
        if (f != 0 || value.IsEmpty())
            return -1;
        for (const auto& [other, values] : live) {
            if (other != number && values[f].key == keyOf(f, value))
                return 13952;
        }
        return -1;
    };
    auto enter = [&](size_t f, int32_t number, const HValue& value, bool moves) {
        ModelValue& known = live[number][f];
        known.stored = value.GetTag() ? std::optional<HValue>(value) : std::nullopt;
        if (moves)
            known.key = keyOf(f, value);
    };
    auto inputOf = [&](size_t f, GivenValueEditor& editor) {
        editor.input = pools[f][pick(pools[f].size())];
        editor.refuse = pick(8) == 0;
    };
    auto compare = [&](int step) {
        for (size_t f = 0; f < fieldIDs.size(); ++f) {
            IndexEntries expected;
            for (const auto& [number, values] : live) {
                if (values[f].key)
                    expected.emplace(*values[f].key, FindRecordByNumber(inner, number)->GetID());
            }
            ASSERT_EQ(EntriesOf(IndexOf(field(f))), expected) << "step " << step << ", field " << f;
        }
    };

    int refusals = 0;
    int composedMoves = 0;
    for (int step = 0; step < 1500; ++step) {
        const int choice = live.size() < 5 ? 0 : static_cast<int>(pick(20));
        if (choice < 6 || choice == 19) {
            // A new record, made from inputs or copied from a live one.
            HDBRecord* source = nullptr;
            if (choice == 19) {
                auto at = std::next(live.begin(), static_cast<long>(pick(live.size())));
                source = FindRecordByNumber(inner, at->first);
            }
            HDBRecord* record = NewRecord();
            const int32_t number = record->GetProperty("RNumber")->GetInt();
            live[number].resize(fieldIDs.size());
            for (size_t f = 0; f < fieldIDs.size(); ++f) {
                GivenValueEditor editor(field(f));
                inputOf(f, editor);
                const bool useInput = !source || pick(2) == 0;
                const HValue value = useInput ? editor.input : HValue(*source->GetValue(fieldIDs[f]));
                const int expected = refusal(f, number, value, useInput && editor.refuse);
                const int thrown = ThrownCode<HToolsException>([&] {
                    if (source)
                        editor.CopyValue(record, source, useInput);
                    else
                        editor.AddValue(record, useInput);
                });
                ASSERT_EQ(thrown, expected) << "step " << step;
                if (thrown == -1)
                    enter(f, number, value, true);
                refusals += thrown != -1;
            }
        } else if (choice < 12) {
            auto at = std::next(live.begin(), static_cast<long>(pick(live.size())));
            const size_t f = pick(fieldIDs.size());
            HDBRecord* record = FindRecordByNumber(inner, at->first);
            GivenValueEditor editor(field(f));
            inputOf(f, editor);
            const std::optional<HValue>& old = at->second[f].stored;
            const bool moves = f != 1 || old.has_value() != (editor.input.GetTag() != 0) ||
                               (old && old->GetDouble() != editor.input.GetDouble());
            const int expected = refusal(f, at->first, editor.input, editor.refuse);
            ASSERT_EQ(ThrownCode<HToolsException>([&] { editor.EditValue(record, true); }), expected) << "step " << step;
            if (expected == -1)
                enter(f, at->first, editor.input, moves);
            composedMoves += expected == -1 && f == 0 && at->second[0].key != Shown(editor.input);
            refusals += expected != -1;
        } else {
            auto at = std::next(live.begin(), static_cast<long>(pick(live.size())));
            HDBRecord* record = FindRecordByNumber(inner, at->first);
            for (size_t f = 0; f < fieldIDs.size(); ++f)
                GivenValueEditor(field(f)).RemoveValue(record);
            live.erase(at);
        }
        compare(step);
        if (step == 700) {
            ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
            inner = store->GetObject("Database");
            compare(step);
        }
    }
    EXPECT_GT(refusals, 100) << "the run reaches both refusals often";
    EXPECT_GT(composedMoves, 20) << "keys that differ from their value move often";
    EXPECT_NO_THROW(field(0)->FindDuplicateValues(1)) << "no value of the unique field is held twice";
}

namespace {

// Index maintenance that refuses every change, as one whose store fails.
class RefusingUpkeep : public HDBValueIndexUpkeep {
public:
    void AddEntry(HDBField&, HObject*) override { HTHROW(HServerException, 101); }
    void MoveEntry(HDBField&, HObject*, const HValue&) override { HTHROW(HServerException, 101); }
};

} // namespace

TEST_F(DBValueEditorTest, TheBoundIndexMaintenanceServesTheFieldAndItsRefusalPutsTheValueBack)
{
    HDBField* name = NewField("Name", "String");
    HDBIndexMap* index = Indexed(name);
    HDBRecord* record = AddedRecord(name, Text("kept"));
    RefusingUpkeep upkeep;
    SetValueIndexUpkeep(&upkeep);
    GetRecordChangeSet().Reset(record);
    GivenValueEditor editor(name);
    editor.input = Text("new");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { editor.EditValue(record, true); }), 101);
    EXPECT_STREQ(record->GetValue(name->GetID())->GetString(), "kept");
    EXPECT_EQ(GetRecordChangeSet().FindOldValue(name->GetID()), nullptr);
    HDBRecord* added = NewRecord();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { editor.AddValue(added, true); }), 101);
    EXPECT_FALSE(added->HasValue(name->GetID()));
    EXPECT_EQ(EntriesOf(index), (IndexEntries{{Shown(Text("kept")), record->GetID()}}));

    SetValueIndexUpkeep(nullptr);
    EXPECT_TRUE(editor.EditValue(record, true)) << "the built-in upkeep again";
    EXPECT_EQ(EntriesOf(index), (IndexEntries{{Shown(Text("new")), record->GetID()}}));
}
