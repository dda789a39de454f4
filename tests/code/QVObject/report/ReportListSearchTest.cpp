// Searching both report lists: random reports with subjects, companies (in
// readable and denying address books, and without card), named members,
// comments and an item value; free words over "Subject", "Company",
// "Member" and "Comment", examples with and without "SearchAND" on the
// received list, condition sets with "OR" on the date list. For several
// viewers every page equals the brute-force model and no report the viewer
// may not read is ever a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

#include "ReportListModel.h"
#include "ReportTestSupport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/HReportRelationList.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportQueries.h"
#include "ValueMakers.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"

namespace {

// The texts share words between fields on purpose of the search: "alpha" occurs in a subject, a
// comment, an item value and two company names, so a hit in a field that was not chosen shows up
// as a difference.
constexpr const char* kSubjects[] = {"Visit Alpha", "Call", "Beta review", "Meeting"};
constexpr const char* kComments[] = {"ok alpha", "fine", "works for me"};
constexpr const char* kItemValues[] = {"red", "green", "Alpha red"};
// "delta" and "gamma" occur just in the names of companies 5 and 3, the two special cases. "RED"
// checks that case is ignored, since the item values are in lower case.
constexpr const char* kWords[] = {"alpha", "beta", "works", "ok", "writer", "second", "visit", "delta", "gamma", "RED"};
constexpr const char* kFields[] = {"Subject", "Company", "Member", "Comment"};

struct ModelCompany {
    uint32_t id;
    const char* name;
};
// 1 and 2 in readable books, 3 in a book the viewers may not read, 5 has
// no card.
constexpr ModelCompany kCompanies[] = {{1, "Alpha Trading"}, {2, "Beta Works"}, {3, "Gamma Alpha"}, {5, "Delta"}};

// Finds a word anywhere in the text without regard to case: "RED" is in "Alpha red". An empty word
// is never found, so callers that give empty text a meaning must handle it first.
bool HasText(const std::string& text, const std::string& word)
{
    auto lower = [](std::string s) {
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // can have.
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return !word.empty() && lower(text).find(lower(word)) != std::string::npos;
}

// What the model knows of one report. For the optional lists, no value means that the report has
// no such list object, and an empty vector that the list exists without entries. A "does not
// contain" condition on companies or members holds for the empty list but not for the absent one.
struct ModelReport {
    uint32_t id = 0;
    uint32_t writer = 0;
    bool isPrivate = false;
    // Users who may read the report although it is private: its members and those added by
    // AddNotify. A user entered both ways counts once.
    std::set<uint32_t> readers;
    std::string subject;
    int32_t date = 0;
    std::optional<std::vector<ModelCompany>> companies;
    std::optional<std::vector<std::string>> members;
    std::optional<std::vector<std::string>> comments;
    // Empty when the report has no value for the item.
    std::string item;
};

// A condition as the date list reads it.
struct ModelCondition {
    std::string field;  // empty: the item
    // 1 contains, 2 does not contain, 3 equals, 5 on or after the date, 6 on or before it.
    int32_t op = 0;
    std::string text;
    int32_t number = 0;  // dates and the writer
};

// MakeReports builds each report together with its entry in models, and the judging methods work
// from that entry alone. The tests then compare the pages of the real lists with what these
// methods and the paging model give. A change to the search rules has to be made here as well.
class ReportListSearchTest : public ReportTest {
protected:
    // The base class goes first because writer, second and admin come from it.
    void SetUp() override
    {
        ReportTest::SetUp();
        viewers = {writer, second, admin, NewUser("Third"), NewUser("Fourth")};
        ASSERT_TRUE(main.Commit(0));
        // Companies 1 and 2 have readable cards and 3 has a card that is denied. Company 5 is left
        // out here, which is what makes it a company without a card.
        companies.companies[1] = {};
        companies.companies[2] = {};
        companies.companies[3].readable = false;
        HPersist* item = report.CreateObject("Object");
        ASSERT_EQ(InterfaceOf<HCollection>(GetFormItems())->Add(item), 1);
        itemID = item->GetID();
        // This is the writer's list, and the tests search this same list for every viewer. What a
        // viewer sees thus depends on the rights to each report and not on whose list it is.
        received = dynamic_cast<HReportRelationList*>(GetRelationObject(
            GetUserData(writer->GetID()), "Received", RELATION_MUTUAL_LIST, "Receivers", "ReportRelationList"));
        ASSERT_NE(received, nullptr);
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a method
    // that returns one.
    HPersist* NewEntry(HObject* list)
    {
        HPersist* entry = report.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(entry), 1);
        return entry;
    }

    // Everything is drawn from the caller's generator, so one more or one fewer draw changes all
    // data after it. The method fills models first, then receivedOrder and dateOrder.
    void MakeReports(int count, std::mt19937& random)
    {
        std::vector<HReport*> made;
        for (int i = 0; i < count; ++i) {
            ModelReport model;
            HTarget* by = viewers[random() % viewers.size()];
            model.subject = kSubjects[random() % std::size(kSubjects)];
            HReport* one = NewReport(by, random() % 3 == 0, model.subject.c_str());
            model.id = one->GetID();
            model.writer = by->GetID();
            // Read back from the report, so the model follows what was stored.
            model.isPrivate = !one->GetProperty("Private")->IsEmpty();
            // One report in five gets no "Companies" object at all.
            if (random() % 5 != 0) {
                model.companies.emplace();
                HObject* list = GetChildObject(one, "Companies", IFACE_COLLECTION, "List");
                // The count is drawn once, from 0 to 2. With 0 the list exists but stays empty,
                // and the same company may be drawn twice.
                for (unsigned n = random() % 3; n > 0; --n) {
                    const ModelCompany& company = kCompanies[random() % std::size(kCompanies)];
                    HPersist* entry = NewEntry(list);
                    entry->SetProperty("CID", company.id);
                    entry->SetProperty("Name", company.name);
                    model.companies->push_back(company);
                }
            }
            if (random() % 5 != 0) {
                model.members.emplace();
                HObject* list = GetChildObject(one, "Members", IFACE_COLLECTION, "List");
                // Being a member also gives the right to read a private report, so the user goes
                // into both the names and the readers.
                for (HTarget* user : viewers)
                    if (random() % 4 == 0) {
                        HPersist* entry = NewEntry(list);
                        entry->SetProperty("UID", user->GetID());
                        entry->SetProperty("Name", user->GetProperty("Name")->GetString());
                        model.members->push_back(user->GetProperty("Name")->GetString());
                        model.readers.insert(user->GetID());
                    }
            }
            // The second way to become a reader, independent of the member list.
            for (HTarget* user : viewers)
                if (random() % 8 == 0) {
                    AddNotify(one, user);
                    model.readers.insert(user->GetID());
                }
            if (random() % 4 != 0) {
                model.comments.emplace();
                HObject* list = GetChildObject(one, "Comments", IFACE_COLLECTION, "List");
                for (unsigned n = random() % 3; n > 0; --n) {
                    const char* text = kComments[random() % std::size(kComments)];
                    NewEntry(list)->SetProperty("Contents", text);
                    model.comments->push_back(text);
                }
            }
            if (random() % 3 != 0) {
                model.item = kItemValues[random() % std::size(kItemValues)];
                one->SetValue(itemID, TextValue(model.item.c_str()));
            }
            // Dates run from 20240301 to 20240320, all real days. With 90 reports on 20 days
            // several must share a date, which tests paging inside one day.
            model.date = 20240301 + static_cast<int32_t>(random() % 20);
            one->SetProperty("SetDate", ModelDateValue(model.date));
            // The report is filed under the same date as its "SetDate". The model has a single
            // date for both, so the two must agree.
            ASSERT_EQ(GetReportCalendar()->Add(ModelDateValue(model.date), one), 1);
            models[model.id] = model;
            made.push_back(one);
        }
        // Shuffled so that the order of the received list differs from the order in which the ids
        // were given out.
        std::shuffle(made.begin(), made.end(), random);
        for (HReport* one : made) {
            // The report's side of the list, as receiving makes it.
            ASSERT_NE(GetRelationObject(one, "Receivers", RELATION_MUTUAL_LIST, "Received", "Relation"), nullptr);
            ASSERT_EQ(received->AddTail(one), 1);
            receivedOrder.push_back(one->GetID());
        }
        ASSERT_TRUE(report.Commit(0));
        // The model's date order is taken from the calendar itself, because the order of reports
        // within one day is not modelled. The searches are therefore checked for filtering and
        // paging against this walk. Iterating is switched on just for the walk.
        GetReportCalendar()->SetCanIterate(1);
        for (HIterator* it = GetReportCalendar()->Iterate(); it->HasNext();) {
            const uint32_t id = InterfaceOf<HPersist>(it->GetNext())->GetID();
            dateOrder.push_back({models.at(id).date, id});
        }
        GetReportCalendar()->SetCanIterate(0);
        // A report that the walk left out would make every later comparison meaningless, so stop
        // here.
        ASSERT_EQ(dateOrder.size(), models.size());
    }

    // A guest, viewer 0, may read nothing, not even a public report. Administrators get no
    // exception in this rule: for a private report they too must be its writer or one of its
    // readers.
    bool Readable(const ModelReport& model, uint32_t viewer) const
    {
        return viewer != 0 &&
               (!model.isPrivate || model.writer == viewer || model.readers.count(viewer) > 0);
    }

    // The text shown in the list's company column: the first name, with a "+" when there are more.
    // Alpha Trading and Beta Works give "Alpha Trading+".
    static std::string CompanyText(const ModelReport& model)
    {
        if (!model.companies || model.companies->empty())
            return "";
        return std::string(model.companies->front().name) + (model.companies->size() > 1 ? "+" : "");
    }

    // One free word against one listed field, as the list searches it.
    bool WordMatches(const ModelReport& model, const std::string& field, const std::string& word,
                     bool checkBooks) const
    {
        if (field == "Subject")
            return HasText(model.subject, word);
        // With checkBooks the order of the companies matters. For "alpha", companies 1 then 3
        // match, because 1 is a hit before the denied book is reached; 3 then 1 do not, because 3
        // ends the search. Without checkBooks each name counts.
        if (field == "Company") {
            if (!model.companies)
                return false;
            for (const ModelCompany& company : *model.companies) {
                if (checkBooks && company.id == 3)
                    return false;
                if (checkBooks && company.id == 5)
                    continue;
                if (HasText(company.name, word))
                    return true;
            }
            // The column text is searched last, and here a company without a card can still match.
            // Company 5 alone is found by "delta" through its column text; behind company 1 the
            // text is "Alpha Trading+" and "delta" is not found.
            return HasText(CompanyText(model), word);
        }
        const auto& entries = field == "Member" ? model.members : model.comments;
        if (!entries)
            return false;
        for (const std::string& entry : *entries)
            if (HasText(entry, word))
                return true;
        return false;
    }

    // One matching field is enough for a free word, and the item's value is one more place to look
    // when it was chosen.
    bool WordsHit(const ModelReport& model, const std::vector<std::string>& fields, const std::string& word,
                  bool withItem, bool checkBooks) const
    {
        for (const std::string& field : fields)
            if (WordMatches(model, field, word, checkBooks))
                return true;
        return withItem && HasText(model.item, word);
    }

    // For "contains" the first matching entry settles it as true, for "does not contain" as false.
    // When no entry matches, just the second holds, and so it does for an empty list.
    static bool JudgeEntries(const std::vector<std::string>& entries, const ModelCondition& condition)
    {
        for (const std::string& entry : entries) {
            const bool contains = HasText(entry, condition.text);
            if (contains && condition.op == 1)
                return true;
            if (contains && condition.op == 2)
                return false;
        }
        return condition.op == 2;
    }

    bool ConditionHolds(const ModelReport& model, const ModelCondition& condition) const
    {
        const bool contains = condition.op == 1;
        // A report without the item's value meets "does not contain" and fails "contains".
        if (condition.field.empty())
            return model.item.empty() ? !contains : HasText(model.item, condition.text) == contains;
        // Equality ignores case: a text found in a subject of the same length must be the whole
        // subject.
        if (condition.field == "Subject")
            return condition.op == 3 ? HasText(model.subject, condition.text) &&
                                           model.subject.size() == condition.text.size()
                                     : HasText(model.subject, condition.text) == contains;
        // Numbers of the form yyyymmdd sort like dates, so plain comparison is enough. The day
        // named belongs to both ranges.
        if (condition.field == "SetDate")
            return condition.op == 5 ? model.date >= condition.number : model.date <= condition.number;
        if (condition.field == "UID")
            return static_cast<int32_t>(model.writer) == condition.number;
        // With an empty text or without a member list the condition fails, whichever way it is
        // put.
        if (condition.field == "Member")
            return !condition.text.empty() && model.members && JudgeEntries(*model.members, condition);
        // An empty text asks about the comments as such: "contains nothing" (1) holds for a report
        // without comments and 2 for one that has some. A real text on a report without comments
        // meets just "does not contain".
        if (condition.field == "Comment") {
            if (!model.comments || model.comments->empty())
                return condition.op == (condition.text.empty() ? 1 : 2);
            if (condition.text.empty())
                return condition.op == 2;
            return JudgeEntries(*model.comments, condition);
        }
        // "Company"
        if (condition.text.empty() || !model.companies)
            return false;
        // Unlike in the word search, a denied book overrules an earlier hit. For "contains alpha",
        // companies 1 then 3 set hit at 1 and are still refused at 3, so the answer does not
        // depend on their order. A company without a card is passed over; if it is the only one,
        // just "does not contain" holds.
        bool hit = false;
        for (const ModelCompany& company : *model.companies) {
            if (company.id == 5)
                continue;
            if (company.id == 3)
                return false;
            const bool has = HasText(company.name, condition.text);
            hit = hit || (has && contains);
            if (has && !contains)
                return false;
        }
        return hit || !contains;
    }

    // A random condition set written through SetConditions; its model.
    std::vector<ModelCondition> RandomConditions(std::mt19937& random, HObject* query, bool any)
    {
        std::vector<ModelCondition> conditions;
        ReportArgValues values;
        std::vector<std::string> texts;
        // At most 3 conditions add 6 strings each, 18 in all, so the vector does not have to move
        // its strings.
        texts.reserve(24);
        const int count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            ModelCondition condition;
            const unsigned kind = random() % 7;
            static constexpr const char* kKinds[] = {"", "Subject", "SetDate", "UID", "Member", "Comment", "Company"};
            condition.field = kKinds[kind];
            if (kind == 2) {
                condition.op = 5 + static_cast<int32_t>(random() % 2);
                condition.number = 20240301 + static_cast<int32_t>(random() % 20);
                // Written without leading zeros: 20240301 becomes "2024/3/1".
                condition.text = std::to_string(condition.number / 10000) + "/" +
                                 std::to_string(condition.number / 100 % 100) + "/" +
                                 std::to_string(condition.number % 100);
            } else if (kind == 3) {
                condition.op = 3;
                condition.number = static_cast<int32_t>(viewers[random() % viewers.size()]->GetID());
                condition.text = std::to_string(condition.number);
            } else {
                // Equality is drawn for subjects alone, in one case of three; the remaining kinds
                // get 1 or 2.
                condition.op = kind == 1 && random() % 3 == 0 ? 3 : 1 + static_cast<int32_t>(random() % 2);
                // Equality is given a whole subject, as a single word could never equal one longer
                // than itself. Comments get an empty text in one case of four to reach their
                // special rule.
                condition.text = kind == 1 && condition.op == 3 ? kSubjects[random() % std::size(kSubjects)]
                                 : kind == 5 && random() % 4 == 0 ? ""
                                                                   : kWords[random() % std::size(kWords)];
                if (kind == 0)
                    condition.text = kItemValues[random() % std::size(kItemValues)];
            }
            const std::string index = std::to_string(i);
            // Names and values alternate, so even positions hold names: "IID0", its value,
            // "Expr0", its value, "Text0", its value, and then the same with 1.
            texts.push_back("IID" + index);
            texts.push_back(condition.field.empty() ? std::to_string(itemID) : condition.field);
            texts.push_back("Expr" + index);
            texts.push_back(std::to_string(condition.op));
            texts.push_back("Text" + index);
            texts.push_back(condition.text);
            conditions.push_back(condition);
        }
        // The pointers are taken after the last string was added. Taken earlier, they could be
        // left dangling if the vector moved its strings.
        for (size_t i = 0; i < texts.size(); i += 2)
            values.emplace_back(texts[i].c_str(), texts[i + 1].c_str());
        ReportArgs args(values);
        // The item's id as an integer, as a script passes it.
        for (int i = 0; i < count; ++i)
            if (conditions[i].field.empty())
                args.Find(("IID" + std::to_string(i)).c_str())->GetValue().SetInt(static_cast<int32_t>(itemID));
        SetConditions(query, any ? 1 : 0, count, args);
        return conditions;
    }

    // Compares ids in order, not as a set. Callers walk the view here before they read "Prev" and
    // "Next" from it.
    template <class Page>
    void ExpectListed(HObject* view, const Page& expected, const std::string& where)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        EXPECT_EQ(ids, expected.ids) << where;
    }

    FakeCompanies companies;
    std::vector<HTarget*> viewers;
    uint32_t itemID = 0;
    HReportRelationList* received = nullptr;
    std::map<uint32_t, ModelReport> models;
    std::vector<uint32_t> receivedOrder;
    std::vector<ModelEntry> dateOrder;
};

// The property holds just an id, so the key is left at 0, which ExpectSame takes as unknown.
std::optional<ModelEntry> IdValue(HObject* view, const char* name)
{
    const HValue* value = view->GetProperty(name);
    if (value->IsEmpty())
        return std::nullopt;
    return ModelEntry{0, value->GetDWord()};
}

// EXPECT does not stop the function, so the entries are looked at only when both exist. The key is
// compared only if the list gave one; for results of IdValue the id decides alone.
void ExpectSame(const std::optional<ModelEntry>& got, const std::optional<ModelEntry>& want, const std::string& where)
{
    EXPECT_EQ(got.has_value(), want.has_value()) << where;
    if (got && want) {
        EXPECT_TRUE(got->id == want->id && (got->key == 0 || got->key == want->key))
            << where << ": " << got->key << "/" << got->id << " not " << want->key << "/" << want->id;
    }
}

}  // namespace

// Each round draws a viewer, a page size, a start and a way of searching, sets up the view from
// scratch and compares one page with its neighbours.
TEST_F(ReportListSearchTest, ReceivedListPagesEqualTheModelWithAndWithoutSearch)
{
    std::mt19937 random(11);
    MakeReports(90, random);
    HObject* view = received->GetObject("RowSet");
    ASSERT_NE(view, nullptr);
    for (int round = 0; round < 600; ++round) {
        // Every thirteenth round has no user, for which the model expects an empty page.
        HTarget* viewer = round % 13 == 0 ? nullptr : viewers[random() % viewers.size()];
        As(viewer);
        const uint32_t viewerID = viewer ? viewer->GetID() : 0;
        // From -2 to 9, so sizes below one, which give an empty page, are tried too.
        const int32_t rows = static_cast<int32_t>(random() % 12) - 2;
        std::optional<int64_t> head;
        // The four starts are no head, the id of a listed report, -1 for the last page and an id
        // that is not in the list. The last starts at the first entry, just as no head does.
        const unsigned start = random() % 4;
        if (start == 1)
            head = receivedOrder[random() % receivedOrder.size()];
        else if (start == 2)
            head = -1;
        else if (start == 3)
            head = 999999;
        const unsigned mode = random() % 3;  // plain, words, example
        std::vector<std::string> fields;
        for (const char* field : kFields)
            if (random() % 2)
                fields.emplace_back(field);
        const std::string word = kWords[random() % std::size(kWords)];
        const bool withItem = random() % 3 == 0;
        const bool all = random() % 2;
        HPersist* example = report.CreateObject("Report");
        // Sometimes empty, because an empty value in an example accepts each report whose field is
        // filled.
        const std::string sought = random() % 4 == 0 ? "" : word;
        example->SetProperty("Subject", sought.c_str());
        dynamic_cast<HRecord*>(example)->SetValue(itemID, TextValue(sought.c_str()));

        view->SetProperty("Rows", IntegerValue(rows));
        view->SetProperty("Head", head ? IntegerValue(static_cast<int32_t>(*head)) : HValue());
        view->SetProperty("SearchText", TextValue(mode == 1 ? word.c_str() : ""));
        view->SetProperty("SearchAND", IntegerValue(all ? 1 : 0));
        // The example of an earlier round would otherwise still take part in this one.
        view->RemoveObject("SearchExpr");
        if (mode == 2)
            view->SetObject("SearchExpr", example);
        auto* search = dynamic_cast<HReportCollection*>(view);
        // Fields are just added below, so without the reset those of earlier rounds would pile up.
        // The text has to be set after it.
        search->ResetSearch();
        search->GetSearchText().Assign(mode == 1 ? word.c_str() : "", -1);
        for (const std::string& field : fields)
            search->GetSearchItems().Add(TextValue(field.c_str()));
        if (withItem)
            search->GetSearchItems().Add(IntegerValue(static_cast<int32_t>(itemID)));

        const bool searching = mode != 0;
        const bool searchable = !fields.empty() || withItem;
        ModelFilter listed = [&](uint32_t id) {
            const ModelReport& model = models.at(id);
            if (!Readable(model, viewerID))
                return false;
            // The received list searches the company names stored in the report and does not ask
            // the address books, hence the false.
            if (mode == 1)
                return WordsHit(model, fields, word, withItem, false);
            if (mode == 2) {
                auto test = [&](bool holds) { return holds; };
                // The first field that decides ends the loop: with AND one that fails, with OR one
                // that matches. If none decides, the item does, when chosen. Otherwise the result
                // is the starting value: true for AND, false for OR.
                bool result = all;
                for (const std::string& field : fields) {
                    // "Member" and "Comment" have no text to compare with an example. With AND,
                    // choosing one of them therefore refuses each report; with OR it adds nothing.
                    const std::string value = field == "Subject" ? model.subject
                                              : field == "Company" ? CompanyText(model)
                                                                   : "";
                    // The example is a report without companies: its "Company" is empty.
                    const std::string wanted = field == "Subject" ? sought : "";
                    const bool matched = !value.empty() && (wanted.empty() || HasText(value, wanted));
                    if (test(matched) != all)
                        return matched;
                }
                if (!withItem)
                    return result;
                const bool matched = !model.item.empty() && (sought.empty() || HasText(model.item, sought));
                return matched;
            }
            return true;
        };
        // A search with no field chosen finds nothing; it does not fall back to the whole list.
        const ModelPage expected = searching && !searchable ? ModelPage{}
                                                            : ModelListPage(receivedOrder, listed, rows, head);
        const std::string where = "round " + std::to_string(round) + " mode " + std::to_string(mode);
        ExpectListed(view, expected, where);
        ExpectSame(IdValue(view, "Prev"), expected.prev, where + " Prev");
        ExpectSame(IdValue(view, "Next"), expected.next, where + " Next");
        view->RemoveObject("SearchExpr");
    }
}

// Follows "Next" from page to page, so the joined pages must give each hit once and in the
// calendar's order.
TEST_F(ReportListSearchTest, DateListSearchesEqualTheModelAndNeverFindAnUnreadableReport)
{
    std::mt19937 random(5);
    MakeReports(90, random);
    HBTreeCollection<HDateItem>* view = GetReportCalendar()->GetRowSet();
    for (int round = 0; round < 500; ++round) {
        HTarget* viewer = round % 13 == 0 ? nullptr : viewers[random() % viewers.size()];
        As(viewer);
        const uint32_t viewerID = viewer ? viewer->GetID() : 0;
        const int32_t rows = 1 + static_cast<int32_t>(random() % 9);
        const bool byConditions = random() % 2;
        // Comes before the settings of the new round. The walk below leaves "Head" and "HID" at
        // its last page and the search fields are just added to, and nothing else here puts them
        // back.
        view->RemoveAll();
        view->RemoveObject("SearchExpr");
        view->SetProperty("Rows", IntegerValue(rows));
        std::vector<std::string> fields;
        std::string word;
        std::vector<ModelCondition> conditions;
        bool any = false;
        HObject* query = GetChildObject(GetReportRoot(), "Query", IFACE_TARGET, "Object");
        if (byConditions) {
            any = random() % 2;
            conditions = RandomConditions(random, query, any);
            view->SetObject("SearchExpr", query);
        } else {
            for (const char* field : kFields)
                if (random() % 2)
                    fields.emplace_back(field);
            // A round without a field would find nothing and test nothing.
            if (fields.empty())
                fields.emplace_back("Company");
            for (const std::string& field : fields)
                view->GetSearchItems().Add(TextValue(field.c_str()));
            word = kWords[random() % std::size(kWords)];
            view->SetProperty("SearchText", TextValue(word.c_str()));
        }
        // The date list does ask the address books, so words are matched with checkBooks set, and
        // the item is not among the fields searched.
        ModelFilter listed = [&](uint32_t id) {
            const ModelReport& model = models.at(id);
            if (!Readable(model, viewerID))
                return false;
            if (!byConditions)
                return WordsHit(model, fields, word, false, true);
            // With OR the first condition that holds makes a hit, with AND the first that fails
            // rules the report out. When none decides, OR ends as false and AND as true.
            for (const ModelCondition& condition : conditions)
                if (ConditionHolds(model, condition) == any)
                    return any;
            return !any;
        };
        // Walk every searched page forward; together they are the model's hits.
        std::vector<uint32_t> hits;
        for (const ModelEntry& entry : dateOrder)
            if (listed(entry.id))
                hits.push_back(entry.id);
        std::vector<uint32_t> walked;
        // The limit stops a list whose "Next" goes round in circles. With at least one row a page,
        // 90 reports need no more than 90 pages.
        for (int page = 0; page < 100; ++page) {
            for (HIterator* it = view->GetIterator(); it->HasNext();) {
                auto* found = InterfaceOf<HPersist>(it->GetNext());
                // Checked apart from the comparison below, so that showing a report the viewer may
                // not read is reported as such and ends the test at once.
                ASSERT_TRUE(Readable(models.at(found->GetID()), viewerID)) << "round " << round;
                walked.push_back(found->GetID());
            }
            // The last page does not depend on where the walk stands, so it is compared once. The
            // model names one only if there is a next page.
            if (page == 0) {
                const ModelPage expected = ModelDatePage(dateOrder, listed, rows, std::nullopt, 0);
                ExpectSame(IdValue(view, "LID"), expected.last, "round " + std::to_string(round) + " LID");
            }
            // Both values are copied before "Head" is set, because the pointers lead into the
            // view's own properties, which may change then.
            const HValue next = *view->GetProperty("Next");
            const HValue nid = *view->GetProperty("NID");
            if (nid.IsEmpty())
                break;
            // The date alone is not enough to go on: several reports share a day, and the walk
            // would start again at the first of them. The id says which one comes next.
            view->SetProperty("Head", next);
            view->SetProperty("HID", nid);
        }
        EXPECT_EQ(walked, hits) << "round " << round << (byConditions ? " conditions" : " words ") << word;
        view->RemoveObject("SearchExpr");
        }
}

// The name stored in the report does contain "gamma", so nothing but the denied book keeps the
// report from being found.
TEST_F(ReportListSearchTest, ACompanyInADenyingBookIsFoundNeitherByWordNorByCondition)
{
    HReport* one = NewReport(writer, false, "Plain");
    HPersist* entry = NewEntry(GetChildObject(one, "Companies", IFACE_COLLECTION, "List"));
    entry->SetProperty("CID", 3);
    entry->SetProperty("Name", "Gamma Alpha");
    ASSERT_EQ(GetReportCalendar()->Add(ModelDateValue(20240301), one), 1);
    HBTreeCollection<HDateItem>* view = GetReportCalendar()->GetRowSet();
    view->SetProperty("Rows", IntegerValue(10));
    view->GetSearchItems().Add(TextValue("Company"));
    view->SetProperty("SearchText", TextValue("gamma"));
    EXPECT_FALSE(InterfaceOf<HCollection>(view)->GetIterator()->HasNext());
    // Drops the word search before the conditions are tried, so that the second result rests on
    // the conditions alone.
    view->RemoveAll();
    view->SetProperty("Rows", IntegerValue(10));
    HObject* query = GetChildObject(GetReportRoot(), "Query", IFACE_TARGET, "Object");
    SetConditions(query, 0, 1, ReportArgs{{"IID0", "Company"}, {"Expr0", "1"}, {"Text0", "gamma"}});
    view->SetObject("SearchExpr", query);
    EXPECT_FALSE(InterfaceOf<HCollection>(view)->GetIterator()->HasNext());
    // Readable again: found both ways.
    companies.companies[3].readable = true;
    // Making the book readable does not touch the view, which still has its empty page. Setting
    // "Rows", even to the same 10, has the page built again; the conditions are still in place.
    view->SetProperty("Rows", IntegerValue(10));
    EXPECT_TRUE(InterfaceOf<HCollection>(view)->GetIterator()->HasNext());
    view->RemoveObject("SearchExpr");
}

// Checks fixed pages worked out by hand, so an error shared by the model and the random tests
// would show here.
TEST_F(ReportListSearchTest, TwentyFiveEntriesPageAsTheListRulesSay)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 25; ++i) {
        // Entry 13, ids[12], is the single one that the search at the end can find.
        HReport* one = NewReport(writer, false, i == 12 ? "Odd" : "Visit");
        ASSERT_NE(GetRelationObject(one, "Receivers", RELATION_MUTUAL_LIST, "Received", "Relation"), nullptr);
        ASSERT_EQ(received->AddTail(one), 1);
        ids.push_back(one->GetID());
    }
    HObject* view = received->GetObject("RowSet");
    // Both numbers count from 1 and are included: entries(16, 25) takes ids[15] to ids[24].
    auto entries = [&](size_t from, size_t to) {
        return std::vector<uint32_t>(ids.begin() + static_cast<long>(from - 1), ids.begin() + static_cast<long>(to));
    };
    struct Case {
        const char* what;
        HValue head;
        std::vector<uint32_t> page;
        int prev;  // entry number, 0 for none
        int next;
    };
    // With 10 rows the last page is 16 to 25, and the page before it starts at 6. Starting at
    // entry 11 shows 11 to 20, with 1 as the previous start and 21 as the next.
    const Case cases[] = {
        {"last page", IntegerValue(-1), entries(16, 25), 6, 0},
        {"from entry 11", IntegerValue(static_cast<int32_t>(ids[10])), entries(11, 20), 1, 21},
        {"an id not listed", IntegerValue(999999), entries(1, 10), 0, 11},
        {"no head", HValue(), entries(1, 10), 0, 11},
    };
    for (const Case& c : cases) {
        // Set in every case, as this drops the page built for the case before.
        view->SetProperty("Rows", IntegerValue(10));
        view->SetProperty("Head", c.head);
        ExpectListed(view, ModelPage{c.page, {}, {}, {}}, c.what);
        EXPECT_EQ(view->GetProperty("Prev")->IsEmpty(), c.prev == 0) << c.what;
        // The check for 0 also keeps ids[c.prev - 1] from reading in front of the vector.
        if (c.prev) {
            EXPECT_EQ(view->GetProperty("Prev")->GetDWord(), ids[c.prev - 1]) << c.what;
        }
        EXPECT_EQ(view->GetProperty("Next")->IsEmpty(), c.next == 0) << c.what;
        if (c.next) {
            EXPECT_EQ(view->GetProperty("Next")->GetDWord(), ids[c.next - 1]) << c.what;
        }
    }
    // A search text keeps the page built; a new page size drops it.
    ASSERT_EQ(InterfaceOf<HCollection>(view)->GetCount(), 10);
    // Changing the fields and the text leaves the ten entries of the last case in place.
    dynamic_cast<HReportCollection*>(view)->GetSearchItems().Add(TextValue("Subject"));
    view->SetProperty("SearchText", TextValue("odd"));
    EXPECT_EQ(InterfaceOf<HCollection>(view)->GetCount(), 10);
    // Now the search takes effect. "Head" is still empty from the last case, so it runs from the
    // first entry and finds "Odd" by "odd", though that is not on the first page.
    view->SetProperty("Rows", IntegerValue(10));
    ExpectListed(view, ModelPage{{ids[12]}, {}, {}, {}}, "searched");
}
