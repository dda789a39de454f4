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

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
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

// One form of a page: where it goes, the hidden fields with their values
// and the names of all its fields.
struct DesignPageForm {
    bool found = false;
    std::map<std::string, std::string> hidden;
    std::set<std::string> names;
};

// The form whose hidden "Do" is doValue (and, when given, whose hidden
// "FID" is fid).
DesignPageForm FormOnPage(const std::string& body, const std::string& doValue, const std::string& fid = "")
{
    DesignPageForm form;
    const std::regex formText("<form[^>]*method=\"post\"[^>]*>([\\s\\S]*?)</form>");
    const std::regex hidden("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">");
    const std::regex named("name=\"([^\"]+)\"");
    for (std::sregex_iterator it(body.begin(), body.end(), formText), end; it != end; ++it) {
        const std::string text = (*it)[1];
        if (text.find("name=\"Do\" value=\"" + doValue + "\"") == std::string::npos ||
            (!fid.empty() && text.find("name=\"FID\" value=\"" + fid + "\"") == std::string::npos))
            continue;
        form.found = true;
        for (std::sregex_iterator h(text.begin(), text.end(), hidden); h != end; ++h)
            form.hidden[(*h)[1]] = (*h)[2];
        for (std::sregex_iterator n(text.begin(), text.end(), named); n != end; ++n)
            form.names.insert((*n)[1]);
        form.hidden.erase("csrf_ticket");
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
        std::string body;
        for (const auto& [name, value] : form.hidden)
            body += (body.empty() ? "" : "&") + Escaped(name) + "=" + Escaped(value);
        for (const auto& [name, value] : filled) {
            EXPECT_TRUE(form.names.count(name)) << doValue << " has no field " << name;
            body += "&" + Escaped(name) + "=" + Escaped(value);
        }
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
    static std::string DoneID(const BrowserAnswer& answer)
    {
        std::smatch found;
        return std::regex_search(answer.body, found, std::regex("<p id=\"done\">\\[[A-Za-z]+\\] \\[([0-9]*)\\]</p>"))
                   ? std::string(found[1])
                   : "";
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
            HSQLiteDatabase catalogue;
            if (!catalogue.Open((Home() + "/tx5/data/db.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            each(catalogue.GetObject("DB") ? catalogue.GetObject("DB")->GetObject("Databases") : nullptr,
                 [&](HObject* database) {
                     if (std::to_string(database->GetID()) == did)
                         lines << "database " << text(database, "Name") << "|" << text(database, "Memo") << "\n";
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
            for (const char* setting : {"Access", "EditAccess"}) {
                HObject* access = inner->GetObject(setting);
                if (!access)
                    continue;
                lines << setting;
                for (const char* who : {"All", "User", "Guest"})
                    if (!access->GetProperty(who)->IsEmpty())
                        lines << " " << who << "=" << access->GetProperty(who)->GetInt();
                for (const auto& [account, id] : m_ids)
                    if (auto* record = dynamic_cast<HRecord*>(access);
                        record && !record->GetValue(static_cast<uint32_t>(std::stoul(id)))->IsEmpty())
                        lines << " " << account << "="
                              << record->GetValue(static_cast<uint32_t>(std::stoul(id)))->GetInt();
                lines << "\n";
            }
            return store.Close(nullptr);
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

    const std::string customers = MakeDatabase("顧客", {{"String", "コード"}, {"String", "名前"}});
    ASSERT_FALSE(customers.empty());
    EXPECT_EQ(Stored(customers), (Lines{"database 顧客|顧客 memo", "unit 件", "field コード String",
                                        "field 名前 String", "EditAccess hanako=15"}));
    const std::string orders =
        MakeDatabase("受注", {{"String", "顧客コード"}, {"String", "顧客名"}, {"Number", "金額"}});
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(StoredOf(orders, "field"), (Lines{"field 顧客コード String", "field 顧客名 String", "field 金額 Number"}));
    const BrowserAnswer list = Page("?page=DBList");
    EXPECT_TRUE(Shows(list, "<td>" + orders + "</td><td>受注</td>")) << list.body;
    EXPECT_TRUE(Shows(list, "db.cgi?page=DBRecordList&amp;DID=" + orders)) << list.body;

    // A field of every type but the lookup, which needs a relation first.
    const std::string design = DesignQuery(orders);
    const char* const types[] = {"String", "Text",     "Number",    "URL",     "Boolean",     "Radio",
                                 "Select", "User",     "Date",      "Time",    "DateTime",    "File",
                                 "Image",  "Calc",     "Numbering", "TimeSpan", "TimeCalc",   "AppAddress",
                                 "AppFile", "CountButton", "CurTimeCalc", "CheckBoxList"};
    {
        const BrowserAnswer page = Page(design);
        std::vector<Step> adds;
        for (const char* type : types) {
            Fields filled = {{"Type", type}, {"Name", std::string("f") + type}, {"Comment", type}};
            if (std::string(type) == "Radio" || std::string(type) == "Select" || std::string(type) == "CheckBoxList")
                filled.push_back({"Options", "a\r\nb"});
            adds.push_back(Filled(page, design, "FieldAdd", filled));
        }
        const auto answers = AsAdministrator(adds);
        ASSERT_EQ(answers.size(), std::size(types));
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i].error, "") << types[i] << "\n" << answers[i].body.substr(0, 300);
    }
    Lines expected = {"field 顧客コード String", "field 顧客名 String", "field 金額 Number"};
    for (const char* type : types)
        expected.push_back(std::string("field f") + type + " " + type);
    EXPECT_EQ(StoredOf(orders, "field"), expected);

    // A field renamed and one deleted, each on its own form.
    BrowserAnswer page = Page(design);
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
    EXPECT_EQ(StoredOf(orders, "sort"), Lines{"sort 金額順: 金額,CTime 1,"});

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
    EXPECT_EQ(StoredOf(orders, "database"), Lines{"database 受注台帳|2030"});
    EXPECT_EQ(StoredOf(orders, "EditAccess"), Lines{"EditAccess hanako=15 taro=15"});
    Submit(design, "SetAccess", {{"Who", "User"}, {"Read", "1"}, {"Write", "1"}});
    EXPECT_EQ(StoredOf(orders, "Access"), Lines{"Access All=15 User=3"});

    // The page shows what was made.
    page = Page(design);
    for (const std::string& shown : {"view [" + view + "] 一覧", "formview [" + formView + "] 入力",
                                     "relation [" + relation + "] 顧客", std::string("] 金額順"),
                                     std::string("] 金額合計 (Total)"), std::string("] 金額グラフ (bar)"),
                                     std::string("] 新しい受注")})
        EXPECT_TRUE(Shows(page, shown)) << shown << "\n" << page.body;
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
    // Each changing form of the design page with what a user fills in.
    std::vector<std::pair<std::string, Fields>> Changes() const
    {
        return {
            {"FieldAdd", {{"Type", "String"}, {"Name", "x"}}},
            {"FieldModify", {{"Name", "y"}}},
            {"FieldDelete", {}},
            {"ViewAdd", {{"Name", "v"}}},
            {"FormViewAdd", {{"Name", "fv"}}},
            {"SortAdd", {{"Name", "s"}, {"FID1", amount}}},
            {"TotalingAdd", {{"Name", "t"}, {"Type", "Count"}, {"FID", amount}, {"SubFID1", amount}}},
            {"GraphAdd", {{"Name", "g"}, {"GT", "bar"}, {"GFID1", amount}, {"TType1", "Count"}}},
            {"ConditionAdd", {{"Name", "n"}, {"Subject", "s"}}},
            {"SetGeneral", {{"Name", "z"}, {m_ids.at("taro"), "15"}}},
            {"SetAccess", {{"Who", "User"}, {"Read", "1"}}},
        };
    }

    std::string did, amount;
    std::vector<std::string> before;
};

TEST_F(DBDesignPagesRefusals, AUserWithoutTheDesignRightIsRefusedAndChangesNothing)
{
    // taro sees no design; each form, posted with his session's form key
    // (from the list page), is refused.
    const std::string design = DesignQuery(did);
    const BrowserAnswer adminPage = Page(design);
    std::vector<Step> steps = {Login("taro", "secret1"), OnDB({"GET", design}), OnDB(Get("DBList"))};
    for (const auto& [doValue, filled] : Changes()) {
        Step step = Filled(adminPage, design, doValue, filled, doValue.rfind("Field", 0) == 0 && doValue != "FieldAdd" ? amount : "");
        step.form = "?page=DBList";
        steps.push_back(step);
    }
    const auto answers = Browse(steps);
    ASSERT_EQ(answers.size(), steps.size());
    EXPECT_TRUE(Shows(answers[1], "id=\"refused\"")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[1], "name=\"Do\"")) << answers[1].body;
    for (size_t i = 3; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].error, "10103") << Changes()[i - 3].first << "\n" << answers[i].body.substr(0, 300);
        EXPECT_TRUE(Shows(answers[i], "Error code: 10103")) << answers[i].body.substr(0, 300);
    }
    EXPECT_EQ(Stored(did), before);
}

TEST_F(DBDesignPagesRefusals, APostWithoutTheFormKeyOrALinkChangesNothing)
{
    const std::string design = DesignQuery(did);
    const BrowserAnswer page = Page(design);
    std::vector<Step> steps;
    for (const auto& [doValue, filled] : Changes()) {
        Step posted = Filled(page, design, doValue, filled, doValue.rfind("Field", 0) == 0 && doValue != "FieldAdd" ? amount : "");
        posted.form.clear();
        posted.sameTicket = false;
        steps.push_back(posted);
        // The same as a link.
        steps.push_back(OnDB({"GET", "?" + posted.body}));
    }
    const auto answers = AsAdministrator(steps);
    ASSERT_EQ(answers.size(), steps.size());
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].error, "14011") << Changes()[i / 2].first << (i % 2 ? " as a link" : " posted") << "\n"
                                             << answers[i].body.substr(0, 300);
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
