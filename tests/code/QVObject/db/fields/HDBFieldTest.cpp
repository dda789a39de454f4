// Field definitions and the definition tables: type names and ids, the
// "Type" rule, the changeable types, indexing, rights by actor, file
// extensions and the uniqueness checks on a real B-tree value index,
// compared with a model of the values the records hold.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/DBFieldTestSupport.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/fields/HDBFieldUniqueness.h"
#include "QVObject/db/fields/HDBFields.h"
#include "ThrownCode.h"
#include "objects/model/HObjectRegistry.h"
#include "QVObject/db/index/DBIndexMap.h"

namespace {

// The tests share one recipe: NewField makes the field, IndexOf hangs a value index under it, and
// NewRecord stores a record and enters it in that index. NewRecord makes the index entry itself
// with Add, so a test can also build a record that holds a value without having an entry.
class DBFieldTest : public DBFieldsTest {
protected:
    // The map is created by its class name in the same store and set as the field's "Index"
    // object. The returned pointer is that same map, so entries a test adds through it are the
    // ones the field's uniqueness checks find.
    HDBIndexMap* IndexOf(HDBField* field)
    {
        auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
        EXPECT_EQ(field->SetObject("Index", index), 1);
        return index;
    }
    // A stored record holding the text under the field (none for null),
    // entered in the index.
    HRecord* NewRecord(HDBField* field, HDBIndexMap* index, const char* text)
    {
        auto* record = dynamic_cast<HRecord*>(store->CreateObject("Record"));
        record->Attach();
        // With null text the record gets no value at all, while the index still gets an entry
        // under the empty text below. Several such records therefore share one key, which the
        // uniqueness checks must not take for a duplicate.
        if (text)
            record->SetValue(field->GetID(), HValue().SetString(text));
        // A record without a value is held under the empty text.
        EXPECT_EQ(index->Add(HValue().SetString(text ? text : ""), record), 1);
        return record;
    }

};

// Takes a new iterator on each call and copies every text into a std::string, so two calls on one
// vector show whether a walk can be repeated. The vector must not be null, because it is used
// unchecked.
std::vector<std::string> Names(HVector* vector)
{
    std::vector<std::string> names;
    for (HVectorIterator* walk = vector->GetIterator(); walk->HasNext();)
        names.emplace_back(walk->GetNext()->GetString());
    return names;
}

} // namespace

TEST(DBFieldDefs, TypeNamesAndIds)
{
    // Letter case does not matter, but the whole name must fit: "Strings" is too long and "Num"
    // too short, so both give -1, as do the empty text and null.
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
        {"String", 0}, {"number", 2},      {"CHECKBOXLIST", 22}, {"CurTimeCalc", 21}, {"AppFile", 19},
        {"", -1},      {"Strings", -1},    {"Num", -1},          {nullptr, -1},
    };
    // The message replaces a null name by "(null)", since a null character pointer must not be
    // streamed.
    for (const auto& c : cases)
        EXPECT_EQ(HDBFieldDefs::GetTypeFromName(c.name), c.id) << (c.name ? c.name : "(null)");
    EXPECT_STREQ(HDBFieldDefs::GetTypeName(0), "String");
    EXPECT_STREQ(HDBFieldDefs::GetTypeName(22), "CheckBoxList");
    // Ids run from 0 to 22, so 23 is the first one past the end. Names answer null there and below
    // zero, while the lookup by name reports a miss with -1.
    EXPECT_EQ(HDBFieldDefs::GetTypeName(23), nullptr);
    EXPECT_EQ(HDBFieldDefs::GetTypeName(-1), nullptr);
}

TEST(DBFieldDefs, OperatorAndTotalingTables)
{
    EXPECT_EQ(HDBOperatorDefs::GetOperatorFromName("div"), 3);
    EXPECT_EQ(HDBOperatorDefs::GetOperatorFromName("Plus"), 0);
    // Multiplication is named "Multi" in this table, so "Times" is a miss; in the same way the
    // totaling table knows "Total" but not "Sum".
    EXPECT_EQ(HDBOperatorDefs::GetOperatorFromName("Times"), -1);
    // GetSymbol takes the operator's name in any letter case, not its id. The expected symbols are
    // written as escaped bytes, so the comparison does not depend on the encoding of the source
    // file.
    EXPECT_STREQ(HDBOperatorDefs::GetSymbol("Plus"), "\xEF\xBC\x8B");
    EXPECT_STREQ(HDBOperatorDefs::GetSymbol("minus"), "\xEF\xBC\x8D");
    EXPECT_STREQ(HDBOperatorDefs::GetSymbol("Multi"), "\xC3\x97");
    EXPECT_STREQ(HDBOperatorDefs::GetSymbol("Div"), "\xC3\xB7");
    EXPECT_EQ(HDBOperatorDefs::GetSymbol("x"), nullptr);
    EXPECT_EQ(HDBOperatorDefs::GetOperatorName(4), nullptr);
    EXPECT_EQ(HDBOperatorDefs::GetOperatorName(-1), nullptr);
    EXPECT_EQ(HDBTotalingDefs::GetTotalingFromName("COUNT"), 4);
    EXPECT_EQ(HDBTotalingDefs::GetTotalingFromName("Sum"), -1);
    EXPECT_STREQ(HDBTotalingDefs::GetTotalingName(1), "Ave");
    EXPECT_EQ(HDBTotalingDefs::GetTotalingName(5), nullptr);
}

TEST(DBFieldDefs, TheScriptVectorsAnswerTheirNamesInOrderAndThenStop)
{
    HDBFieldDefs types;
    HDBOperatorDefs operators;
    HDBTotalingDefs totalings;
    const std::vector<std::string> typeNames = Names(&types);
    // This has to be an ASSERT: the loop below reads typeNames[0] to typeNames[22], and a shorter
    // vector would be read past its end.
    ASSERT_EQ(typeNames.size(), 23u);
    for (int32_t id = 0; id < 23; ++id)
        EXPECT_EQ(typeNames[id], HDBFieldDefs::GetTypeName(id));
    EXPECT_EQ(Names(&operators), (std::vector<std::string>{"Plus", "Minus", "Multi", "Div"}));
    EXPECT_EQ(Names(&totalings), (std::vector<std::string>{"Total", "Ave", "Max", "Min", "Count"}));
    // A second walk starts again; the tables are vectors and nothing else.
    EXPECT_EQ(Names(&types).size(), 23u);
    // Asks for every interface kind from 0 to 8 and expects an answer for IFACE_VECTOR alone, so a
    // kind answered by mistake shows up with its number.
    for (int kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(types.GetInterface(kind) != nullptr, kind == IFACE_VECTOR) << kind;
    EXPECT_EQ(totalings.GetCount(), 5);
}

TEST(DBFieldDefs, TheSystemRootsTableNames)
{
    // The table names are found in any letter case, as "fielddefs" shows. The counts 23, 4 and 5
    // tell the three tables apart, so a name leading to the wrong table fails here.
    EXPECT_EQ(InterfaceOf<HVector>(FindDBDefinitionTable("fielddefs"))->GetCount(), 23);
    EXPECT_EQ(InterfaceOf<HVector>(FindDBDefinitionTable("OperatorDefs"))->GetCount(), 4);
    EXPECT_EQ(InterfaceOf<HVector>(FindDBDefinitionTable("TotalingDefs"))->GetCount(), 5);
    EXPECT_EQ(FindDBDefinitionTable("Fields"), nullptr);
    EXPECT_EQ(FindDBDefinitionTable(nullptr), nullptr);
}

TEST_F(DBFieldTest, TypeIsStoredAsANameAndFollowedByItsId)
{
    HDBField* field = NewField("Amount", "Number");
    EXPECT_EQ(field->GetType(), HDBFieldDefs::kNumber);

    const uint64_t before = store->GetChangeCount();
    // The return value 0 and the unmoved change count go together: setting an equal value must not
    // mark the store as changed.
    EXPECT_EQ(field->SetProperty("Type", HValue().SetString("Number")), 0) << "an equal value changes nothing";
    EXPECT_EQ(store->GetChangeCount(), before);

    // Equality is exact for the stored text but loose for the type: "number" replaces "Number" as
    // the text, and GetType still gives the same id.
    field->SetProperty("Type", "number");  // other letter case: a change
    EXPECT_STREQ(field->GetProperty("Type")->GetText(), "number");
    EXPECT_EQ(field->GetType(), HDBFieldDefs::kNumber);

    field->SetProperty("Type", HBasicString<>("Date"));
    EXPECT_EQ(field->GetType(), HDBFieldDefs::kDate);
    // An unknown type name is stored all the same. Only the id becomes -1, and "ChangableTypes"
    // then answers an empty vector rather than null, so a caller can walk it without a check.
    field->SetProperty("Type", "Nonsense", 8);
    EXPECT_EQ(field->GetType(), -1);
    EXPECT_EQ(InterfaceOf<HVector>(field->GetObject("ChangableTypes"))->GetCount(), 0);
}

TEST_F(DBFieldTest, FieldsKeepTheirClassesAndTypesAcrossAReload)
{
    NewField("Title", "String");
    NewField("When", "DateTime");
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    // The list is fetched again by name from the store after the reload, and the casts to
    // HDBFields and HDBField prove that the objects came back as their own classes and not as
    // plain ones.
    auto* list = dynamic_cast<HDBFields*>(store->GetObject("Database")->GetObject("Fields"));
    ASSERT_NE(list, nullptr);
    std::vector<int32_t> types;
    for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
        auto* field = dynamic_cast<HDBField*>(walk->GetNext());
        ASSERT_NE(field, nullptr);
        types.push_back(field->GetType());
    }
    // The comparison is ordered, so the list must also give the fields back in the order they were
    // created.
    EXPECT_EQ(types, (std::vector<int32_t>{HDBFieldDefs::kString, HDBFieldDefs::kDateTime}));
}

TEST_F(DBFieldTest, ChangeableTypesByCurrentType)
{
    using List = std::vector<std::string>;
    // The lists are compared with their order. The rule is not symmetrical: a Calc field may
    // become a Number, but a Number may not become a Calc, and a Text field may only stay Text.
    const struct {
        const char* type;
        List list;
    } cases[] = {
        {"String", {"String", "Text", "Number"}},
        {"Number", {"String", "Text", "Number"}},
        {"Text", {"Text"}},
        {"URL", {"String", "Text", "URL", "Image"}},
        {"Image", {"String", "Text", "URL", "Image"}},
        {"Boolean", {"Boolean"}},
        {"Radio", {"String", "Text", "Radio", "Select"}},
        {"Select", {"String", "Text", "Radio", "Select"}},
        {"User", {"String", "Text", "User"}},
        {"Date", {"String", "Text", "Date"}},
        {"Time", {"String", "Text", "Time"}},
        {"DateTime", {"String", "Text", "DateTime"}},
        {"File", {"File"}},
        {"Calc", {"String", "Text", "Number", "Calc"}},
        {"Numbering", {"String", "Text", "Numbering"}},
        {"TimeSpan", {"String", "Text", "TimeSpan"}},
        {"TimeCalc", {"String", "Text", "TimeCalc"}},
        {"Relation", {"Relation"}},
        {"CurTimeCalc", {"CurTimeCalc"}},
        {"CheckBoxList", {"String", "Text", "CheckBoxList"}},
        {"AppAddress", {}},
        {"AppFile", {}},
        {"CountButton", {}},
        {"Whatever", {}},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField(c.type, c.type);
        EXPECT_EQ(Names(InterfaceOf<HVector>(field->GetObject("ChangableTypes"))), c.list) << c.type;
        // CanChangeTypeTo must agree with the list of the same field, for targets that are listed
        // and targets that are not. "Calc" is listed for Calc alone and "Relation" for Relation
        // alone, so most types must refuse both.
        for (const char* target : {"String", "Text", "Calc", "Relation"}) {
            const bool listed = std::find(c.list.begin(), c.list.end(), target) != c.list.end();
            EXPECT_EQ(field->CanChangeTypeTo(HValue().SetString(target)) != 0, listed) << c.type << " to " << target;
        }
    }
    HDBField* field = NewField("Count", "String");
    // The type is changed after the field was made, so a list fixed at creation would still answer
    // the String choices here.
    field->SetProperty("Type", "Boolean");
    EXPECT_EQ(Names(InterfaceOf<HVector>(field->GetObject("ChangableTypes"))), List{"Boolean"}) << "follows the type";
}

TEST_F(DBFieldTest, IndexedUniqueAndRequiredFlags)
{
    // In these rows a Sort of 2 comes through as the index answer 2, and with Sort 0 a set
    // ValidIndex gives 1. CurTimeCalc answers 0 in spite of both. Either duplicate flag makes the
    // field unique, with NotDuplicateInternal 3 reduced to 1, and the Number row is unique without
    // being indexed.
    const struct {
        const char* type;
        int32_t sort, validIndex, notDuplicate, internal, necessary;
        int32_t indexed;
        int unique;
    } cases[] = {
        {"String", 0, 0, 0, 0, 0, 0, 0},
        {"String", 0, 1, 1, 0, 1, 1, 1},
        {"String", 2, 1, 0, 3, 0, 2, 1},
        {"CurTimeCalc", 1, 1, 0, 0, 0, 0, 0},
        {"Number", 0, 0, 0, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField("f", c.type);
        field->SetProperty("Sort", c.sort);
        field->SetProperty("ValidIndex", c.validIndex);
        field->SetProperty("NotDuplicate", c.notDuplicate);
        field->SetProperty("NotDuplicateInternal", c.internal);
        field->SetProperty("Necessary", c.necessary);
        EXPECT_EQ(field->IsIndexed(), c.indexed) << c.type << c.sort << c.validIndex;
        EXPECT_EQ(field->IsUnique(), c.unique);
        EXPECT_EQ(field->IsNecessary(), c.necessary);
    }
}

TEST_F(DBFieldTest, ReadAndWriteRightsByActor)
{
    HDBField* open = NewField("Open", "String");
    HDBField* guarded = NewField("Guarded", "String");
    HDBAccess* access = Grant(guarded, HDBBaseAccess::kRead);  // everybody reads
    // The owner's own entry adds writing to the reading that everybody has, so the owner and the
    // second user get different answers on this field.
    Entry(access, owner, HDBBaseAccess::kRead | HDBBaseAccess::kWrite);
    HDBField* hidden = NewField("Hidden", "String");
    // A rule that grants nothing shuts out the owner too: being the owner gives no right that the
    // access object does not name.
    Grant(hidden, 0);
    HDBField* foreign = NewField("Foreign", "String");
    auto* plain = dynamic_cast<HTarget*>(store->CreateObject("Object"));
    plain->SetProperty("All", 0);
    // The object says "All" is 0, which would close the field if it were read as a rule. The
    // foreign rows expect 1 and 1, so an object of another class under "Access" leaves the field
    // open.
    ASSERT_EQ(foreign->SetObject("Access", plain), 1);  // not a "DBAccess": no rule

    const struct {
        HDBField* field;
        HObject* actor;
        int read, write;
    } cases[] = {
        {open, nullptr, 1, 1},    {open, second, 1, 1},    {guarded, nullptr, 1, 0}, {guarded, second, 1, 0},
        {guarded, owner, 1, 1},   {hidden, nullptr, 0, 0}, {hidden, owner, 0, 0},    {foreign, second, 1, 1},
    };
    for (const auto& c : cases) {
        As(c.actor);
        const std::string who = c.actor ? c.actor->GetProperty("Name")->GetString() : "guest";
        EXPECT_EQ(c.field->IsReadable(), c.read) << who;
        EXPECT_EQ(c.field->IsWritable(), c.write) << who;
        // The script properties have to give the same answers as the methods, for the guest (null
        // actor) as well.
        EXPECT_EQ(c.field->GetProperty("EnableRead")->GetInt(), c.read) << who;
        EXPECT_EQ(c.field->GetProperty("EnableWrite")->GetInt(), c.write) << who;
    }
    As(second);
    // The second user is logged in and may not write, so the answer 1 can only come from the user
    // passed as argument.
    EXPECT_EQ(guarded->IsWritable(owner), 1) << "a user given explicitly";
}

TEST_F(DBFieldTest, FileExtensions)
{
    // The list is split at semicolons and empty pieces are skipped: ";;pdf" allows only pdf, and
    // ";;" names nothing and so allows everything. Only the part after the last dot counts:
    // "a.tar.gz" is a gz, and "a.png.exe" is an exe and refused. A file without an extension is
    // refused as soon as the list names one.
    const struct {
        const char* ext;
        const char* file;
        bool allowed;
    } cases[] = {
        {";;pdf", "report.PDF", true},  {";;pdf", "report", false},   {";;pdf", "report.doc", false},
        {"", "anything", true},         {nullptr, "x.exe", true},     {";;", "x.exe", true},
        {"jpg;png;", "a.png", true},    {"jpg;png;", "a.", false},    {"jpg;png", "a.png.exe", false},
        {"gz", "a.tar.gz", true},       {"jpg", "", false},           {"JPG", "photo.jpg", true},
    };
    for (const auto& c : cases) {
        HDBField* field = NewField("Attachment", "File");
        if (c.ext)
            field->SetProperty("Ext", c.ext);
        // ThrownCode gives -1 when nothing was thrown, so one comparison covers both the allowed
        // and the refused files.
        const int code = ThrownCode<HQVException>([&] { field->CheckFileExtension(c.file); });
        EXPECT_EQ(code, c.allowed ? -1 : 13716) << (c.ext ? c.ext : "(none)") << " " << c.file;
    }
}

TEST_F(DBFieldTest, ADuplicateValueOfAUniqueFieldIsRefusedWithTheFieldsName)
{
    HDBField* field = NewField("Code", "String");
    field->SetProperty("NotDuplicate", 1);
    HDBIndexMap* index = IndexOf(field);
    NewRecord(field, index, "A-1");
    HRecord* other = NewRecord(field, index, "B-2");
    HRecord* blank1 = NewRecord(field, index, nullptr);
    HRecord* blank2 = NewRecord(field, index, nullptr);
    EXPECT_NO_THROW(field->CheckDuplicate(other));
    // Both blank records sit under the same empty key, so this would fail if the check merely
    // counted the entries under a key.
    EXPECT_NO_THROW(field->CheckDuplicate(blank1)) << "records without a value are no duplicates";
    EXPECT_NO_THROW(field->CheckDuplicate(blank2));
    EXPECT_TRUE(RequestParameters().empty());

    // The twin is already in the index when it is checked, so its own entry is found along with
    // the first record's. It is the second entry under "A-1" that makes the duplicate.
    HRecord* twin = NewRecord(field, index, "A-1");
    EXPECT_EQ(ThrownCode<HQVException>([&] { field->CheckDuplicate(twin); }), 13952);
    EXPECT_EQ(RequestParameters()["DuplicateField"], "Code");

    field->RemoveProperty("NotDuplicate");
    EXPECT_NO_THROW(field->CheckDuplicate(twin)) << "only unique fields are checked";
    field->SetProperty("NotDuplicateInternal", 1);
    EXPECT_EQ(ThrownCode<HQVException>([&] { field->CheckDuplicate(twin); }), 13952);

    // Exists asks for the pair of key and record ID. After the removal it must be false for the
    // twin even though the first record still has its entry under "A-1".
    EXPECT_TRUE(index->Exists(HValue().SetString("A-1"), twin->GetID()));
    field->RemoveIndexEntry(twin);
    EXPECT_FALSE(index->Exists(HValue().SetString("A-1"), twin->GetID()));
    EXPECT_NO_THROW(field->CheckDuplicate(other));
}

// Before a value enters the index, only another record's entry under it
// counts, also where one key's entries fill several leaves.
TEST_F(DBFieldTest, AValueAboutToEnterTheIndexIsRefusedWhenAnotherRecordHoldsIt)
{
    for (int reverse : {0, 1}) {
        HDBField* field = NewField("Code", "String");
        field->SetProperty("NotDuplicate", 1);
        HDBIndexMap* index = IndexOf(field);
        index->SetReverse(reverse);
        std::vector<HRecord*> many;
        // So many entries under one key are needed to fill more than one leaf; the level check
        // below fails the test early if they ever fit into one.
        for (int i = 0; i < 240; ++i)
            many.push_back(NewRecord(field, index, "many"));
        HRecord* alone = NewRecord(field, index, "alone");
        NewRecord(field, index, "alonf");
        HRecord* blank = NewRecord(field, index, nullptr);
        NewRecord(field, index, nullptr);
        // This record is attached but never added to the index, which is the normal state of a
        // record about to be indexed. NewRecord would have made an entry for it.
        auto* outside = dynamic_cast<HRecord*>(store->CreateObject("Record"));
        outside->Attach();
        ASSERT_GT(index->GetRoot()->GetLevel(), 0) << "the key's entries span leaves";

        // "alon" sorts just before "alone", and "alonez" falls between "alone" and "alonf", so a
        // search that stops at the nearest key would refuse them wrongly. The first and last
        // records of the long run must each find some entry that is not their own.
        const struct {
            HRecord* record;
            const char* value;  // set on the record before the check (null: as it is)
            int code;
        } cases[] = {
            {alone, nullptr, -1},         // its own entry only
            {outside, "alone", 13952},    // another record's
            {outside, "alon", -1},        // a neighbouring key does not count
            {outside, "alonez", -1},
            {many.front(), nullptr, 13952},
            {many.back(), nullptr, 13952},
            {outside, "many", 13952},
            {blank, nullptr, -1},         // empty values are never duplicates
            {outside, "", -1},
            {outside, "zzz", -1},
        };
        // Setting a value here is not followed by an Add, so the outside record stays without an
        // entry, and each row simply overwrites the value of the row before.
        for (const auto& c : cases) {
            if (c.value)
                c.record->SetValue(field->GetID(), HValue().SetString(c.value));
            const int code = ThrownCode<HQVException>([&] { field->CheckDuplicateBeforeIndexing(c.record); });
            EXPECT_EQ(code, c.code) << (c.value ? c.value : "as stored") << " reverse " << reverse;
        }
        // The check may walk the index in its own direction, but it has to leave the reverse flag
        // as the caller set it.
        EXPECT_EQ(index->IsReverse(), reverse);
        field->RemoveProperty("NotDuplicate");
        EXPECT_NO_THROW(field->CheckDuplicateBeforeIndexing(many.front())) << "only unique fields are checked";
    }
}

TEST_F(DBFieldTest, AUniqueFieldNeedsAnIndexThatCanTellDuplicates)
{
    HDBField* field = NewField("Code", "String");
    field->SetProperty("NotDuplicate", 1);
    auto* record = dynamic_cast<HRecord*>(store->CreateObject("Record"));
    record->Attach();
    record->SetValue(field->GetID(), HValue().SetString("x"));
    // A missing index and an unsuitable one are told apart: 501 without any "Index" object, 502
    // when the object there is no index map. Both come as HServerException, not as the
    // HQVException used for real duplicates.
    EXPECT_EQ(ThrownCode<HServerException>([&] { field->CheckDuplicate(record); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { field->FindDuplicateValues(1); }), 501);
    EXPECT_NO_THROW(field->RemoveIndexEntry(record)) << "no index, nothing to remove";
    ASSERT_EQ(field->SetObject("Index", store->CreateObject("Object")), 1);
    EXPECT_EQ(ThrownCode<HServerException>([&] { field->CheckDuplicate(record); }), 502);
    EXPECT_NO_THROW(field->RemoveIndexEntry(record)) << "an index that is no map is left alone";
}

TEST_F(DBFieldTest, TheWholeIndexCheckNamesTheFieldOrGivesTheTypesCode)
{
    // With detail 1 the code is 13952 for either type and the field is named in the request
    // parameters. With detail 0 the code depends on the type: 13951 for String, 13954 for
    // Numbering.
    const struct {
        const char* type;
        int detail;
        int code;
    } cases[] = {{"String", 1, 13952}, {"String", 0, 13951}, {"Numbering", 0, 13954}, {"Numbering", 1, 13952}};
    for (const auto& c : cases) {
        // The parameters outlive a row, so without this the names left by the first row would
        // break the check for emptiness in the second.
        RequestParameters().clear();
        HDBField* field = NewField("Serial", c.type);
        field->SetProperty("NotDuplicate", 1);
        HDBIndexMap* index = IndexOf(field);
        NewRecord(field, index, nullptr);
        NewRecord(field, index, nullptr);
        NewRecord(field, index, "7");
        EXPECT_NO_THROW(field->FindDuplicateValues(c.detail)) << "empty keys never count";
        NewRecord(field, index, "7");
        EXPECT_EQ(ThrownCode<HQVException>([&] { field->FindDuplicateValues(c.detail); }), c.code) << c.type;
        if (c.detail) {
            EXPECT_EQ(RequestParameters()["DuplicateField"], "Serial");
            EXPECT_EQ(RequestParameters()["DuplicateFieldID"], std::to_string(field->GetID()));
        } else {
            EXPECT_TRUE(RequestParameters().empty());
        }
    }
}

TEST_F(DBFieldTest, UniquenessWalksAgreeWithAModelOverManyNodes)
{
    // Enough records for several leaves, so that equal keys straddle node
    // boundaries; both walk directions.
    std::mt19937 random(7);
    for (int reverse : {1, 0}) {
        HDBField* field = NewField("Code", "String");
        field->SetProperty("NotDuplicate", 1);
        HDBIndexMap* index = IndexOf(field);
        index->SetReverse(reverse);
        std::map<std::string, int> counts;
        std::vector<HRecord*> records;
        for (int i = 0; i < 400; ++i) {
            // Every ninth record is blank, which makes 45 of the 400. The other 355 draw from 600
            // possible values, so the index holds a mixture of single and repeated keys beside one
            // long run under the empty key.
            const std::string text = i % 9 == 0 ? "" : "v" + std::to_string(random() % 600);
            records.push_back(NewRecord(field, index, text.empty() ? nullptr : text.c_str()));
            ++counts[text];
        }
        bool modelRepeats = false;
        // The empty text is left out of the model, because its 45 entries would otherwise always
        // count as a repeated key.
        for (const auto& [text, count] : counts)
            modelRepeats |= !text.empty() && count > 1;
        EXPECT_EQ(index->HasRepeatedKey(), modelRepeats) << reverse;
        for (HRecord* record : records) {
            const std::string text = record->GetValue(field->GetID())->GetString();
            // The expected answer comes from the counts taken while filling, not from the index,
            // so an error in the index walk cannot hide in the expectation.
            const bool twice = !text.empty() && counts[text] > 1;
            const int code = ThrownCode<HQVException>([&] { field->CheckDuplicate(record); });
            EXPECT_EQ(code, twice ? 13952 : -1) << text << " reverse " << reverse;
        }
        EXPECT_EQ(index->IsReverse(), reverse) << "the walk flags are left as they were";
    }
}
