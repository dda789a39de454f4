// The condition factory (see DBConditionFactory.h).
#include "QVObject/db/search/DBConditionFactory.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <new>

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBSearchConditionComments.h"
#include "QVObject/db/search/DBSearchConditionNumbers.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetterFactory.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/KanaFold.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Defs = HDBFieldDefs;
using Info = HDBRecordInfoGetter;

// Used for quick words and for whole-record texts without fuzzy matching, so both read numbers
// under the same setting.
constexpr int kQuickDecimals = 10;

// A null object and a missing property both give the shared null value, so callers can chain
// GetInt, IsEmpty or GetTag without a test. The result is a reference into the object and must not
// outlive it.
const HValue& PropertyOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// An integer 0 counts as not set, as an empty value does. The zero test applies to integers only:
// a value of another type is set as soon as it is not empty.
bool IsSet(const HValue& value)
{
    return !value.IsEmpty() && (value.GetTag() != HValue::kInteger || value.GetInt() != 0);
}

HBasicString<> TextOf(const HValue& value)
{
    return HBasicString<>(value.GetString());
}

// Takes the text by value, so the caller's copy keeps its original spelling. That matters in
// CreateFieldCondition, where one text may go unfolded to a string condition or folded to a
// parser.
HBasicString<> Folded(HBasicString<> text, bool fuzzy, void (*normalize)(HBasicString<>&))
{
    if (fuzzy)
        normalize(text);
    return text;
}

// A number the value is or spells, the text after the fuzzy folding.
bool ReadsAsNumber(const HValue& value, double& number)
{
    const int32_t tag = value.GetTag();
    // Integers and reals pass as they are, a string only when IsNumberText accepts it; every other
    // tag is refused, and number is then left untouched.
    if (tag != HValue::kInteger && tag != HValue::kReal && (tag != HValue::kString || !IsNumberText(value.GetText())))
        return false;
    number = value.GetDouble();
    return true;
}

HValue NumberValueOf(const HValue& text, bool fuzzy)
{
    HValue value(text);
    if (fuzzy)
        value.NormalizeNumber();
    return value;
}

// The search key drops every dash, so a fuzzy text is read as a number
// through the folding that keeps a leading minus.
bool ReadsAsSearchNumber(const HValue& text, bool fuzzy, double& number)
{
    // Without fuzzy matching the text is parsed strictly; with it the folding itself decides, and
    // a value left empty by it was no number.
    if (!fuzzy) {
        const HBasicString<> plain = TextOf(text);
        return ParseNumberText(plain.GetText(), plain.GetLength(), kQuickDecimals, number);
    }
    const HValue folded = NumberValueOf(text, true);
    if (folded.IsEmpty())
        return false;
    number = folded.GetDouble();
    return true;
}

HDBSearchCondition* NewFalseCondition()
{
    try {
        return new HDBFalseSearchCondition;
    } catch (const std::bad_alloc&) {
        // The function has no return after this call, so ThrowSearchConditionNotMade must go on
        // throwing and never come back.
        ThrowSearchConditionNotMade();
    }
}

using NumberCreator = HDBSearchCondition* (*)(double, int32_t, HDBValueGetter*, bool);

// A text that reads as no number compares with the largest double, so it
// matches nothing, or every record with "NE".
HDBSearchCondition* CreateNumberItem(const HValue& text, int32_t code, HDBValueGetter* getter, bool fuzzy,
                                     NumberCreator create)
{
    double number = 0;
    if (ReadsAsNumber(NumberValueOf(text, fuzzy), number))
        return create(number, code, getter, fuzzy);
    // The operator changes together with the number. If "abc" under a less-than test kept its
    // operator, it would compare with DBL_MAX and match practically every number; as a
    // greater-than test it matches none.
    return create(DBL_MAX, code == kSearchNotEquals ? kSearchNotEquals : kSearchGreater, getter, fuzzy);
}

bool UnitSet(HDBField* field, const char* unit)
{
    return IsSet(PropertyOf(field, unit));
}

// The user of the id in the system's list, or the logged-in user for 0.
bool UserNameOf(uint32_t userID, HBasicString<>& name)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = nullptr;
    // A nonzero id is looked up only in the user list and never falls back to the logged-in user.
    // With id 0 and nobody logged in there is no user, and name keeps what the caller had in it.
    if (userID != 0) {
        HCollection* users = InterfaceOf<HCollection>(system->GetObject("Users"));
        user = users && users->ContainsID(userID) ? users->GetByID(userID) : nullptr;
    } else if (system->IsLoggedIn()) {
        user = system->GetLoginUser();
    }
    if (!user)
        return false;
    name = PropertyText(user, "Name").c_str();
    return true;
}

// Time spans are left out; ResolveField, which uses this for the result types of time
// calculations, allows them separately.
bool IsDateKind(int32_t type)
{
    return type == Defs::kDate || type == Defs::kTime || type == Defs::kDateTime;
}

// A text naming a date relative to today; the item gives a day span's count
// and unit and the day of the month. "Day" and unknown names build nothing.
HDBSearchCondition* CreateRelativeDateItem(const char* text, int32_t code, HDBValueGetter* getter, HObject* item)
{
    const int32_t expr = HDBDateSearch::GetDateExprCode(text);
    if (expr == kExprDaySpan)
        return CreateDateDaySpanSearchCondition(PropertyOf(item, "DaySpanValue").GetInt(),
                                                GetDateUnitCode(PropertyText(item, "DaySpanExpr").c_str()), code,
                                                getter);
    // DayValue is passed for every expression other than a day span.
    return CreateDateExprSearchCondition(expr, code, getter, PropertyOf(item, "DayValue").GetInt());
}

HDBSearchCondition* CreateDateItem(const char* text, int32_t code, HDBValueGetter* getter, HObject* item)
{
    // A real date is tried first; only a text that does not parse as one is looked up among the
    // relative names.
    HDate date = HDate::None();
    if (ParseDateString(text, date))
        return CreateDateSearchCondition(date, code, getter);
    return CreateRelativeDateItem(text, code, getter, item);
}

// A date without a valid time compares the value's date only.
HDBSearchCondition* CreateDateTimeItem(const char* text, int32_t code, HDBValueGetter* getter, HObject* item)
{
    HDateTime dateTime = HDateTime::None();
    int hasSeconds = 0;
    // The parse has three outcomes: no date-time, which may still be a relative name; a date with
    // a valid time, compared in full; and a date alone. hasSeconds goes along, so the condition
    // knows whether the text gave seconds.
    if (!ParseDateTimeString(text, dateTime, false, &hasSeconds))
        return CreateRelativeDateItem(text, code, getter, item);
    if (dateTime.IsTimeValid())
        return CreateDateTimeSearchCondition(dateTime, hasSeconds != 0, code, getter);
    return CreateDateSearchCondition(dateTime.date, code, getter);
}

HDBSearchCondition* CreateTimeItem(const char* text, int32_t code, HDBValueGetter* getter)
{
    HTime time = HTime::None();
    int hasSeconds = 0;
    // Times have no relative names, so an unreadable text builds nothing. In a group, CreateGroup
    // then puts a condition that matches no record in its place.
    if (!ParseTimeString(text, time, &hasSeconds))
        return nullptr;
    return CreateTimeSearchCondition(time, hasSeconds != 0, code, getter);
}

} // namespace

HDBSearchConditionFactory::~HDBSearchConditionFactory()
{
    // The conditions were built with pointers to the getters, so the trees must go before the
    // getters are released.
    m_trees.clear();
    for (HDBValueGetter* getter : m_getters)
        GetDBValueGetterFactory().Release(getter);
}

// Sets the state that the building methods read: the read-only inner object, whether rights are
// checked and whose name stands for the login user. Each public Create method calls it before
// building. A later call replaces this state, but trees and getters from earlier calls are kept.
void HDBSearchConditionFactory::Begin(uint32_t did, bool checkRights, uint32_t userID)
{
    m_inner = GetDatabaseInner(did, 1);
    m_checkRights = checkRights;
    m_userID = userID;
}

HDBSearchCondition* HDBSearchConditionFactory::Keep(HDBSearchCondition* tree)
{
    // Ownership is taken before the list can grow, so the tree is freed if push_back runs out of
    // memory. The pointer returned stays owned by the factory, and callers must not delete it.
    std::unique_ptr<HDBSearchCondition> owned(tree);
    try {
        m_trees.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        ThrowSearchConditionNotMade();
    }
    return tree;
}

// Frees one tree early. A pointer that is not held here, null included, is ignored, and the
// getters the tree used stay until the factory is destroyed.
void HDBSearchConditionFactory::Release(HDBSearchCondition* condition)
{
    auto held = std::find_if(m_trees.begin(), m_trees.end(),
                             [condition](const auto& tree) { return tree.get() == condition; });
    if (held != m_trees.end())
        m_trees.erase(held);
}

// Each getter is recorded in m_getters for the destructor to release. Getters made straight from
// the getter factory, such as those for URLs, must be recorded the same way by whoever creates
// them.
HDBValueGetter* HDBSearchConditionFactory::FieldGetter(HDBField* field)
{
    HDBValueGetter* getter = GetDBValueGetterFactory().CreateFieldGetter(field);
    m_getters.push_back(getter);
    return getter;
}

HDBValueGetter* HDBSearchConditionFactory::InfoGetter(int32_t info)
{
    HDBValueGetter* getter = GetDBValueGetterFactory().CreateRecordInfoGetter(info);
    m_getters.push_back(getter);
    return getter;
}

HDBSearchCondition* HDBSearchConditionFactory::CreateFromSearchDraft(uint32_t did, HObject* source,
                                                                     bool checkRights, uint32_t userID)
{
    Begin(did, checkRights, userID);
    // The groups are read in order and the first gap ends the search. Without group 1 there is no
    // condition at all, even if group 2 has items; without group 2 the first group stands alone
    // and group 3 is not read. Otherwise the groups are joined so that a record must satisfy each
    // of them.
    std::unique_ptr<HDBSearchConditionSet> first = CreateGroup(source, 1);
    if (!first)
        return nullptr;
    std::unique_ptr<HDBSearchConditionSet> second = CreateGroup(source, 2);
    if (!second)
        return Keep(first.release());
    std::unique_ptr<HDBSearchConditionSet> third = CreateGroup(source, 3);
    std::unique_ptr<HDBSearchConditionSet> all(CreateAndSet());
    all->Add(first.release());
    all->Add(second.release());
    all->Add(third.release());
    return Keep(all.release());
}

HDBSearchCondition* HDBSearchConditionFactory::CreateFromFieldItem(uint32_t did, HDBField* field,
                                                                    const HValue& text, const char* expr,
                                                                    HObject* item)
{
    // This path checks no field rights and matches neither fuzzily nor by login user, so a caller
    // that serves a viewer's own search has to check rights itself.
    Begin(did, false, 0);
    HDBSearchCondition* condition = CreateFieldCondition(field, item, text, GetSearchOperatorCode(expr), false, false);
    return condition ? Keep(condition) : nullptr;
}

HDBSearchCondition* HDBSearchConditionFactory::CreateFromTexts(uint32_t did, const HStringList& texts,
                                                               bool checkRights)
{
    if (texts.GetCount() == 0)
        return nullptr;
    Begin(did, checkRights, 0);
    std::unique_ptr<HDBSearchConditionSet> all(CreateAndSet());
    // Each text becomes a condition over the whole record, and the record must satisfy all of
    // them. With "red" and "12", the two words may be found in different fields.
    for (auto* node = texts.GetHeadPosition(); node; node = node->pNext)
        all->Add(CreateQuickCondition(node->item.GetText()));
    return Keep(all.release());
}

HDBSearchCondition* HDBSearchConditionFactory::CreateFromText(uint32_t did, const char* text, bool checkRights)
{
    if (!text || !*text)
        return nullptr;
    Begin(did, checkRights, 0);
    return Keep(CreateQuickCondition(text));
}

std::unique_ptr<HDBSearchConditionSet> HDBSearchConditionFactory::CreateGroup(HObject* source, unsigned long group)
{
    // Group 1 reads "Conditions", "OR" and "Fuzzy1", where only the last has a number; group 2
    // reads "Conditions2", "OR2" and "Fuzzy2". The defaults here serve group 1, and the others are
    // formatted over them.
    char listName[32] = "Conditions";
    char orName[32] = "OR";
    char fuzzyName[32] = "Fuzzy1";
    if (group > 1) {
        std::snprintf(listName, sizeof listName, "Conditions%lu", group);
        std::snprintf(orName, sizeof orName, "OR%lu", group);
        std::snprintf(fuzzyName, sizeof fuzzyName, "Fuzzy%lu", group);
    }
    HCollection* items = source ? InterfaceOf<HCollection>(source->GetObject(listName)) : nullptr;
    // A missing and an empty list both mean that the group does not exist, which
    // CreateFromSearchDraft takes as the end of the groups.
    if (!items || items->GetCount() <= 0)
        return nullptr;
    const bool fuzzy = PropertyOf(source, fuzzyName).GetInt() != 0;
    std::unique_ptr<HDBSearchConditionSet> set;
    if (PropertyOf(source, orName).GetInt() != 0)
        set.reset(CreateOrSet());
    else
        set.reset(CreateAndSet());
    EveryCollectionMember(source->GetObject(listName), [&](HObject* item) {
        HDBSearchCondition* condition = CreateItemCondition(item, fuzzy);
        // An item that cannot be built still counts, as a condition that matches nothing. Leaving
        // it out of an AND group would let through records the user meant to exclude; in an OR
        // group the other items still decide.
        set->Add(condition ? condition : NewFalseCondition());
    });
    if (set->GetCount() == 0)
        return nullptr;
    return set;
}

// The kind of "FID" picks the path: a name means record information or the comments, a nonzero
// number means a field, and an empty or zero value means the text is searched in the whole record.
// Null means that the item could not be built, which CreateGroup handles.
HDBSearchCondition* HDBSearchConditionFactory::CreateItemCondition(HObject* item, bool fuzzy)
{
    const HValue& fid = PropertyOf(item, "FID");
    const int32_t code = GetSearchOperatorCode(PropertyText(item, "Expr").c_str());
    const HValue text(PropertyOf(item, "Text"));
    const bool login = IsSet(PropertyOf(item, "Login"));
    if (fid.GetTag() == HValue::kString && !fid.IsEmpty()) {
        const char* name = fid.GetText();
        // The comments are recognised by name before the table of record information is asked,
        // since they need a condition of their own. Case does not matter.
        if (CompareNoCase(name, "RComment", -1, -1) == 0)
            return CreateRecordCommentCondition(TextOf(text), code, fuzzy);
        const int32_t info = GetDBRecordInfo().GetCode(name);
        if (info == 0)
            return nullptr;
        return CreateRecordInfoCondition(info, item, text, code, fuzzy, login);
    }
    if ((fid.GetTag() == HValue::kInteger || fid.GetTag() == HValue::kReal) && fid.GetInt() != 0) {
        // Looks in the database that Begin opened. A field that no longer exists gives null, not a
        // search of the whole record.
        HDBField* field = FindField(m_inner, fid.GetDWord());
        return field ? CreateFieldCondition(field, item, text, code, fuzzy, login) : nullptr;
    }
    return CreateWholeRecordCondition(text, code, fuzzy);
}

// Works out which type a field is searched as. False means the field cannot be searched, and the
// callers then build nothing for it. kind.typed is the field whose settings apply, which for a
// relation field is not the field itself.
bool HDBSearchConditionFactory::ResolveField(HDBField* field, FieldKind& kind)
{
    // An unreadable field is left out so that a match cannot reveal its content; this applies only
    // when Begin was told to check rights.
    if (m_checkRights && !field->IsReadable())
        return false;
    kind = {field, field, field->GetType(), false};
    if (kind.type == Defs::kRelation) {
        // A relation field has no type of its own to search by, so the type comes from the field
        // its getter reads. The getter is already in m_getters, so returning early leaves nothing
        // unowned.
        auto* getter = static_cast<HDBFieldValueGetter*>(FieldGetter(field));
        kind.typed = getter->GetField();
        if (!kind.typed)
            return false;
        kind.type = kind.typed->GetType();
        kind.lookup = true;
        // A looked-up field of these types is refused, among them another relation field, so the
        // type is followed through one relation only.
        if (kind.type == Defs::kRelation || kind.type == Defs::kAppAddress || kind.type == Defs::kAppFile ||
            kind.type == Defs::kCountButton)
            return false;
    }
    if (kind.type == Defs::kTimeCalc || kind.type == Defs::kCurTimeCalc) {
        // A time calculation is searched as the type of its result: one that yields a date takes
        // the kDate path. Results other than dates, times and spans are refused.
        const int32_t result = GetTimeCalcResultTypeOf(kind.typed);
        if (!IsDateKind(result) && result != Defs::kTimeSpan && result != kDateSpanKind)
            return false;
        kind.type = result;
    }
    return true;
}

HDBSearchCondition* HDBSearchConditionFactory::CreateFieldCondition(HDBField* field, HObject* item,
                                                                    const HValue& text, int32_t code, bool fuzzy,
                                                                    bool login)
{
    FieldKind kind{};
    if (!ResolveField(field, kind))
        return nullptr;
    HDBValueGetterFactory& getters = GetDBValueGetterFactory();
    if (kind.type == Defs::kUser && login) {
        HBasicString<> name;
        // Through a relation the logged-in user is always meant; for the database's own field it
        // is the user given to Begin, where 0 again means the logged-in one. For field types other
        // than kUser the login flag has no effect.
        if (!UserNameOf(kind.lookup ? 0 : m_userID, name))
            return nullptr;
        return CreateStringSearchCondition(name.GetText(), code, FieldGetter(field), fuzzy);
    }
    const HBasicString<> plain = TextOf(text);
    // These types are decided before the test for an empty text below, because each takes an empty
    // text in its own way. A Boolean condition does not use the text at all, only the operator.
    switch (kind.type) {
    case Defs::kURL: {
        HDBURLValueGetter* url = getters.CreateURLGetter(field);
        m_getters.push_back(url);
        return CreateURLSearchCondition(plain.GetText(), code, url, fuzzy);
    }
    case Defs::kBoolean:
        return CreateBooleanSearchCondition(code, FieldGetter(field));
    case Defs::kCountButton:
        return CreateNumberItem(text, code, FieldGetter(field), fuzzy, &CreateCountButtonSearchCondition);
    default:
        break;
    }
    // From here on an empty text asks whether the field is empty, so the parsers in the second
    // switch never see one.
    if (text.IsEmpty())
        return CreateEmptySearchCondition(code, FieldGetter(field));
    switch (kind.type) {
    case Defs::kNumber:
    case Defs::kCalc:
        return CreateNumberItem(text, code, FieldGetter(field), fuzzy, &CreateNumberSearchCondition);
    case Defs::kNumbering: {
        const HBasicString<> digits = Folded(plain, fuzzy, &NormalizeKana);
        HDBNumberingValueGetter* numbering = getters.CreateNumberingGetter(field);
        m_getters.push_back(numbering);
        if (IsDigits(digits.GetText()))
            return CreateNumberingSearchCondition(HValue().SetString(digits).GetInt(), code, numbering);
        // A text that is not all digits is compared with -1, which digits alone cannot spell, and
        // every operator but "NE" becomes equality. Keeping a greater-than test would let every
        // positive number pass.
        return CreateNumberingSearchCondition(-1, code == kSearchNotEquals ? kSearchNotEquals : kSearchEquals,
                                              numbering);
    }
    case Defs::kTimeSpan: {
        int32_t seconds = 0;
        if (!ParseTimeSpanString(Folded(plain, fuzzy, &NormalizeKana).GetText(), seconds))
            return nullptr;
        // The units come from kind.typed, so a looked-up span follows the settings of the field
        // that holds it. The searched span is rounded to those units before it is compared.
        const HTimeSpanUnits units = GetTimeSpanUnits(*kind.typed);
        return CreateTimeSpanSearchCondition(RoundTimeSpan(seconds, units, false), code, FieldGetter(field),
                                             units.day, units.hour, units.minute, units.second, fuzzy);
    }
    case kDateSpanKind: {
        // Fewer than three numbers leave the missing ones at 0.
        HBasicString<> triple = Folded(plain, fuzzy, &NormalizeKana);
        // Commas are added until there are two, since the parser wants a triple: "2" becomes
        // "2,,".
        for (auto commas = std::count(triple.GetText(), triple.GetText() + triple.GetLength(), ','); commas < 2;
             ++commas)
            triple += ",";
        int64_t numbers[3] = {};
        if (!ParseNumberTriple(triple.GetText(), numbers))
            return nullptr;
        // Years and months are packed into one number so that spans compare by size: "2,5" gives 2
        // * 10000 + 5 * 100 = 20500, or 20000 when the field does not use months. The arithmetic
        // is in double, so a huge first number cannot overflow an integer.
        const double span = static_cast<double>(numbers[0]) * 10000 +
                            (UnitSet(kind.typed, "UnitMonth") ? static_cast<double>(numbers[1]) * 100 : 0);
        return CreateNumberSearchCondition(span, code, FieldGetter(field), fuzzy);
    }
    case Defs::kAppAddress:
    case Defs::kAppFile: {
        HDBApplicationValueGetter* application = getters.CreateApplicationGetter(field);
        m_getters.push_back(application);
        return CreateApplicationSearchCondition(plain.GetText(), code, application, fuzzy);
    }
    case Defs::kCheckBoxList:
        return CreateCheckBoxListSearchCondition(plain.GetText(), code, FieldGetter(field), fuzzy);
    case Defs::kDate:
        return CreateDateItem(Folded(plain, fuzzy, &NormalizeKana).GetText(), code, FieldGetter(field), item);
    case Defs::kTime:
        return CreateTimeItem(Folded(plain, fuzzy, &NormalizeKana).GetText(), code, FieldGetter(field));
    case Defs::kDateTime:
        // Date-times are folded with another function than dates and times alone.
        // CreateWholeRecordCondition makes the same split, and the two should stay in step so that
        // a text reads alike in both.
        return CreateDateTimeItem(Folded(plain, fuzzy, &NormalizePersonName).GetText(), code, FieldGetter(field),
                                  item);
    default:
        return CreateStringSearchCondition(plain.GetText(), code, FieldGetter(field), fuzzy);
    }
}

HDBSearchCondition* HDBSearchConditionFactory::CreateRecordInfoCondition(int32_t info, HObject* item,
                                                                         const HValue& text, int32_t code,
                                                                         bool fuzzy, bool login)
{
    if (info == Info::kCreator || info == Info::kModifier) {
        HBasicString<> name = TextOf(text);
        // With the login flag the user's name replaces the text of the item, so the text may be
        // empty. If no such user is found there is no condition, rather than a search for an empty
        // name.
        if (login && !UserNameOf(m_userID, name))
            return nullptr;
        if (!login && text.IsEmpty())
            return CreateEmptySearchCondition(code, InfoGetter(info));
        return CreateStringSearchCondition(name.GetText(), code, InfoGetter(info), fuzzy);
    }
    // The times and the record number have no test for emptiness, so an empty text builds nothing
    // here, unlike for the creator and the modifier above.
    if (text.IsEmpty())
        return nullptr;
    if (info != Info::kNumber) {
        // When comments take no part, their latest time must not be searched either, as it would
        // show that comments exist.
        if (info == Info::kLatestCommentTime && !CommentsCount())
            return nullptr;
        return CreateDateTimeItem(Folded(TextOf(text), fuzzy, &NormalizePersonName).GetText(), code,
                                  InfoGetter(info), item);
    }
    // A text that is no number must not be read as record number 0, which
    // "NE" would let every record pass.
    double number = 0;
    if (!ReadsAsNumber(NumberValueOf(text, fuzzy), number))
        return NewFalseCondition();
    return CreateNumberSearchCondition(number, code, InfoGetter(info), fuzzy);
}

// Answers whether record comments take part in the search; it counts nothing. The database must
// have a comment configuration with "IsValid" set, and the user must be able to read it when
// rights are checked.
bool HDBSearchConditionFactory::CommentsCount()
{
    HObject* config = m_inner->GetObject("RecordCommentConfig");
    if (!config || PropertyOf(config, "IsValid").IsEmpty())
        return false;
    return !m_checkRights || IsObjectReadable(config);
}

HDBSearchCondition* HDBSearchConditionFactory::CreateRecordCommentCondition(const HBasicString<>& text,
                                                                            int32_t code, bool fuzzy)
{
    if (!CommentsCount())
        return nullptr;
    // An empty text asks about records by whether they have comments, in place of looking inside
    // them.
    if (text.IsEmpty())
        return CreateEmptyRecordCommentSearchCondition(code);
    return CreateRecordCommentSearchCondition(text.GetText(), code, fuzzy);
}

// The tried flag is set before parsing, so a text that fails is not parsed again for the next span
// field. The result belongs to the current text, and only a fresh m_cache allows another attempt.
void HDBSearchConditionFactory::ReadTimeSpan(const char* text)
{
    if (m_cache.timeSpanTried)
        return;
    m_cache.timeSpanTried = true;
    m_cache.timeSpanRead = ParseTimeSpanString(text, m_cache.timeSpan);
}

// Works like ReadTimeSpan, with flags of its own, because one text may be read as both kinds of
// span.
void HDBSearchConditionFactory::ReadDateSpan(const char* text)
{
    if (m_cache.dateSpanTried)
        return;
    m_cache.dateSpanTried = true;
    m_cache.dateSpanRead = ParseDateSpanString(text, m_cache.dateSpan);
}

HDBSearchCondition* HDBSearchConditionFactory::CreateWholeRecordCondition(const HValue& value, int32_t code,
                                                                          bool fuzzy)
{
    // Clears what the previous item left. Otherwise its number, date or spans would be applied to
    // this text, and the tried flags would stop the new one from being parsed.
    m_cache = TextCache();
    const HBasicString<> text = Folded(TextOf(value), fuzzy, &NormalizeKana);
    const HBasicString<> dateTimeText = Folded(TextOf(value), fuzzy, &NormalizePersonName);
    // The text is read once as a number, date, time and span, and each part of the record then
    // adds a condition of its own if the text suits its type. The set is an OR set, so one
    // matching part is enough.
    std::unique_ptr<HDBSearchConditionSet> any(CreateOrSet());
    for (int32_t info : {Info::kCreator, Info::kModifier}) {
        if (text.IsEmpty())
            any->Add(CreateEmptySearchCondition(code, InfoGetter(info)));
        else
            any->Add(CreateStringSearchCondition(text.GetText(), code, InfoGetter(info), fuzzy));
    }
    m_cache.numberRead = ReadsAsSearchNumber(value, fuzzy, m_cache.number);
    if (m_cache.numberRead)
        any->Add(CreateNumberSearchCondition(m_cache.number, code, InfoGetter(Info::kNumber), fuzzy));
    // A text that reads as a number is not tried as a date or time, so date fields add nothing for
    // it. Spans are still tried below.
    if (!m_cache.numberRead) {
        // A date with a valid time reads as a date-time, a date alone as a
        // date; only a text that is neither is tried as a time.
        if (ParseDateTimeString(dateTimeText.GetText(), m_cache.dateTime, false, &m_cache.hasSeconds)) {
            // Just one of the two flags is set, depending on whether a valid time came with the
            // date; CreateCachedDateCondition relies on this.
            m_cache.dateTimeRead = m_cache.dateTime.IsTimeValid();
            m_cache.dateRead = !m_cache.dateTimeRead;
        } else {
            HTime time = HTime::None();
            m_cache.timeRead = ParseTimeString(text.GetText(), time, &m_cache.hasSeconds);
            // A time alone is kept in the time part of the shared date-time. The date part stays
            // unusable, and timeRead tells readers to look only at the time.
            m_cache.dateTime.time = time;
        }
        AddRecordTimeConditions(*any, code);
    }
    // A text already read as a date is not read as a time span too, so it does not match span
    // fields by accident.
    if (!m_cache.dateRead && !m_cache.dateTimeRead)
        ReadTimeSpan(text.GetText());
    ReadDateSpan(text.GetText());
    any->Add(CreateRecordCommentCondition(text, code, fuzzy));
    EveryCollectionMember(m_inner->GetObject("Fields"), [&](HObject* member) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            any->Add(CreateTextItemFieldCondition(field, text, code, fuzzy));
    });
    // The set is released to the caller and not passed to Keep: it becomes a member of the group's
    // set, which is kept as a whole.
    return any.release();
}

HDBSearchCondition* HDBSearchConditionFactory::CreateTextItemFieldCondition(HDBField* field,
                                                                            const HBasicString<>& text,
                                                                            int32_t code, bool fuzzy)
{
    FieldKind kind{};
    if (!ResolveField(field, kind))
        return nullptr;
    auto fallback = [&]() -> HDBSearchCondition* {
        // Used when the text does not suit the field's type. An empty text still asks whether the
        // field is empty; any other text leaves the field out, so searching "abc" puts no
        // condition on a number field.
        return text.IsEmpty() ? CreateEmptySearchCondition(code, FieldGetter(field)) : nullptr;
    };
    switch (kind.type) {
    case Defs::kURL: {
        HDBURLValueGetter* url = GetDBValueGetterFactory().CreateURLGetter(field);
        m_getters.push_back(url);
        return CreateURLSearchCondition(text.GetText(), code, url, fuzzy);
    }
    case Defs::kBoolean:
        return CreateBooleanSearchCondition(code, FieldGetter(field));
    case Defs::kNumber:
    case Defs::kCalc:
        return m_cache.numberRead ? CreateNumberSearchCondition(m_cache.number, code, FieldGetter(field), fuzzy)
                                  : fallback();
    case Defs::kDate:
    case Defs::kTime:
    case Defs::kDateTime:
        // The info argument is 0 because it is not used when a field is given.
        if (HDBSearchCondition* condition = CreateCachedDateCondition(kind.type, code, field, 0))
            return condition;
        return fallback();
    case Defs::kTimeSpan:
        // The span was parsed once for all fields, so it is compared as a plain number of seconds,
        // without the rounding to the field's units that CreateFieldCondition does.
        return m_cache.timeSpanRead ? CreateNumberSearchCondition(m_cache.timeSpan, code, FieldGetter(field), fuzzy)
                                    : fallback();
    case kDateSpanKind:
        return m_cache.dateSpanRead ? CreateNumberSearchCondition(m_cache.dateSpan, code, FieldGetter(field), fuzzy)
                                    : fallback();
    case Defs::kAppAddress:
    case Defs::kAppFile: {
        HDBApplicationValueGetter* application = GetDBValueGetterFactory().CreateApplicationGetter(field);
        m_getters.push_back(application);
        return CreateApplicationSearchCondition(text.GetText(), code, application, fuzzy);
    }
    case Defs::kCountButton:
        // There is no test for emptiness here: an empty text simply leaves the button out.
        return m_cache.numberRead
                   ? CreateCountButtonSearchCondition(m_cache.number, code, FieldGetter(field), fuzzy)
                   : nullptr;
    default:
        return text.IsEmpty() ? CreateEmptySearchCondition(code, FieldGetter(field))
                              : CreateStringSearchCondition(text.GetText(), code, FieldGetter(field), fuzzy);
    }
}

// Builds the condition for one word of a quick search. With no operator to go by, texts are
// searched for the word inside them, while numbers, dates, times and spans must equal it; nothing
// is matched fuzzily. The text must not be null, since it is measured with strlen.
HDBSearchConditionSet* HDBSearchConditionFactory::CreateQuickCondition(const char* text)
{
    m_cache = TextCache();
    std::unique_ptr<HDBSearchConditionSet> any(CreateOrSet());
    for (int32_t info : {Info::kCreator, Info::kModifier})
        any->Add(CreateStringSearchCondition(text, kSearchContains, InfoGetter(info), false));
    const int length = static_cast<int>(std::strlen(text));
    m_cache.numberRead = ParseNumberText(text, length, kQuickDecimals, m_cache.number);
    if (m_cache.numberRead)
        any->Add(CreateNumberSearchCondition(m_cache.number, kSearchEquals, InfoGetter(Info::kNumber), false));
    if (!m_cache.numberRead) {
        HDate date = HDate::None();
        // Quick words are tried as a date or a time but not as both together, so dateTimeRead
        // stays false and a date-time field is compared by its date or its time alone.
        m_cache.dateRead = ParseDateString(text, date);
        m_cache.dateTime.date = date;
        if (!m_cache.dateRead) {
            HTime time = HTime::None();
            m_cache.timeRead = ParseTimeString(text, time, &m_cache.hasSeconds);
            m_cache.dateTime.time = time;
        }
        AddRecordTimeConditions(*any, kSearchEquals);
    }
    // CreateFromTexts passes its texts on unfiltered, so an empty one can arrive here and must not
    // become a comment search.
    if (*text && CommentsCount())
        any->Add(CreateRecordCommentSearchCondition(text, kSearchContains, false));
    EveryCollectionMember(m_inner->GetObject("Fields"), [&](HObject* member) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            any->Add(CreateQuickFieldCondition(field, text));
    });
    return any.release();
}

HDBSearchCondition* HDBSearchConditionFactory::CreateQuickFieldCondition(HDBField* field, const char* text)
{
    FieldKind kind{};
    if (!ResolveField(field, kind))
        return nullptr;
    switch (kind.type) {
    case Defs::kURL: {
        HDBURLValueGetter* url = GetDBValueGetterFactory().CreateURLGetter(field);
        m_getters.push_back(url);
        return CreateURLSearchCondition(text, kSearchContains, url, false);
    }
    case Defs::kBoolean:
        // A Boolean field holds no text a word could be found in, so it takes no part.
        return nullptr;
    case Defs::kNumber:
    case Defs::kCalc:
        return m_cache.numberRead
                   ? CreateNumberSearchCondition(m_cache.number, kSearchEquals, FieldGetter(field), false)
                   : nullptr;
    case Defs::kDate:
    case Defs::kTime:
    case Defs::kDateTime:
        return CreateCachedDateCondition(kind.type, kSearchEquals, field, 0);
    case Defs::kTimeSpan:
        // Parsed only when the first span field is met, then reused for the others. ReadDateSpan
        // below does the same, but without the test for a date.
        if (!m_cache.dateRead)
            ReadTimeSpan(text);
        return m_cache.timeSpanRead
                   ? CreateNumberSearchCondition(m_cache.timeSpan, kSearchEquals, FieldGetter(field), false)
                   : nullptr;
    case kDateSpanKind:
        ReadDateSpan(text);
        return m_cache.dateSpanRead
                   ? CreateNumberSearchCondition(m_cache.dateSpan, kSearchEquals, FieldGetter(field), false)
                   : nullptr;
    case Defs::kAppAddress:
    case Defs::kAppFile: {
        HDBApplicationValueGetter* application = GetDBValueGetterFactory().CreateApplicationGetter(field);
        m_getters.push_back(application);
        return CreateApplicationSearchCondition(text, kSearchContains, application, false);
    }
    case Defs::kCountButton:
        return m_cache.numberRead
                   ? CreateCountButtonSearchCondition(m_cache.number, kSearchEquals, FieldGetter(field), false)
                   : nullptr;
    default:
        return CreateStringSearchCondition(text, kSearchContains, FieldGetter(field), false);
    }
}

// Turns the date or time held in m_cache into a condition, or gives null when it does not suit the
// type. A kDateTime value accepts a date, a time or both, a kDate value only a date, and a kTime
// value only a time. A null field means the record information named by info.
HDBSearchCondition* HDBSearchConditionFactory::CreateCachedDateCondition(int32_t type, int32_t code,
                                                                         HDBField* field, int32_t info)
{
    const bool date = m_cache.dateRead && (type == Defs::kDate || type == Defs::kDateTime);
    const bool time = m_cache.timeRead && (type == Defs::kTime || type == Defs::kDateTime);
    const bool dateTime = m_cache.dateTimeRead && type == Defs::kDateTime;
    if (!date && !time && !dateTime)
        return nullptr;
    // Made only after the type test, so a text that does not suit leaves no unused getter in
    // m_getters.
    HDBValueGetter* getter = field ? FieldGetter(field) : InfoGetter(info);
    const bool seconds = m_cache.hasSeconds != 0;
    // The readers set at most one of the three flags for a text, so the order of these tests does
    // not change the result.
    if (date)
        return CreateDateSearchCondition(m_cache.dateTime.date, code, getter);
    if (time)
        return CreateTimeSearchCondition(m_cache.dateTime.time, seconds, code, getter);
    return CreateDateTimeSearchCondition(m_cache.dateTime, seconds, code, getter);
}

// Runs after the date and time flags are set, since it only reads them. The record's times are
// treated as kDateTime, so a date alone finds every record created on that day.
void HDBSearchConditionFactory::AddRecordTimeConditions(HDBSearchConditionSet& set, int32_t code)
{
    // Asked once before the loop; when comments take no part, the latest comment time is skipped
    // and the creation and modification times are still searched.
    const bool comments = CommentsCount();
    for (int32_t info : {Info::kCreateTime, Info::kModifyTime, Info::kLatestCommentTime}) {
        if (info != Info::kLatestCommentTime || comments)
            set.Add(CreateCachedDateCondition(Defs::kDateTime, code, nullptr, info));
    }
}
