// The database application's design pages behind a real lighttpd, on an
// installation made as scripts/run.sh makes one (new-installation.sh, then
// the job InitialStores): the administrator makes two databases on DBList
// and designs the first on DBDesign (a field of every type, changed and
// deleted, a view, a form view, a sort, a relation with a lookup to the
// second, a lookup field, a totaling, a graph, a notification condition,
// the general settings and an access entry). Every form is posted as a
// browser posts it: the form's own hidden fields as the page wrote them, the
// fields a user fills in (each checked to be one of the form's), and the
// session's form key from the page. After each step the database's store is
// read back through the object model. An ordinary user without the design
// right is refused and a post without the form key is refused; neither
// changes the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CgiProcess.h"
#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/db/fields/HDBField.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One form of a page as a browser sends it untouched: each hidden and text
// field with its value, each checked box, each selection's chosen (or
// first) option and each text area's text, in page order; and the names of
// all its fields and of its check boxes.
struct DesignPageForm {
    bool found = false;
    Fields sent;
    std::set<std::string> names;
    std::set<std::string> boxes;
};

// The value of the attribute in the tag text, "" when it has none.
std::string AttributeOf(const std::string& tag, const std::string& name)
{
    const size_t start = tag.find(" " + name + "=\"");
    if (start == std::string::npos)
        return "";
    const size_t from = start + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

// The form whose hidden "Do" is doValue (and, when given, whose hidden
// "FID" is fid). Read with plain searches: the design page is long, and
// std::regex recurses once per character of a match.
DesignPageForm FormOnPage(const std::string& body, const std::string& doValue, const std::string& fid = "")
{
    DesignPageForm form;
    for (size_t open = body.find("<form "); open != std::string::npos; open = body.find("<form ", open + 1)) {
        const size_t close = body.find("</form>", open);
        const std::string text = body.substr(open, close == std::string::npos ? std::string::npos : close - open);
        if (text.find("method=\"post\"") == std::string::npos ||
            text.find("name=\"Do\" value=\"" + doValue + "\"") == std::string::npos ||
            (!fid.empty() && text.find("name=\"FID\" value=\"" + fid + "\"") == std::string::npos))
            continue;
        form.found = true;
        for (size_t tag = text.find('<', 1); tag != std::string::npos; tag = text.find('<', tag + 1)) {
            const std::string element = text.substr(tag, text.find('>', tag) - tag);
            const std::string name = AttributeOf(element, "name");
            if (name.empty() || name == "csrf_ticket")
                continue;
            form.names.insert(name);
            if (element.rfind("<input", 0) == 0) {
                const std::string type = AttributeOf(element, "type");
                if (type == "checkbox") {
                    form.boxes.insert(name);
                    if (element.find(" checked") != std::string::npos)
                        form.sent.push_back({name, AttributeOf(element, "value")});
                } else if (type != "submit") {
                    form.sent.push_back({name, AttributeOf(element, "value")});
                }
            } else if (element.rfind("<select", 0) == 0) {
                const std::string options = text.substr(tag, text.find("</select>", tag) - tag);
                size_t chosen = options.find("<option selected");
                if (chosen == std::string::npos)
                    chosen = options.find("<option");
                if (chosen != std::string::npos)
                    form.sent.push_back({name, AttributeOf(options.substr(chosen, options.find('>', chosen) - chosen), "value")});
            } else if (element.rfind("<textarea", 0) == 0) {
                const size_t from = text.find('>', tag) + 1;
                form.sent.push_back({name, text.substr(from, text.find("</textarea>", from) - from)});
            }
        }
        return form;
    }
    return form;
}

std::string Escaped(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
            out += std::string{'%', digits[c >> 4], digits[c & 15]};
    }
    return out;
}

// The id a page shows as "<what> [id] <name>".
std::string ShownID(const BrowserAnswer& answer, const std::string& what, const std::string& name)
{
    const std::string& body = answer.body;
    const size_t end = body.find("] " + name);
    const size_t start = end == std::string::npos ? end : body.rfind(what + " [", end);
    if (start == std::string::npos)
        return "";
    return body.substr(start + what.size() + 2, end - start - what.size() - 2);
}

class DBDesignPages : public LoginThroughLighttpd {
protected:
    // hanako is the administrator; the application stores are those of a
    // new installation.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        std::filesystem::remove(Home() + "/tx5/data/db.odbx");
        std::filesystem::remove_all(Home() + "/tx5/data/db");
        const CgiResult made = RunCgiProcess(Home() + "/qv.cgi", {"-x", "InitialStores"},
                                             {{"PATH", std::getenv("PATH")}}, "", Home(), 60);
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    }
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    static Step OnDB(Step step)
    {
        step.program = "db.cgi";
        return step;
    }
    static std::string DesignQuery(const std::string& did, const std::string& more = "")
    {
        return "?page=DBDesign&DID=" + did + more;
    }
    // The steps after hanako's login and the administrator's.
    static std::vector<BrowserAnswer> AsAdministrator(std::vector<Step> steps)
    {
        steps.insert(steps.begin(), {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "QVIndex")});
        auto answers = Browse(steps);
        EXPECT_EQ(answers.size(), steps.size());
        answers.erase(answers.begin(), answers.begin() + std::min<size_t>(2, answers.size()));
        return answers;
    }
    static BrowserAnswer Page(const std::string& query)
    {
        const auto answers = AsAdministrator({OnDB({"GET", query})});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    // The post of the form doValue of the page at query, with the given
    // fields filled in; each must be a field of that form.
    static Step Filled(const BrowserAnswer& page, const std::string& query, const std::string& doValue,
                       const Fields& filled, const std::string& fid = "")
    {
        const DesignPageForm form = FormOnPage(page.body, doValue, fid);
        EXPECT_TRUE(form.found) << doValue << " " << fid << "\n" << page.body.substr(0, 400);
        // What the user types or chooses replaces the page's value; a box
        // the user ticks is sent besides the others.
        Fields sent = form.sent;
        for (const auto& pair : filled) {
            EXPECT_TRUE(form.names.count(pair.first)) << doValue << " has no field " << pair.first;
            if (form.boxes.count(pair.first)) {
                if (std::find(sent.begin(), sent.end(), pair) == sent.end())
                    sent.push_back(pair);
                continue;
            }
            const auto given = std::find_if(sent.begin(), sent.end(), [&](const auto& s) { return s.first == pair.first; });
            if (given != sent.end())
                given->second = pair.second;
        }
        std::string body;
        for (const auto& [name, value] : sent)
            body += (body.empty() ? "" : "&") + Escaped(name) + "=" + Escaped(value);
        Step step = OnDB(Posted(body, query));
        step.sameTicket = true;
        return step;
    }
    // One form of the page posted; its answer.
    static BrowserAnswer Submit(const std::string& query, const std::string& doValue, const Fields& filled,
                                const std::string& fid = "")
    {
        const auto answers = AsAdministrator({Filled(Page(query), query, doValue, filled, fid)});
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty())
            return {};
        EXPECT_EQ(answers[0].error, "") << doValue << "\n" << answers[0].body;
        return answers[0];
    }
    // The id in the page's "<p id="done">[Do] [id]</p>".
    static std::string DoneID(const BrowserAnswer& answer)
    {
        const size_t line = answer.body.find("<p id=\"done\">");
        const size_t open = line == std::string::npos ? line : answer.body.find("] [", line);
        const size_t close = open == std::string::npos ? open : answer.body.find("]</p>", open);
        return close == std::string::npos ? "" : answer.body.substr(open + 3, close - open - 3);
    }
    // A database made on DBList with the given columns (type, name).
    std::string MakeDatabase(const std::string& name, const std::vector<std::pair<std::string, std::string>>& columns)
    {
        Fields filled = {{"Name", name}, {"Memo", name + " memo"}};
        for (size_t i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            if (i < columns.size()) {
                filled.push_back({"Type" + n, columns[i].first});
                filled.push_back({"Name" + n, columns[i].second});
            } else {
                filled.push_back({"NoUse" + n, "1"});
            }
        }
        filled.push_back({m_ids["hanako"], "15"});
        const BrowserAnswer answer = Submit("?page=DBList", "Add", filled);
        return DoneID(answer);
    }

    // What the stores hold of a database, one line each, read in a child
    // through the object model: the entry, each field (with the relation a
    // lookup goes through), the views, form views, sorts, relations,
    // totalings, graphs and notification conditions, and the basic access
    // and manager entries of the users and of "All", "User" and "Guest".
    std::vector<std::string> Stored(const std::string& did)
    {
        const std::string out = Home() + "/stored.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
          try {
            RegisterStoredClasses();
            std::ofstream lines(out);
            const auto text = [](HObject* object, const char* name) {
                const char* value = object ? object->GetProperty(name)->GetString() : nullptr;
                return std::string(value ? value : "");
            };
            const auto each = [](HObject* list, const std::function<void(HObject*)>& visit) {
                auto* items = InterfaceOf<HCollection>(list);
                for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();)
                    if (HObject* item = it->GetNext())
                        visit(item);
            };
            const auto values = [](HObject* list) {
                std::string joined;
                auto* vector = InterfaceOf<HVector>(list);
                for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
                    joined += std::string(i ? "," : "") + vector->GetAt(i)->GetString();
                return joined;
            };
            // An access setting as stored: its own readers ask the running
            // system, which this reader has not.
            const auto accessLine = [&](const char* setting, HObject* object) {
                auto* access = dynamic_cast<HRecord*>(object);
                if (!access)
                    return;
                lines << setting;
                for (const char* who : {"All", "User", "Guest"})
                    if (!access->HRecord::GetProperty(who)->IsEmpty())
                        lines << " " << who << "=" << access->HRecord::GetProperty(who)->GetInt();
                for (const auto& [account, id] : m_ids)
                    if (const HValue* level = access->HRecord::GetValue(static_cast<uint32_t>(std::stoul(id)));
                        !level->IsEmpty())
                        lines << " " << account << "=" << level->GetInt();
                lines << "\n";
            };
            HSQLiteDatabase catalogue;
            if (!catalogue.Open((Home() + "/tx5/data/db.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            each(catalogue.GetObject("DB") ? catalogue.GetObject("DB")->GetObject("Databases") : nullptr,
                 [&](HObject* database) {
                     if (std::to_string(database->GetID()) != did)
                         return;
                     lines << "database " << text(database, "Name") << "|" << text(database, "Memo") << "\n";
                     accessLine("EditAccess", database->GetObject("EditAccess"));
                 });
            catalogue.Close(nullptr);
            HSQLiteDatabase store;
            if (!store.Open((Home() + "/tx5/data/db/" + did + ".dbmx").c_str(), 1, nullptr, 10, nullptr))
                return true;
            HObject* inner = store.GetObject("Database");
            lines << "unit " << text(inner, "UnitOption") << "\n";
            std::map<std::string, std::string> fieldNames;
            each(inner->GetObject("Fields"), [&](HObject* field) {
                fieldNames[std::to_string(field->GetID())] = text(field, "Name");
                lines << "field " << text(field, "Name") << " " << text(field, "Type");
                if (HObject* relation = dynamic_cast<HDBField*>(field)->GetLookupRelation())
                    lines << " lookup " << text(relation, "Name");
                lines << "\n";
            });
            const auto names = [&](HObject* list) {
                std::string joined;
                auto* vector = InterfaceOf<HVector>(list);
                for (int32_t i = 0; vector && i < vector->GetCount(); ++i) {
                    const std::string id = vector->GetAt(i)->GetString();
                    joined += std::string(i ? "," : "") + (fieldNames.count(id) ? fieldNames[id] : id);
                }
                return joined;
            };
            each(inner->GetObject("Views"), [&](HObject* view) {
                lines << "view " << text(view, "Name") << ": " << names(view->GetObject("FIDs")) << "\n";
            });
            each(inner->GetObject("FormViews"), [&](HObject* view) {
                lines << "formview " << text(view, "Name") << ": " << names(view->GetObject("FIDs")) << "\n";
            });
            each(inner->GetObject("Sorts"), [&](HObject* sort) {
                lines << "sort " << text(sort, "Name") << ": " << names(sort->GetObject("FIDs")) << " "
                      << values(sort->GetObject("Revs")) << "\n";
            });
            each(inner->GetObject("FieldRelations"), [&](HObject* relation) {
                lines << "relation " << text(relation, "Name") << ": " << fieldNames[text(relation, "FID")] << " = "
                      << text(relation, "RDID") << "/" << text(relation, "RFID") << "\n";
            });
            each(inner->GetObject("Totalings"), [&](HObject* totaling) {
                lines << "totaling " << text(totaling, "Name") << " " << text(totaling, "Type") << " "
                      << fieldNames[text(totaling, "FID")] << " by " << names(totaling->GetObject("SubFIDs")) << "\n";
            });
            each(inner->GetObject("Graphs"), [&](HObject* graph) {
                lines << "graph " << text(graph, "Name") << " " << text(graph, "Type") << " by "
                      << names(graph->GetObject("GroupFIDs")) << "\n";
            });
            HObject* notification = inner->GetObject("Notification");
            each(notification ? notification->GetObject("Conditions") : nullptr, [&](HObject* condition) {
                lines << "condition " << text(condition, "Name") << " " << text(condition, "Subject") << "\n";
            });
            each(notification ? notification->GetObject("Remind") : nullptr, [&](HObject* reminder) {
                lines << "reminder " << text(reminder, "Name") << " " << text(reminder, "Subject") << " "
                      << text(reminder, "FID") << " " << reminder->GetProperty("DaySpanValue")->GetInt() << " "
                      << text(reminder, "DaySpanExpr") << "\n";
            });
            accessLine("Access", inner->GetObject("Access"));
            return store.Close(nullptr);
          } catch (...) {
            return false;
          }
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The stored lines that begin with the prefix.
    std::vector<std::string> StoredOf(const std::string& did, const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : Stored(did))
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
};

using Lines = std::vector<std::string>;

TEST_F(DBDesignPages, TheAdministratorMakesTwoDatabasesAndDesignsOneOnThePages)
{
    // The index links the list; the list makes the databases.
    const auto index = AsAdministrator({Get("QVIndex"), OnDB(Get("DBList"))});
    ASSERT_EQ(index.size(), 2u);
    EXPECT_TRUE(Shows(index[0], "href=\"db.cgi?page=DBList\"")) << index[0].body;
    EXPECT_TRUE(Shows(index[1], "name=\"Cols\"")) << index[1].body;

    // A column named by digits keeps its name.
    const std::string customers = MakeDatabase("顧客", {{"String", "コード"}, {"String", "名前"}, {"Number", "2030"}});
    ASSERT_FALSE(customers.empty());
    EXPECT_EQ(Stored(customers), (Lines{"database 顧客|顧客 memo", "EditAccess hanako=15", "unit 件",
                                        "field コード String", "field 名前 String", "field 2030 Number"}));
    const std::string orders =
        MakeDatabase("受注", {{"String", "顧客コード"}, {"String", "顧客名"}, {"Number", "金額"}});
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(StoredOf(orders, "field"), (Lines{"field 顧客コード String", "field 顧客名 String", "field 金額 Number"}));
    const BrowserAnswer list = Page("?page=DBList");
    EXPECT_TRUE(Shows(list, "<td>" + orders + "</td><td>受注</td>")) << list.body;
    EXPECT_TRUE(Shows(list, "db.cgi?page=DBRecordList&amp;DID=" + orders)) << list.body;

    // A field of every type but the lookup, which needs a relation first;
    // the calculated ones after the fields they calculate with.
    const std::string design = DesignQuery(orders);
    const char* const types[] = {"String",   "Text",       "Number",  "URL",         "Boolean",
                                 "Radio",    "Select",     "User",    "Date",        "Time",
                                 "DateTime", "File",       "Image",   "Numbering",   "TimeSpan",
                                 "AppAddress", "AppFile",  "CountButton", "CheckBoxList"};
    const auto addFields = [&](const std::vector<Fields>& forms) {
        const BrowserAnswer page = Page(design);
        std::vector<Step> adds;
        for (const Fields& filled : forms)
            adds.push_back(Filled(page, design, "FieldAdd", filled));
        const auto answers = AsAdministrator(adds);
        ASSERT_EQ(answers.size(), forms.size());
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i].error, "") << forms[i][0].second << "\n" << answers[i].body.substr(0, 300);
    };
    std::vector<Fields> simple;
    for (const char* type : types) {
        Fields filled = {{"Type", type}, {"Name", std::string("f") + type}, {"Comment", type}};
        const std::string t = type;
        if (t == "Radio" || t == "Select" || t == "CheckBoxList")
            filled.push_back({"Options", "a\r\nb"});
        if (t == "Numbering")
            filled.push_back({"Start", "1"});
        if (t == "TimeSpan")
            filled.push_back({"Unit", "dhm"});
        simple.push_back(filled);
    }
    addFields(simple);
    BrowserAnswer page = Page(design);
    const std::string number = ShownID(page, "field", "fNumber");
    const std::string date = ShownID(page, "field", "fDate");
    ASSERT_FALSE(number.empty() || date.empty()) << page.body;
    addFields({
        {{"Type", "Calc"}, {"Name", "fCalc"}, {"CalcType", "Operation"}, {"Operand1", number}, {"Operator", "Plus"},
         {"Number2", "1"}},
        {{"Type", "TimeCalc"}, {"Name", "fTimeCalc"}, {"CalcType", "Operation"}, {"Operand1", date},
         {"Operator", "Minus"}, {"Operand2", date}, {"Unit", "d"}},
        {{"Type", "CurTimeCalc"}, {"Name", "fCurTimeCalc"}, {"CalcType", "Operation"}, {"CurPattern", "1"},
         {"OperandItem1", date}, {"Operator", "Minus"}, {"Unit", "d"}},
    });
    Lines expected = {"field 顧客コード String", "field 顧客名 String", "field 金額 Number"};
    for (const char* type : types)
        expected.push_back(std::string("field f") + type + " " + type);
    for (const char* type : {"Calc", "TimeCalc", "CurTimeCalc"})
        expected.push_back(std::string("field f") + type + " " + type);
    EXPECT_EQ(StoredOf(orders, "field"), expected);

    // A field renamed and one deleted, each on its own form.
    page = Page(design);
    const std::string text = ShownID(page, "field", "fText");
    const std::string boolean = ShownID(page, "field", "fBoolean");
    ASSERT_FALSE(text.empty() || boolean.empty()) << page.body;
    Submit(design, "FieldModify", {{"Name", "備考"}, {"Comment", "notes"}}, text);
    Submit(design, "FieldDelete", {}, boolean);
    expected[4] = "field 備考 Text";
    expected.erase(expected.begin() + 7);
    EXPECT_EQ(StoredOf(orders, "field"), expected);

    page = Page(design);
    const std::string code = ShownID(page, "field", "顧客コード");
    const std::string name = ShownID(page, "field", "顧客名");
    const std::string amount = ShownID(page, "field", "金額");
    ASSERT_FALSE(code.empty() || name.empty() || amount.empty()) << page.body;

    // A view and a form view, each with two columns.
    const std::string view = DoneID(Submit(design, "ViewAdd", {{"Name", "一覧"}}));
    ASSERT_FALSE(view.empty());
    Submit(design, "ViewModify", {{"VID", view}, {"AID", code}, {"AID", amount}});
    EXPECT_EQ(StoredOf(orders, "view"), Lines{"view 一覧: 顧客コード,金額"});
    const std::string formView = DoneID(Submit(design, "FormViewAdd", {{"Name", "入力"}}));
    ASSERT_FALSE(formView.empty());
    Submit(design, "FormViewModify", {{"FVID", formView}, {"AID", name}, {"AID", amount}});
    const Lines formViews = StoredOf(orders, "formview");
    ASSERT_EQ(formViews.size(), 1u);
    EXPECT_EQ(formViews[0].rfind("formview 入力: ", 0), 0u) << formViews[0];
    EXPECT_NE(formViews[0].find("顧客名"), std::string::npos) << formViews[0];
    EXPECT_NE(formViews[0].find("金額"), std::string::npos) << formViews[0];

    // A sort of two keys, the first descending.
    Submit(design, "SortAdd", {{"Name", "金額順"}, {"FID1", amount}, {"Rev1", "1"}, {"FID2", "CTime"}});
    EXPECT_EQ(StoredOf(orders, "sort"), Lines{"sort 金額順: 金額,CTime 1,0"});

    // The relation to the customers by code, looking up their name; then a
    // lookup field of its own through it.
    const std::string related = design + "&RDID=" + customers;
    page = Page(related);
    const std::string customerCode = ShownID(Page(DesignQuery(customers)), "field", "コード");
    const std::string customerName = ShownID(Page(DesignQuery(customers)), "field", "名前");
    ASSERT_FALSE(customerCode.empty() || customerName.empty());
    const BrowserAnswer relationAdded =
        AsAdministrator({Filled(page, related, "RelationAdd",
                                {{"Name", "顧客"}, {"FID", code}, {"RFID", customerCode}, {"lfid1", name},
                                 {"rlfid1", customerName}})})
            .at(0);
    EXPECT_EQ(relationAdded.error, "") << relationAdded.body;
    const std::string relation = DoneID(relationAdded);
    ASSERT_FALSE(relation.empty()) << relationAdded.body;
    EXPECT_EQ(StoredOf(orders, "relation"), Lines{"relation 顧客: 顧客コード = " + customers + "/" + customerCode});
    EXPECT_EQ(StoredOf(orders, "field 顧客名"), Lines{"field 顧客名 String lookup 顧客"});
    Submit(design, "FieldAdd", {{"Type", "Relation"}, {"Name", "顧客の名前"}, {"RLID", relation}, {"RFID", customerName}});
    EXPECT_EQ(StoredOf(orders, "field 顧客の名前"), Lines{"field 顧客の名前 Relation lookup 顧客"});
    Submit(design, "FieldAdd",
           {{"Type", "String"}, {"Name", "名前の控え"}, {"LU", "1"}, {"RLID", relation}, {"RFID", customerName}});
    EXPECT_EQ(StoredOf(orders, "field 名前の控え"), Lines{"field 名前の控え String lookup 顧客"});

    // A totaling of the amount by code with its graph flag, and a bar graph.
    Submit(design, "TotalingAdd",
           {{"Name", "金額合計"}, {"Type", "Total"}, {"FID", amount}, {"SubFID1", code}, {"Graph1", "1"}, {"SID", "r"}});
    EXPECT_EQ(StoredOf(orders, "totaling"), Lines{"totaling 金額合計 Total 金額 by 顧客コード"});
    Submit(design, "GraphAdd",
           {{"Name", "金額グラフ"}, {"GT", "bar"}, {"GFID1", code}, {"TType1", "Total"}, {"TFID1", amount}, {"SID", "r"}});
    EXPECT_EQ(StoredOf(orders, "graph"), Lines{"graph 金額グラフ bar by 顧客コード"});

    // A notification condition on new records.
    Submit(design, "ConditionAdd", {{"Name", "新しい受注"}, {"Subject", "受注がありました"}, {"Type", "1"}});
    EXPECT_EQ(StoredOf(orders, "condition"), Lines{"condition 新しい受注 受注がありました"});

    // The general settings, with taro as a second manager, and an access
    // entry for every logged-in user.
    Submit(design, "SetGeneral",
           {{"Name", "受注台帳"}, {"Memo", "2030"}, {"UnitOption", "件"}, {"LockTime", "0"}, {m_ids["taro"], "15"}});
    EXPECT_EQ(StoredOf(orders, "database"), Lines{"database 受注台帳|2030"}) << "a memo of digits as typed";
    EXPECT_EQ(StoredOf(orders, "EditAccess"), Lines{"EditAccess hanako=15 taro=15"});
    Submit(design, "SetAccess", {{"Who", "User"}, {"Read", "1"}, {"Write", "1"}});
    EXPECT_EQ(StoredOf(orders, "Access"), Lines{"Access All=15 User=3"});

    // A graph and a condition deleted on their own forms.
    page = Page(design);
    const std::string graph = ShownID(page, "graph", "金額グラフ");
    const std::string condition = ShownID(page, "condition", "新しい受注");
    ASSERT_FALSE(graph.empty() || condition.empty()) << page.body;
    const auto deleted = AsAdministrator({Filled(page, design, "GraphDelete", {}), Filled(page, design, "ConditionDelete", {})});
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].error + deleted[1].error, "") << deleted[0].body << deleted[1].body;
    EXPECT_EQ(StoredOf(orders, "graph"), Lines{});
    EXPECT_EQ(StoredOf(orders, "condition"), Lines{});

    // The page shows what was made.
    page = Page(design);
    for (const std::string& shown : {"view [" + view + "] 一覧", "formview [" + formView + "] 入力",
                                     "relation [" + relation + "] 顧客", std::string("] 金額順"),
                                     std::string("] 金額合計 (Total)")})
        EXPECT_TRUE(Shows(page, shown)) << shown << "\n" << page.body;
}

// A view's columns become a new form view's items and a form view's items
// a new view's columns, through the design page's conversion forms; a
// name already taken is refused and adds nothing.
TEST_F(DBDesignPages, AViewBecomesAFormViewAndAFormViewAView)
{
    const std::string did = MakeDatabase("受注", {{"String", "顧客"}, {"Number", "金額"}, {"Date", "納期"}});
    ASSERT_FALSE(did.empty());
    const std::string design = DesignQuery(did);
    const BrowserAnswer page = Page(design);
    const std::string amount = ShownID(page, "field", "金額");
    const std::string due = ShownID(page, "field", "納期");
    ASSERT_FALSE(amount.empty() || due.empty()) << page.body;
    const std::string view = DoneID(Submit(design, "ViewAdd", {{"Name", "一覧"}}));
    ASSERT_FALSE(view.empty());
    Submit(design, "ViewModify", {{"VID", view}, {"AID", due}, {"AID", amount}});
    ASSERT_EQ(StoredOf(did, "view"), Lines{"view 一覧: 納期,金額"});

    // The form view lists the view's columns in the view's order.
    const std::string formView = DoneID(Submit(design, "RtoF", {{"VID", view}, {"Name", "入力"}}));
    ASSERT_FALSE(formView.empty());
    EXPECT_EQ(StoredOf(did, "formview"), Lines{"formview 入力: 納期,金額"});
    EXPECT_TRUE(Shows(Page(design), "formview [" + formView + "] 入力")) << formView;

    // And back: a new view of the form view's items, in its order.
    const std::string back = DoneID(Submit(design, "FtoR", {{"VID", formView}, {"Name", "一覧2"}}));
    ASSERT_FALSE(back.empty());
    EXPECT_NE(back, view);
    EXPECT_EQ(StoredOf(did, "view"), (Lines{"view 一覧: 納期,金額", "view 一覧2: 納期,金額"}));

    // Names already taken.
    const std::vector<std::string> before = Stored(did);
    const BrowserAnswer converting = Page(design);
    const auto refused = AsAdministrator({Filled(converting, design, "RtoF", {{"VID", view}, {"Name", "入力"}}),
                                          Filled(converting, design, "FtoR", {{"VID", formView}, {"Name", "一覧"}})});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_TRUE(refused[0].error == "13850" || refused[0].error == "13750") << refused[0].body.substr(0, 300);
    EXPECT_TRUE(refused[1].error == "13850" || refused[1].error == "13750") << refused[1].body.substr(0, 300);
    EXPECT_EQ(Stored(did), before);
}

class DBDesignPagesRefusals : public DBDesignPages {
protected:
    void SetUp() override
    {
        DBDesignPages::SetUp();
        did = MakeDatabase("受注", {{"String", "顧客"}, {"Number", "金額"}});
        ASSERT_FALSE(did.empty());
        before = Stored(did);
        const BrowserAnswer page = Page(DesignQuery(did));
        amount = ShownID(page, "field", "金額");
        ASSERT_FALSE(amount.empty()) << page.body;
    }
    // Each changing form of the design page with what a user fills in, and
    // the code that refuses a user without the design right: the field
    // edits answer as every other user's data does, the rest with the
    // database edit check's own code.
    struct Change {
        std::string doValue;
        Fields filled;
        std::string refused;
    };
    std::vector<Change> Changes() const
    {
        return {
            {"FieldAdd", {{"Type", "String"}, {"Name", "x"}}, "10103"},
            {"FieldModify", {{"Name", "y"}}, "10103"},
            {"FieldDelete", {}, "10103"},
            {"ViewAdd", {{"Name", "v"}}, "13776"},
            {"FormViewAdd", {{"Name", "fv"}}, "13776"},
            {"SortAdd", {{"Name", "s"}, {"FID1", amount}}, "13776"},
            {"TotalingAdd", {{"Name", "t"}, {"Type", "Count"}, {"FID", amount}, {"SubFID1", amount}}, "13776"},
            {"GraphAdd", {{"Name", "g"}, {"GT", "bar"}, {"GFID1", amount}, {"TType1", "Count"}}, "13776"},
            {"ConditionAdd", {{"Name", "n"}, {"Subject", "s"}}, "13776"},
            {"ReminderAdd", {{"Name", "r"}, {"Subject", "s"}, {"DaySpanValue", "2"}}, "13776"},
            {"SetGeneral", {{"Name", "z"}, {m_ids.at("taro"), "15"}}, "13776"},
            {"SetAccess", {{"Who", "User"}, {"Read", "1"}}, "13776"},
            {"RtoF", {{"Name", "f2"}}, "13776"},
            {"FtoR", {{"Name", "v2"}}, "13776"},
        };
    }
    // The field forms are those of the field "金額".
    std::string FieldOf(const Change& change) const
    {
        return change.doValue == "FieldModify" || change.doValue == "FieldDelete" ? amount : "";
    }

    std::string did, amount;
    std::vector<std::string> before;
};

// A reminder set on the design page is stored among the database's
// reminders with its date, days and direction; the subject preview puts
// the database's name where the subject says "%L", and changes nothing.
TEST_F(DBDesignPagesRefusals, AReminderIsSetAndASubjectPreviewedOnTheDesignPage)
{
    const std::string design = DesignQuery(did);
    Submit(design, "ReminderAdd",
           {{"Name", "期限"}, {"Subject", "期限です"}, {"FID", "CTime"}, {"DaySpanValue", "3"}, {"DaySpanExpr", "DA"}});
    EXPECT_EQ(StoredOf(did, "reminder"), Lines{"reminder 期限 期限です CTime 3 DA"});
    const std::vector<std::string> stored = Stored(did);
    const BrowserAnswer page = Page(design);
    EXPECT_TRUE(Shows(page, "] 期限</li>")) << page.body;
    const auto previewed = AsAdministrator({Filled(page, design, "Preview", {{"Subject", "%L の期限"}})});
    ASSERT_EQ(previewed.size(), 1u);
    const BrowserAnswer& preview = previewed[0];
    EXPECT_EQ(preview.error, "") << preview.body.substr(0, 300);
    EXPECT_TRUE(Shows(preview, "<p id=\"previewsubject\">受注 の期限</p>")) << preview.body;
    EXPECT_EQ(Stored(did), stored);
}

TEST_F(DBDesignPagesRefusals, AUserWithoutTheDesignRightIsRefusedAndChangesNothing)
{
    // taro sees no design; each form, posted with his session's form key
    // (from the list page), is refused.
    const std::string design = DesignQuery(did);
    const BrowserAnswer adminPage = Page(design);
    std::vector<Step> steps = {Login("taro", "secret1"), OnDB({"GET", design}), OnDB(Get("DBList"))};
    for (const Change& change : Changes()) {
        Step step = Filled(adminPage, design, change.doValue, change.filled, FieldOf(change));
        step.form = "?page=DBList";
        steps.push_back(step);
    }
    const auto answers = Browse(steps);
    ASSERT_EQ(answers.size(), steps.size());
    EXPECT_TRUE(Shows(answers[1], "id=\"refused\"")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[1], "name=\"Do\"")) << answers[1].body;
    for (size_t i = 3; i < answers.size(); ++i) {
        const Change change = Changes()[i - 3];
        EXPECT_EQ(answers[i].error, change.refused) << change.doValue << "\n" << answers[i].body.substr(0, 300);
        EXPECT_TRUE(Shows(answers[i], "Error code: " + change.refused)) << answers[i].body.substr(0, 300);
    }
    EXPECT_EQ(Stored(did), before);
}

TEST_F(DBDesignPagesRefusals, APostWithoutTheFormKeyOrALinkChangesNothing)
{
    const std::string design = DesignQuery(did);
    const BrowserAnswer page = Page(design);
    std::vector<Step> steps;
    for (const Change& change : Changes()) {
        Step posted = Filled(page, design, change.doValue, change.filled, FieldOf(change));
        posted.form.clear();
        posted.sameTicket = false;
        steps.push_back(posted);
        // The same as a link.
        steps.push_back(OnDB({"GET", "?" + posted.body}));
    }
    const auto answers = AsAdministrator(steps);
    ASSERT_EQ(answers.size(), steps.size());
    // A refused link shows the error page in the body.
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i].error == "14011" || (i % 2 && Shows(answers[i], "Error code: 14011")))
            << Changes()[i / 2].doValue << (i % 2 ? " as a link" : " posted") << "\n" << answers[i].body.substr(0, 300);
    EXPECT_EQ(Stored(did), before);
    // The database list's own form is guarded too.
    const auto listed = AsAdministrator({OnDB({"POST", "", "page=DBList&rw=dio&Do=Add&ID=0&Name=x&Cols=1&Type1=String&Name1=a"}),
                                         OnDB(Get("DBList"))});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].error, "14011") << listed[0].body;
    EXPECT_FALSE(Shows(listed[1], "<td>x</td>")) << listed[1].body;
}

} // namespace
} // namespace browser_tests
