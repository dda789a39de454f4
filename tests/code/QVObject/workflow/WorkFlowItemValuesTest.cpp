// Request item values: what each type takes from the composing page and
// refuses, the values taken again into a composed request, the copy of an
// item with its value and file, and the reads of one item's value, which
// answer only to users who may read the request.
#include <functional>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowItemValues.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "address/AddressFilesSupport.h"
#include "common/StoreSnapshot.h"

namespace {

using Params = std::vector<std::pair<std::string, HValue>>;

// Form items of each type are filled from page parameters, copied and read back, and the stored
// properties are compared as text. WorkFlowItemValues makes the form and the editing request;
// WorkFlowRequestValues adds items already taken into that request, and WorkFlowItemValueAccess a
// sent request and the people who try to read it. Parameters go through the one shared
// host.parameters, which each Set empties and refills. File operations are not looked up on disk
// but read from the log system.actions.actions, which has to be cleared before a step whose
// operations are compared.
HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

// Indexes ids and made, so the order has to match the table in SetUp. kItems is the number of
// types, and the values are not the type numbers that CopyRequestItem returns.
enum Item { kString, kDate, kRadio, kSelect, kFile, kNumber, kCalculation, kRoute, kItems };

// Holds the form, its item IDs and the editing request. Tests normally go through Take and then
// look at target.
class WorkFlowItemValues : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(5);  // U1 applies, U2 has nothing to do, U3 handles, U4 manages the folder, U5 administers
        ASSERT_TRUE(main.Commit(0));
        // The form is set up with the administrator flag; the editing request is fetched below as
        // the plain applicant.
        As(people[0], true);
        form = AddForm("Form", 0, "");
        // One row for each Item in enum order. A missing row would leave a null type name at the
        // end of the array.
        const std::pair<const char*, Params> made[kItems] = {
            {"String", {{"Size", Int(20)}}},
            {"Date", {{"Current", Int(1)}}},
            {"Radio", {{"Items", Text("A\nB")}}},
            {"Select", {{"Items", Text("X\nY")}, {"Default", Text("Y")}}},
            {"File", {}},
            {"Number", {{"Unit", Text("円")}}},
            {"Calculation", {{"CalcType", Text("Sum")}, {"Decimal", Int(2)}, {"Unit", Text("円")}}},
            {"RouteSearch", {{"SearchType", Int(0)}}},
        };
        for (int i = 0; i < kItems; ++i) {
            Params args = made[i].second;
            // The type also serves as the item's name, added here to the settings of the row.
            args.emplace_back("Name", Text(made[i].first));
            ids[i] = AddItem(form, made[i].first, Set(args));
        }
        As(people[0]);
        request = GetEditingWork();
        requestItems = GetChildObject(request, "Items", IFACE_COLLECTION, "List");
    }

    // Replaces all parameters of the host and returns that same object. A reference from an
    // earlier call therefore shows the new values, and two sets cannot be held side by side.
    HProperties& Set(const Params& values)
    {
        host.parameters.DeleteAll();
        for (const auto& [name, value] : values)
            host.parameters.Add(name.c_str())->GetValue() = value;
        return host.parameters;
    }
    // The parameters with "#" in a name standing for the id.
    HProperties& SetFor(uint32_t id, const Params& values)
    {
        Params named;
        for (const auto& [name, value] : values) {
            std::string text = name;
            // Only the first "#" is replaced, and names without one stay as they are. With ID 7,
            // "#.year" becomes "7.year" and "Path_#" becomes "Path_7", while "WID" is kept.
            if (const size_t mark = text.find('#'); mark != std::string::npos)
                text.replace(mark, 1, std::to_string(id));
            named.emplace_back(text, value);
        }
        return Set(named);
    }
    HObject* FormItem(Item item) { return InterfaceOf<HCollection>(GetForm(form)->GetObject("Items"))->GetByID(ids[item]); }
    // Creates the object for the list and appends it, so the item stays in the list even when the
    // call it was made for fails.
    HObject* NewTarget(HObject* list)
    {
        HPersist* target = CreateObjectByClassName("Object", list);
        EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(target), 1);
        return target;
    }
    // InstantiateItem of the form item into a new item of the editing
    // draft; the code thrown, -1 for none.
    int Take(Item item, const Params& values, bool check, bool required, uint32_t draftID = 0,
             HWorkFlowUploads uploads = {})
    {
        // Written to the form item, from which the request item is made. The setting outlasts the
        // call, so each Take sets it anew.
        FormItem(item)->SetProperty("Necessary", Int(required ? 1 : 0));
        // Set before the call that may throw; after a refusal target is the partly filled item,
        // not the previous one.
        target = NewTarget(requestItems);
        HProperties& params = SetFor(ids[item], values);
        return ThrownCode<HToolsException>(
            [&] { InstantiateItem(target, FormItem(item), params, request, check, draftID, uploads); });
    }
    // Tells a missing value from an empty text: a choice stored as "" reads "", an item that took
    // nothing reads "(none)".
    static std::string ValueOf(HObject* item, const char* name = "Value")
    {
        const HValue* value = item->GetProperty(name);
        return value->GetTag() == HValue::kEmpty ? "(none)" : value->GetString();
    }
    // A file object of the owner; its id.
    static uint32_t FileOf(HObject* owner) { return NewFileEntry(owner, "申請書.pdf"); }
    // Reads the list without creating it, unlike GetChildObject as used for "Items".
    static HCollection* Files(HObject* owner) { return InterfaceOf<HCollection>(owner->GetObject("Files")); }

    uint32_t form = 0;
    uint32_t ids[kItems] = {};
    HTarget* request = nullptr;
    HObject* requestItems = nullptr;
    // The item of the latest Take. The next Take overwrites it, so a test that needs two items has
    // to keep the first pointer itself.
    HObject* target = nullptr;
};

// One value to take. The expected text is compared only when code is -1, so refused rows leave it
// empty.
struct ValueCase {
    const char* name;
    Item item;
    Params params;
    bool check;
    bool required;
    int code;           // -1: taken
    const char* value;  // the stored "Value" as text
};

TEST_F(WorkFlowItemValues, EachTypeTakesAndChecksItsValue)
{
    // What check turns off differs by type. Unchecked, an empty required item and a number such as
    // "1,000" are taken as they are, but an incomplete date, a year that is not made of plain
    // digits and a choice not offered are still refused. An empty date is stored as
    // "da.-32768.-1.-1", not left without a value. The month 13 row spells its names with capitals
    // and still gets the date error, so letter case does not matter there. A real reads back with
    // six decimals, "12.5" as "12.500000", while an integer 7 stays "7".
    const ValueCase cases[] = {
        {"a date left empty", kDate, {}, true, false, -1, "da.-32768.-1.-1"},
        {"a required date left empty", kDate, {}, true, true, 10204, ""},
        {"an empty date unchecked", kDate, {}, false, true, -1, "da.-32768.-1.-1"},
        {"February 29 of a leap year", kDate, {{"#.year", Int(2024)}, {"#.month", Int(2)}, {"#.day", Int(29)}}, true, true, -1, "da.2024.2.29"},
        {"February 30", kDate, {{"#.year", Int(2023)}, {"#.month", Int(2)}, {"#.day", Int(30)}}, true, false, 10401, ""},
        {"month 13", kDate, {{"#.Year", Int(2023)}, {"#.Month", Int(13)}, {"#.Day", Int(1)}}, true, false, 10401, ""},
        {"a year alone", kDate, {{"#.year", Int(2023)}}, false, false, 10401, ""},
        {"a year of letters", kDate, {{"#.year", Text("x")}, {"#.month", Int(1)}, {"#.day", Int(1)}}, true, false, 16307, ""},
        {"a year of wide digits", kDate, {{"#.year", Text("２０２４")}, {"#.month", Int(1)}, {"#.day", Int(1)}}, false, false, 16307, ""},
        {"a choice", kRadio, {{"#", Text("B")}}, true, true, -1, "B"},
        {"no choice", kRadio, {{"#", Text("C")}}, false, false, 10201, ""},
        {"an empty choice", kSelect, {{"#", Text("")}}, true, false, -1, ""},
        {"an empty required choice", kSelect, {}, true, true, 10204, ""},
        {"a select not offered", kSelect, {{"#", Text("Z")}}, true, false, 10201, ""},
        {"a decimal number", kNumber, {{"#", Text("12.5")}}, true, true, -1, "12.500000"},
        {"an integer", kNumber, {{"#", Int(7)}}, true, true, -1, "7"},
        {"thousands separators checked", kNumber, {{"#", Text("1,000")}}, true, false, 16307, ""},
        {"thousands separators unchecked", kNumber, {{"#", Text("1,000")}}, false, false, -1, "1,000"},
        {"an empty number", kNumber, {}, true, false, -1, "(none)"},
        {"an empty required number", kNumber, {}, true, true, 10204, ""},
        {"a text as given", kString, {{"#", Text("山田")}}, true, true, -1, "山田"},
        {"a required text left empty", kString, {{"#", Text("")}}, true, true, 10204, ""},
        {"a required text unchecked", kString, {}, false, true, -1, "(none)"},
        {"a required calculation waits for its computing", kCalculation, {{"#", Int(5)}}, true, true, -1, "(none)"},
        {"a file input without upload", kFile, {{"#", Text("a.pdf")}}, true, false, -1, "(none)"},
        {"a required file without upload", kFile, {}, true, true, 10204, ""},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(Take(c.item, c.params, c.check, c.required), c.code) << c.name;
        if (c.code == -1) {
            EXPECT_EQ(ValueOf(target), c.value) << c.name;
            // IID ties the request item to the form item it was made from.
            EXPECT_EQ(target->GetProperty("IID")->GetDWord(), ids[c.item]) << c.name;
        }
    }
}

TEST_F(WorkFlowItemValues, TheDefinitionCopyComesFirst)
{
    // The form's Default is "Y"; the parameter "X" has to win over it.
    ASSERT_EQ(Take(kSelect, {{"#", Text("X")}, {"Default", Text("X")}}, true, false), -1);
    EXPECT_STREQ(target->GetProperty("Default")->GetString(), "X") << "the request's Default";
    EXPECT_EQ(InterfaceOf<HVector>(target->GetObject("Items"))->GetCount(), 2);
    // Without the parameter the Default stays empty; the form's "Y" is not used in its place.
    ASSERT_EQ(Take(kSelect, {{"#", Text("X")}}, true, false), -1);
    EXPECT_TRUE(target->GetProperty("Default")->IsEmpty());
    // With a request, a calculation takes over how its result is shown, the unit and the decimals,
    // but not how it is computed.
    ASSERT_EQ(Take(kCalculation, {}, true, false), -1);
    EXPECT_STREQ(target->GetProperty("Unit")->GetString(), "円");
    EXPECT_EQ(target->GetProperty("Decimal")->GetInt(), 2);
    EXPECT_TRUE(target->GetProperty("CalcType")->IsEmpty()) << "the formula stays on the form";
    EXPECT_FALSE(target->GetObject("SumTerms"));
    // Without a request it is the definition copy alone, formula included.
    HObject* copy = NewTarget(requestItems);
    // The null request is what selects the plain definition copy. It returns the type number, 8
    // for a calculation, and sets no IID, as there is no request item to tie to a form item.
    EXPECT_EQ(InstantiateItem(copy, FormItem(kCalculation), Set({{"Value", Int(1)}}), nullptr, true, 0, {}), 8);
    EXPECT_STREQ(copy->GetProperty("CalcType")->GetString(), "Sum");
    EXPECT_TRUE(copy->GetProperty("IID")->IsEmpty());
}

// One route search. As in ValueCase, path and fare are compared only when code is -1.
struct RouteCase {
    const char* name;
    int32_t searchType;
    Params params;
    bool check;
    bool required;
    int code;
    const char* path;
    const char* fare;
};

TEST_F(WorkFlowItemValues, RouteSearchesTakeWhatTheirSearchTypeNames)
{
    // Search type 0 takes route and fare, 1 the route alone and 2 the fare alone. Being required
    // applies only to the parts the type takes: type 5 takes neither, so even a required item
    // passes with nothing stored.
    const RouteCase cases[] = {
        {"route only ignores the fare", 1, {{"Path_#", Text("新宿→渋谷")}, {"Fare_#", Text("x")}}, true, true, -1, "新宿→渋谷", "(none)"},
        {"fare only ignores the route", 2, {{"Path_#", Text("a")}, {"Fare_#", Int(500)}}, true, true, -1, "(none)", "500"},
        {"both need both", 0, {{"Path_#", Text("a")}}, true, true, 10204, "", ""},
        {"both, not required", 0, {{"Path_#", Text("a")}}, true, false, -1, "a", "(none)"},
        {"a fare of letters", 0, {{"Path_#", Text("a")}, {"Fare_#", Text("abc")}}, true, false, 16307, "", ""},
        {"a fare of letters unchecked", 0, {{"Fare_#", Text("abc")}}, false, false, -1, "(none)", "abc"},
        {"a decimal fare", 2, {{"Fare_#", Text("120.5")}}, true, false, -1, "(none)", "120.500000"},
        {"another search type takes nothing", 5, {{"Path_#", Text("a")}, {"Fare_#", Int(1)}}, true, true, -1, "(none)", "(none)"},
    };
    for (const RouteCase& c : cases) {
        // Changed on the form item, because InstantiateItem reads the type there and copies it to
        // the request item.
        FormItem(kRoute)->SetProperty("SearchType", Int(c.searchType));
        EXPECT_EQ(Take(kRoute, c.params, c.check, c.required), c.code) << c.name;
        if (c.code != -1)
            continue;
        EXPECT_EQ(ValueOf(target, "PathValue"), c.path) << c.name;
        EXPECT_EQ(ValueOf(target, "FareValue"), c.fare) << c.name;
        // The search type is kept on the request item as an integer, not as text.
        EXPECT_EQ(target->GetProperty("SearchType")->GetTag(), HValue::kInteger);
    }
}

// Starts from five items already in the request, so that SetRequestItemValues can be tested on
// taking values again.
class WorkFlowRequestValues : public WorkFlowItemValues {
public:
    void SetUp() override
    {
        WorkFlowItemValues::SetUp();
        // The order counts: TheFirstFailingItemStops relies on the number coming before the text
        // and the text before the date.
        for (Item item : {kNumber, kString, kSelect, kDate, kCalculation}) {
            ASSERT_EQ(Take(item, {}, false, false), -1);
            made[item] = target;
        }
        // Only the text is required, and it is still empty. The date gets a text that no date
        // input could produce, which shows later whether it was reached.
        made[kString]->SetProperty("Necessary", Int(1));
        made[kDate]->SetProperty("Value", "old");
    }
    // The parameter name of a request item is its own ID, not that of the form item in ids.
    std::string Field(Item item) const { return std::to_string(made[item]->GetID()); }
    int SetValues(bool check, const Params& values, HWorkFlowUploads uploads = {})
    {
        HProperties& params = Set(values);
        return ThrownCode<HToolsException>([&] { SetRequestItemValues(request, check, params, uploads); });
    }

    // Filled for the five types of SetUp only; the entries for radio, file and route search stay
    // null, so Field must not be called for them.
    HObject* made[kItems] = {};
};

TEST_F(WorkFlowRequestValues, ValuesAreNamedByTheRequestItems)
{
    // The last parameter uses the form item's ID and has to be ignored, or the number would become
    // 1.
    EXPECT_EQ(SetValues(true, {{Field(kNumber), Text("3.5")}, {Field(kString), Text("x")}, {Field(kSelect), Text("Y")},
                               {Field(kCalculation), Int(9)}, {std::to_string(ids[kNumber]), Int(1)}}),
              -1);
    EXPECT_EQ(ValueOf(made[kNumber]), "3.500000");
    EXPECT_EQ(ValueOf(made[kSelect]), "Y");
    EXPECT_TRUE(made[kSelect]->GetProperty("Default")->IsEmpty()) << "Default is not touched";
    // The date had no parameters and still changed: "old" gave way to the empty date.
    EXPECT_EQ(ValueOf(made[kDate]), "da.-32768.-1.-1");
    // Here a calculation takes the value it is given, whereas InstantiateItem left it without one.
    EXPECT_EQ(ValueOf(made[kCalculation]), "9");
}

TEST_F(WorkFlowRequestValues, Submit2AcceptsEmptyRequiredItemsButNotBadNumbers)
{
    // The required text is empty, yet Submit2 lets it pass even with check on.
    EXPECT_EQ(SetValues(true, {{"Submit2", Text("1")}}), -1);
    EXPECT_EQ(SetValues(true, {{"Submit2", Text("1")}, {Field(kNumber), Text("x")}}), 16307);
    // With check off the bad number is no longer refused and is stored as the text it is.
    EXPECT_EQ(SetValues(false, {{"Submit2", Text("1")}, {Field(kNumber), Text("x")}}), -1);
    EXPECT_EQ(ValueOf(made[kNumber]), "x");
}

TEST_F(WorkFlowRequestValues, TheFirstFailingItemStops)
{
    // The number is taken, then the empty required text stops the run with 10204. The year alone
    // would have given the date 10401, but it is not reached. Nothing taken before the failure is
    // undone.
    EXPECT_EQ(SetValues(true, {{Field(kNumber), Int(4)}, {Field(kDate) + ".year", Int(2024)}}), 10204);
    EXPECT_EQ(ValueOf(made[kNumber]), "4") << "taken before the failure";
    EXPECT_EQ(ValueOf(made[kDate]), "old") << "after it: untouched";
    // Choices are the request item's own.
    auto* choices = InterfaceOf<HVector>(made[kSelect]->GetObject("Items"));
    choices->RemoveAll();
    choices->Add(Text("Q"));
    EXPECT_EQ(SetValues(false, {{Field(kSelect), Text("X")}}), 10201);
    EXPECT_EQ(SetValues(false, {{Field(kSelect), Text("Q")}}), -1);
    // A type that names no item type is refused even though no value is passed for it.
    made[kCalculation]->SetProperty("Type", "Sheet");
    EXPECT_EQ(SetValues(false, {}), 10201);
    // An object without an "Items" list has nothing to set; the call has to return without
    // throwing.
    HObject loose;
    SetRequestItemValues(&loose, true, Set({}), {});
}

TEST_F(WorkFlowItemValues, FileInputsUploadOrKeepTheEarlierFile)
{
    // The upload is matched by its input name, which is the form item's ID.
    AddressUpload upload(std::to_string(ids[kFile]), "見積.pdf", "12345");
    HUploadedFile* uploads[] = {&upload};
    ASSERT_EQ(Take(kFile, {{"#", Text("見積.pdf")}}, true, true, 0, uploads), -1);
    // The item's value is the ID of a file object in the request's "Files" list; the same number
    // ends the path the file is saved under.
    const uint32_t uploaded = target->GetProperty("Value")->GetDWord();
    ASSERT_TRUE(Files(request)->GetByID(uploaded));
    const std::string uid = std::to_string(people[0]->GetID());
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"save " + std::to_string(ids[kFile]) + " -> /nonexistent/Personal/" + uid + "/" +
                                       std::to_string(uploaded)});

    // Sent again: the earlier request's file is copied unless cleared.
    HWorkFlowWork* earlier = NewWork(people[0], "S:3");
    const uint32_t earlierFile = FileOf(earlier);
    // "File#" names a file of the request given by WID. The ID is turned into a signed integer
    // because Int takes one.
    const Params keep = {{"WID", Id(earlier)}, {"File#", Int(static_cast<int32_t>(earlierFile))}};
    system.actions.actions.clear();
    // Copied and not moved, so the earlier request keeps its file; the copy lies in the
    // applicant's personal folder under its own ID.
    ASSERT_EQ(Take(kFile, keep, true, true), -1);
    const uint32_t copied = target->GetProperty("Value")->GetDWord();
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"copy /nonexistent/WorkFlow/" + std::to_string(earlierFile) +
                                       " -> /nonexistent/Personal/" + uid + "/" + std::to_string(copied)});
    Params cleared = keep;
    // Set together with the file's ID, the clear input wins: no value is stored and no file is
    // touched.
    cleared.emplace_back("FC#", Int(1));
    system.actions.actions.clear();
    EXPECT_EQ(Take(kFile, cleared, true, false), -1);
    EXPECT_EQ(ValueOf(target), "(none)");
    EXPECT_TRUE(system.actions.actions.empty());

    // Edited from a saved draft: the draft's file is copied.
    auto* saved = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", GetDraftWorks()));
    ASSERT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->Add(saved), 1);
    const uint32_t draftFile = FileOf(saved);
    ASSERT_EQ(Take(kFile, {{"File#", Int(static_cast<int32_t>(draftFile))}}, true, true, saved->GetID()), -1);
    EXPECT_NE(target->GetProperty("Value")->GetDWord(), draftFile);
    EXPECT_TRUE(Files(request)->GetByID(target->GetProperty("Value")->GetDWord()));
    // Adding 1000 gives an ID that nothing here has. An unknown draft and an unknown file in a
    // known draft are both refused with 501, not passed over.
    EXPECT_EQ(Take(kFile, {{"File#", Int(static_cast<int32_t>(draftFile))}}, true, true, saved->GetID() + 1000), 501);
    EXPECT_EQ(Take(kFile, {{"File#", Int(static_cast<int32_t>(draftFile + 1000))}}, true, true, saved->GetID()), 501);
}

TEST_F(WorkFlowRequestValues, AnUploadReplacesAFileAndAClearInputRemovesIt)
{
    // Taken unchecked and empty, to get a file item for the request itself; from here on its
    // inputs are named by its own ID.
    ASSERT_EQ(Take(kFile, {}, false, false), -1);
    HObject* file = target;
    AddressUpload upload(std::to_string(file->GetID()), "a.txt", "abc");
    HUploadedFile* uploads[] = {&upload};
    ASSERT_EQ(SetValues(false, {}, uploads), -1);
    const uint32_t first = file->GetProperty("Value")->GetDWord();
    ASSERT_TRUE(Files(request)->GetByID(first));
    // A round with neither upload nor clear input must not lose the file, and its ID stays the
    // same.
    EXPECT_EQ(SetValues(false, {}), -1);
    EXPECT_EQ(file->GetProperty("Value")->GetDWord(), first) << "kept without input";
    system.actions.actions.clear();
    EXPECT_EQ(SetValues(false, {{"FC" + std::to_string(file->GetID()), Int(1)}}), -1);
    EXPECT_EQ(ValueOf(file), "(none)");
    // Clearing removes the file object as well as the value, with a single file operation.
    EXPECT_FALSE(Files(request)->GetByID(first));
    EXPECT_EQ(system.actions.actions.size(), 1u);
}

TEST_F(WorkFlowItemValues, CopiesCarryTheSettingsAndValueOfTheirType)
{
    // One item of each type whose value needs no file and no search type, with the input that
    // fills it.
    const std::pair<Item, Params> given[] = {
        {kString, {{"#", Text("山田")}}},
        {kDate, {{"#.year", Int(2024)}, {"#.month", Int(3)}, {"#.day", Int(1)}}},
        {kSelect, {{"#", Text("X")}, {"Default", Text("Y")}}},
        {kNumber, {{"#", Text("2.5")}}},
        {kCalculation, {}},
    };
    for (const auto& [item, params] : given) {
        ASSERT_EQ(Take(item, params, false, false), -1);
        // Keeps the source under its own name beside the copy that is made next.
        HObject* source = target;
        source->SetProperty("Comment", "注");
        // Take stores no value for a calculation, so one is set directly; otherwise there would be
        // nothing to compare.
        if (item == kCalculation)
            source->SetProperty("Value", HValue().SetReal(1.25));
        HObject* copy = NewTarget(requestItems);
        // The return value is the type's number from GetItemType.
        EXPECT_EQ(CopyRequestItem(copy, source, request, request), GetItemType(ValueOf(source, "Type").c_str()));
        // Properties a type does not have read "(none)" on both sides, so the loop also catches a
        // copy that gains a setting its source lacks.
        for (const char* name : {"Type", "Name", "Comment", "Necessary", "Default", "Value", "IID", "Unit", "Decimal",
                                 "Size", "Current"})
            EXPECT_EQ(ValueOf(copy, name), ValueOf(source, name)) << name << " of " << ValueOf(source, "Type");
        if (item == kSelect) {
            EXPECT_EQ(InterfaceOf<HVector>(copy->GetObject("Items"))->GetCount(), 2);
        }
    }
    // A route search copies what its search type names.
    FormItem(kRoute)->SetProperty("SearchType", Int(1));
    ASSERT_EQ(Take(kRoute, {{"Path_#", Text("a")}}, false, false), -1);
    // A fare set by hand that search type 1 does not name; the copy has to leave it behind.
    target->SetProperty("FareValue", Int(300));
    HObject* route = NewTarget(requestItems);
    EXPECT_EQ(CopyRequestItem(route, target, request, request), 9);
    EXPECT_EQ(ValueOf(route, "PathValue"), "a");
    EXPECT_EQ(ValueOf(route, "FareValue"), "(none)");
    // A type naming no type: the common settings and the form item only.
    target->SetProperty("Type", "Sheet");
    target->SetProperty("Value", "v");
    HObject* odd = NewTarget(requestItems);
    EXPECT_EQ(CopyRequestItem(odd, target, request, request), -1);
    EXPECT_EQ(ValueOf(odd, "Type"), "Sheet");
    EXPECT_EQ(ValueOf(odd, "IID"), std::to_string(ids[kRoute]));
    EXPECT_EQ(ValueOf(odd, "Value"), "(none)");
    EXPECT_EQ(ValueOf(odd, "PathValue"), "(none)");
}

TEST_F(WorkFlowItemValues, AFileValueMovesWithItsItem)
{
    ASSERT_EQ(Take(kFile, {}, false, false), -1);
    HObject* source = target;
    const uint32_t fileID = FileOf(request);
    // A property beyond the file's name, to show that the file object's data goes along with the
    // file.
    Files(request)->GetByID(fileID)->SetProperty("Size", Int(42));
    source->SetProperty("Value", IdValue(fileID));
    HWorkFlowWork* sent = NewWork(people[0], "S:3");
    HObject* copy = NewTarget(GetChildObject(sent, "Items", IFACE_COLLECTION, "List"));
    // Cleared just before the copy, so the log holds only the file operation of the copy.
    system.actions.actions.clear();
    EXPECT_EQ(CopyRequestItem(copy, source, sent, request), 6);
    const uint32_t moved = copy->GetProperty("Value")->GetDWord();
    HObject* file = Files(sent)->GetByID(moved);
    ASSERT_TRUE(file);
    // The new file object points to the request it now belongs to, and the path changes from the
    // personal folder to the WorkFlow folder.
    EXPECT_EQ(file->GetProperty("WID")->GetDWord(), sent->GetID());
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 42);
    EXPECT_FALSE(Files(request)->GetByID(fileID)) << "no file object left in the draft";
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"move /nonexistent/Personal/" + std::to_string(people[0]->GetID()) + "/" +
                                       std::to_string(fileID) + " -> /nonexistent/WorkFlow/" + std::to_string(moved)});
    // A file no longer in the source's list: no value.
    HWorkFlowWork* again = NewWork(people[0], "S:3");
    HObject* none = NewTarget(GetChildObject(again, "Items", IFACE_COLLECTION, "List"));
    EXPECT_EQ(CopyRequestItem(none, source, again, request), 6);
    EXPECT_EQ(ValueOf(none), "(none)");
    EXPECT_TRUE(InterfaceOf<HCollection>(again->GetObject("Files"))) << "the target's Files is made";
}

TEST_F(WorkFlowItemValues, ReadingAValueBack)
{
    HWorkFlowWork* sent = NewWork(people[0], "S:3");
    HObject* items = GetChildObject(sent, "Items", IFACE_COLLECTION, "List");
    HObject* text = NewTarget(items);
    // GetWorkItemValue looks an item up by this IID and the request's ID, not by the item's own
    // ID.
    text->SetProperty("IID", Int(11));
    text->SetProperty("Value", "値");
    HObject* route = NewTarget(items);
    // Written in small letters on purpose: the type has to be recognized in this form as well.
    route->SetProperty("Type", "routesearch");
    route->SetProperty("IID", Int(12));
    route->SetProperty("PathValue", "新宿→渋谷");
    route->SetProperty("FareValue", Int(200));
    // A marker that shows whether a read writes to the parameters; item 13 does not exist, and
    // reading it leaves "keep" in place.
    Set({{"PathValue", Text("keep")}});
    EXPECT_STREQ(GetWorkItemValue(11, sent->GetID()).GetString(), "値");
    EXPECT_TRUE(GetWorkItemValue(13, sent->GetID()).IsEmpty());
    EXPECT_STREQ(ArgumentValue(host.parameters, "PathValue").GetString(), "keep");
    // A route search has two values, so the call returns an empty one and puts the route and the
    // fare into the host's parameters, replacing what stood there.
    EXPECT_TRUE(GetWorkItemValue(12, sent->GetID()).IsEmpty());
    EXPECT_STREQ(ArgumentValue(host.parameters, "PathValue").GetString(), "新宿→渋谷");
    EXPECT_STREQ(ArgumentValue(host.parameters, "FareValue").GetString(), "200");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetWorkItemValue(11, sent->GetID() + 1000); }), 501);

    auto* saved = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", GetDraftWorks()));
    ASSERT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->Add(saved), 1);
    // The draft has no list yet; that reads as an empty value, while an unknown draft is refused
    // with 501.
    EXPECT_TRUE(GetDraftItemValue(11, saved->GetID()).IsEmpty()) << "no Items";
    NewTarget(GetChildObject(saved, "Items", IFACE_COLLECTION, "List"))->SetProperty("IID", Int(11));
    InterfaceOf<HCollection>(saved->GetObject("Items"))->GetHead()->SetProperty("Value", Int(5));
    EXPECT_EQ(GetDraftItemValue(11, saved->GetID()).GetInt(), 5);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetDraftItemValue(11, saved->GetID() + 1000); }), 501);
    // A guest is turned away with 10102 even for a draft that exists.
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetDraftItemValue(11, saved->GetID()); }), 10102);
}

// Who reads a request's values and keeps its files: the applicant, a
// handler, the folder's manager and the administrator; a guest and a user
// with nothing to do with it are refused as if the request did not exist,
// and nothing changes.
enum Actor { kGuest, kOther, kApplicant, kHandler, kManager, kAdministrator };

// A sent request under a managed folder, with one item and one file, so that reading a value and
// keeping a file are tried by the same six actors.
class WorkFlowItemValueAccess : public WorkFlowItemValues {
public:
    void SetUp() override
    {
        WorkFlowItemValues::SetUp();
        SetRootManagers({people[3]});
        HTarget* folder = NewFolder("Folder", {people[3]});
        work = NewWork(people[0], "S:3", NewForm("Managed", folder));
        HObject* route = NewTarget(GetChildObject(work, "Items", IFACE_COLLECTION, "List"));
        route->SetProperty("Type", "RouteSearch");
        route->SetProperty("IID", Int(21));
        // Both kinds of value are set: reading the item returns "v" and also overwrites the
        // parameter "PathValue" with "a".
        route->SetProperty("PathValue", "a");
        route->SetProperty("Value", "v");
        fileID = FileOf(work);
        ASSERT_TRUE(workflow.Commit(0));
    }
    void ActAs(Actor actor)
    {
        // Indexes into people in the order of Actor: the applicant is people[0], the handler
        // people[2]. The -1 of the guest is never used as an index, because the guest becomes a
        // null user first.
        static const int kPlaces[] = {-1, 1, 0, 2, 3, 4};
        As(actor == kGuest ? nullptr : people[kPlaces[actor]], actor == kAdministrator);
    }
    // The code as the actor; after a refusal both stores, the request
    // parameters and the file actions are as they were.
    int Code(Actor actor, const std::function<void()>& call)
    {
        // Setup is committed and the log cleared before the actor is switched, so the comparisons
        // see only what the call itself did.
        EXPECT_TRUE(main.Commit(0));
        EXPECT_TRUE(workflow.Commit(0));
        const StoreSnapshot mainBefore(main);
        const StoreSnapshot workflowBefore(workflow);
        system.actions.actions.clear();
        ActAs(actor);
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_TRUE(mainBefore.Unchanged()) << actor;
            EXPECT_TRUE(workflowBefore.Unchanged()) << actor;
            EXPECT_TRUE(system.actions.actions.empty()) << actor;
            // Callers have to set "PathValue" to "keep" beforehand, or this check fails for each
            // refused actor.
            EXPECT_STREQ(ArgumentValue(host.parameters, "PathValue").GetString(), "keep") << actor;
        }
        return code;
    }

    HWorkFlowWork* work = nullptr;
    uint32_t fileID = 0;
};

// The guest is asked to log on with 10102, while the outsider gets 501, the same code as for a
// request that does not exist.
const std::pair<Actor, int> kRows[] = {
    {kGuest, 10102}, {kOther, 501}, {kApplicant, -1}, {kHandler, -1}, {kManager, -1}, {kAdministrator, -1},
};

TEST_F(WorkFlowItemValueAccess, OnlyReadersGetAValue)
{
    for (const auto& [actor, expected] : kRows) {
        // Set again for each actor, as a successful read replaces the marker.
        Set({{"PathValue", Text("keep")}});
        HValue value;
        EXPECT_EQ(Code(actor, [&] { value = GetWorkItemValue(21, work->GetID()); }), expected) << actor;
        if (expected == -1) {
            EXPECT_STREQ(value.GetString(), "v");
        }
    }
}

TEST_F(WorkFlowItemValueAccess, OnlyReadersKeepTheRequestsFiles)
{
    // Set here because the test calls InstantiateItem itself and does not go through Take.
    FormItem(kFile)->SetProperty("Necessary", Int(0));
    for (const auto& [actor, expected] : kRows) {
        // Made before Code is called, so that the new item is part of the setup and does not count
        // as a change after a refusal.
        HObject* made = NewTarget(requestItems);
        HProperties& params = SetFor(ids[kFile], {{"WID", Id(work)},
                                                  {"File#", Int(static_cast<int32_t>(fileID))},
                                                  {"PathValue", Text("keep")}});
        const int code = Code(actor, [&] { InstantiateItem(made, FormItem(kFile), params, request, true, 0, {}); });
        EXPECT_EQ(code, expected) << actor;
        if (expected == -1) {
            // One file operation for each reader, and the file object ends up in the editing
            // request under the ID stored in the new item.
            EXPECT_EQ(system.actions.actions.size(), 1u) << actor;
            EXPECT_TRUE(Files(request)->GetByID(made->GetProperty("Value")->GetDWord())) << actor;
        }
    }
}

} // namespace
