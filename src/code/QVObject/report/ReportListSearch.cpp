// Searching the report lists' entry lists (see ReportListSearch.h).
#include "QVObject/report/ReportListSearch.h"

#include <cstdint>

#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/HDetailedSearch.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HSearch.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Decides whether a report matches a free word or a stored search condition when the answer lies
// in its company, member or comment entries. MatchReportProperty sends a word through
// MatchReportListWord and goes on to the plain property test when the entries leave it open.
// JudgeReportCondition chooses by item id and then by name, and hands list conditions to
// JudgeCompanies, JudgeEntries or JudgeComments. Conditions always look up company cards, words
// only with checkBooks. ReadReportConditions supplies the conditions and the OR flag but leaves
// combining the results to its caller.
CompanyCard LookUpCompanyCard(HObject* entry)
{
    // The leading :: is needed: inside this namespace the plain name finds the overload for
    // entries, which does not take an id.
    return ::LookUpCompanyCard(entry->GetProperty("CID")->GetDWord());
}

struct EntryList {
    const char* name;
    const char* field;
};

// The list and the entry field a name searches, or null for other names.
const EntryList* ListOf(const char* name)
{
    static constexpr EntryList kLists[] = {
        {"Company", "Name"}, {"Member", "Name"}, {"Comment", "Contents"}};
    // The name is compared without regard to case. The answer points into the static table, so two
    // answers for the same list are the same pointer.
    for (const EntryList& list : kLists)
        if (name && StrICmp(name, list.name) == 0)
            return &list;
    return nullptr;
}

HCollection* Entries(HObject* report, const char* name)
{
    // A name that is neither "Company" nor "Member" falls through to "Comments", so callers pass
    // only the three list names.
    const char* listName = StrICmp(name, "Company") == 0 ? "Companies"
                           : StrICmp(name, "Member") == 0 ? "Members"
                                                          : "Comments";
    return InterfaceOf<HCollection>(report->GetObject(listName));
}

bool IsNamed(const HSearchCondition& condition, const char* name)
{
    // A condition on a form item is told by its id, so its name is not looked at even if it reads
    // "Company".
    return condition.itemID == 0 && StrICmp(condition.name.GetText(), name) == 0;
}

// The condition's "Text" is empty (or the empty text).
bool HasNoText(const HSearchCondition& condition)
{
    const char* text = condition.value.GetString();
    return condition.value.IsEmpty() || !text || *text == '\0';
}

// Members and comments: a kind-1 hit holds at once, a kind-2 miss fails at
// once; past the last entry the condition holds exactly for kind 2.
bool JudgeEntries(const HSearchCondition& condition, HCollection* entries, const char* field)
{
    const bool notContains = condition.op == HSearchCondition::kNotContains;
    for (HIterator* it = entries->GetIterator(); it->HasNext();) {
        const bool holds = condition.Judge(*it->GetNext()->GetProperty(field));
        if (holds && condition.op == HSearchCondition::kContains)
            return true;
        if (!holds && notContains)
            return false;
    }
    // Reached when no entry settled the matter. With entries "Ann" and "Bob", contains "Cid" ends
    // here as false and not-contains "Cid" as true; an empty list gives the same answers.
    return notContains;
}

bool JudgeCompanies(const HSearchCondition& condition, HCollection* companies)
{
    bool hit = false;
    for (HIterator* it = companies->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        const CompanyCard card = LookUpCompanyCard(entry);
        // An entry whose card does not exist is passed over: it can neither give a hit nor break a
        // not-contains.
        if (card == CompanyCard::kNone)
            continue;
        // A denied card fails the condition for the whole report, for both operators. That is why
        // a hit below is only noted: returning at once would miss a denied card later in the list.
        if (card == CompanyCard::kDenied)
            return false;
        const bool holds = condition.Judge(*entry->GetProperty("Name"));
        if (holds && condition.op == HSearchCondition::kContains)
            hit = true;
        if (!holds && condition.op == HSearchCondition::kNotContains)
            return false;
    }
    return hit || condition.op == HSearchCondition::kNotContains;
}

bool JudgeComments(const HSearchCondition& condition, HCollection* comments)
{
    const bool noText = HasNoText(condition);
    // Without comments, contains with an empty text holds, so that condition finds reports that
    // have no comments; with a real text only not-contains holds.
    if (!comments || comments->GetCount() == 0)
        return condition.op == (noText ? HSearchCondition::kContains : HSearchCondition::kNotContains);
    // There are comments, so for an empty text the answers turn round: not-contains holds and
    // contains fails, without looking at their contents.
    if (noText)
        return condition.op == HSearchCondition::kNotContains;
    return JudgeEntries(condition, comments, "Contents");
}

bool IsFormItem(uint32_t itemID)
{
    HObject* form = GetReportRoot()->GetObject("Form");
    auto* items = InterfaceOf<HCollection>(form ? form->GetObject("Items") : nullptr);
    return items && items->ContainsID(itemID);
}

}  // namespace

ReportListMatch MatchReportListWord(HObject* report, const char* name, const char* word, bool checkBooks)
{
    const EntryList* list = ListOf(name);
    if (!list)
        return ReportListMatch::kProperty;
    HCollection* entries = Entries(report, list->name);
    if (!entries)
        return ReportListMatch::kNoHit;
    // Comparing pointers is enough, since both come from the one table in ListOf.
    const bool companies = checkBooks && list == ListOf("Company");
    for (HIterator* it = entries->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        if (companies) {
            const CompanyCard card = LookUpCompanyCard(entry);
            if (card == CompanyCard::kDenied)
                return ReportListMatch::kNoHit;
            if (card == CompanyCard::kNone)
                continue;
        }
        // The first entry that settles the word ends the walk, so a hit counts before any card
        // further down is looked up.
        if (ValueContainsText(*entry->GetProperty(list->field), word))
            return ReportListMatch::kHit;
    }
    // A list without a hit, even an empty one, still leaves the report's own property to try; a
    // report without the list has answered kNoHit above.
    return ReportListMatch::kProperty;
}

int MatchReportProperty(HSearch& search, HObject* report, const char* name, const char* word, bool checkBooks)
{
    switch (MatchReportListWord(report, name, word, checkBooks)) {
    case ReportListMatch::kHit:
        return 1;
    case ReportListMatch::kNoHit:
        return 0;
    case ReportListMatch::kProperty:
        break;
    }
    // The qualified name calls the base version directly. A virtual call could come back here from
    // an override that uses this function, without end.
    return search.HSearch::MatchProperty(report, name, word);
}

bool JudgeReportCondition(const HSearchCondition& condition, HObject* report)
{
    // The item id comes first; an object that is not a record has no item values and fails either
    // operator.
    if (condition.itemID != 0) {
        HRecord* record = InterfaceOf<HRecord>(report);
        return record && condition.Judge(*record->GetValue(condition.itemID));
    }
    if (IsNamed(condition, "Comment"))
        return JudgeComments(condition, Entries(report, "Comment"));
    const bool company = IsNamed(condition, "Company");
    if (!company && !IsNamed(condition, "Member"))
        return condition.Judge(*report->GetProperty(condition.name.GetText()));
    HCollection* entries = Entries(report, company ? "Company" : "Member");
    // For companies and members an empty text or a missing list fails both operators, not-contains
    // included, unlike for comments.
    if (HasNoText(condition) || !entries)
        return false;
    return company ? JudgeCompanies(condition, entries) : JudgeEntries(condition, entries, "Name");
}

std::vector<HSearchCondition> ReadReportConditions(HObject* query, bool& any)
{
    any = !query->GetProperty("OR")->IsEmpty() && query->GetProperty("OR")->GetInt() != 0;
    HDetailedSearchConditionItems items;
    // IsFormItem is handed over as the test for item ids, so they are checked against the form as
    // it is stored now.
    items.Load(query, IsFormItem);
    return items.GetConditions();
}
