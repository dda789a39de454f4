// The project objects as templates read them: Gantt spans (checked against
// Python's datetime), task status, paths, link HTML, member names, the
// document's last change, the project's name and notified lists, and the
// classes surviving a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "ProjectTestSupport.h"
#include "PythonReference.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/HProjectNotifiedCollection.h"
#include "QVObject/project/HProjectTaskRelation.h"
#include "QVObject/project/ProjectGanttSpans.h"
#include "QVObject/project/ProjectLinkTexts.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

// A property without text yields a null string, which std::string cannot be built from, so it
// becomes "". A check against "" therefore passes for a missing property as well as for an empty
// one.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// "-" for an empty span, else its number.
std::string Span(HObject* object, const char* name)
{
    // An empty value and a stored zero are different answers here: the first gives "-", the second
    // "0", and the tests rely on telling them apart.
    const HValue* value = object->GetProperty(name);
    return value->IsEmpty() ? "-" : std::to_string(value->GetInt());
}

// Writes a date without leading zeros, such as 2024-6-15, and the none date as "-". The text
// labels failures and is also the input format of the Python reference, so a change here must be
// matched in that script.
std::string DateText(const HDate& date)
{
    return date.year == HDate::kNoYear ? "-"
                                       : std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
                                             std::to_string(date.day);
}

class ProjectObjectTest : public ProjectTest {
protected:
    // The base set-up has to run first, because the task is hung directly below the plan that it
    // provides.
    void SetUp() override
    {
        ProjectTest::SetUp();
        task = NewTask(plan, plan, "Draw");
    }

    // The request's date is 2024-06-15 in Tokyo, UTC and New York.
    static constexpr int32_t kJune15 = 1718452800;

    // Sets the window that the span properties are computed for. The window is made of whole
    // calendar months, starting with the month of the date: 17 March 2024 with 3 months runs from
    // 1 March to 31 May, 92 days.
    void View(HObject* object, const HValue& viewDate, int months)
    {
        object->SetProperty("ViewDate", viewDate);
        object->SetProperty("ViewMonth", HValue().SetInt(months));
    }
    // Sets a date property, or removes it for the none date.
    static void SetDate(HObject* object, const char* name, const HDate& date)
    {
        object->SetProperty(name, date.year == HDate::kNoYear ? HValue() : HValue().SetDate(date));
    }

    // Made anew by SetUp for each test, directly below the project and without an actual start or
    // finish.
    HProjectTask* task = nullptr;
};

// PreSpan counts the view's days before the planned period, Span those inside it and PostSpan
// those after it, so the three add up to the view. For 10 to 20 April: 31 days of March plus 9 of
// April give 40, both end days count for 11, and 10 of April plus 31 of May give 41; together 92.
TEST_F(ProjectObjectTest, SpansCoverTheViewWhereTheRulesSaySo)
{
    system.requestTime = kJune15;
    // A part without days is expected as an empty value, not as 0. A period wholly before the view
    // leaves the 92 days to PostSpan, one wholly after it leaves them to PreSpan, and one reaching
    // over both edges is cut to the view.
    const struct {
        HDate set, end;
        const char* pre;
        const char* span;
        const char* post;
    } cases[] = {
        // March to May 2024 (92 days); the middle month holds the task.
        {Day(2024, 4, 10), Day(2024, 4, 20), "40", "11", "41"},
        {Day(2024, 1, 1), Day(2024, 2, 10), "-", "-", "92"},
        {Day(2024, 7, 1), Day(2024, 8, 1), "92", "-", "-"},
        {Day(2024, 4, 1), Day(2024, 5, 31), "31", "61", "-"},
        {Day(2024, 3, 1), Day(2024, 3, 5), "-", "5", "87"},
        {Day(2024, 2, 1), Day(2024, 6, 1), "-", "92", "-"},
    };
    for (const auto& c : cases) {
        SetDate(task, "SetDate", c.set);
        SetDate(task, "EndDate", c.end);
        // A day in the middle of the month shows that the view still starts on the 1st. Counted
        // from 17 March, the first case would have 24 days before the task instead of 40.
        View(task, DateValue(2024, 3, 17), 3);
        EXPECT_EQ(Span(task, "PreSpan"), c.pre) << DateText(c.set);
        EXPECT_EQ(Span(task, "Span"), c.span) << DateText(c.set);
        EXPECT_EQ(Span(task, "PostSpan"), c.post) << DateText(c.set);
    }
}

// The R properties do the same for the actual period. With no finish stored, today's date closes
// the period, which is why the request time is fixed first.
TEST_F(ProjectObjectTest, ActualSpansRunToTodayWhileUnfinished)
{
    system.requestTime = kJune15;
    View(task, DateValue(2024, 6, 1), 1);
    // A task that has not started has no actual period, so the 30 days of June all fall to
    // RPreSpan and the other two stay empty.
    EXPECT_EQ(Span(task, "RPreSpan"), "30");
    EXPECT_EQ(Span(task, "RSpan"), "-");
    EXPECT_EQ(Span(task, "RPostSpan"), "-");
    // Started on 10 June and still open on the 15th: 9 days before, 10 to 15 June counted
    // inclusively as 6, and 15 left, again 30 in total.
    task->SetProperty("Start", DateValue(2024, 6, 10));
    EXPECT_EQ(Span(task, "RPreSpan"), "9");
    EXPECT_EQ(Span(task, "RSpan"), "6");
    EXPECT_EQ(Span(task, "RPostSpan"), "15");
}

// Reference: Python's datetime and calendar (fixtures/gantt_spans.py), on a
// table of edges and on random periods around a three-year window.
TEST_F(ProjectObjectTest, SpansMatchPythonDatetime)
{
    // One input for the reference: the view, then the planned period (set, end) and the actual one
    // (start, finish).
    struct Case {
        HDate view;
        int months;
        HDate set, end, start, finish;
    };
    // The fixed cases cover a view date on the leap day, a view across the turn of the year,
    // missing dates at either end of a period, a view of zero months and one longer than a year.
    std::vector<Case> cases = {
        {Day(2024, 2, 29), 1, Day(2024, 2, 1), Day(2024, 2, 29), Day(2024, 2, 29),
         Day(2024, 2, 29)},
        {Day(2023, 12, 5), 2, Day(2023, 11, 30), Day(2024, 1, 1), Day(2024, 1, 31),
         Day(2024, 1, 31)},
        {Day(2023, 11, 1), 3, HDate::None(), Day(2023, 12, 1), Day(2023, 11, 1), Day(2023, 11, 1)},
        {Day(2024, 1, 1), 0, Day(2024, 1, 31), HDate::None(), HDate::None(), Day(2024, 1, 1)},
        {Day(2024, 11, 20), 14, Day(2025, 6, 6), Day(2026, 1, 1), Day(2025, 2, 2),
         Day(2026, 1, 31)},
    };
    // The fixed seed repeats the same cases on each run with the same standard library, so a
    // reported case number can be looked up again.
    std::mt19937 random(20240615);
    auto someDate = [&random]() {
        std::uniform_int_distribution<int> year(2023, 2025), month(1, 12), day(1, 31);
        const int y = year(random), m = month(random);
        // The day is drawn up to 31 and cut to the length of the month, so the date exists: 31
        // drawn for February 2023 becomes the 28th. This also makes month ends, where counting is
        // delicate, come up more often.
        return Day(y, m, std::min(day(random), GetDaysInMonth(y, m)));
    };
    for (int i = 0; i < 400; ++i) {
        // Braced initialisers are evaluated from left to right, so the random draws go to the
        // fields in a defined order. The month count may be 0, which gives an empty view.
        Case c{someDate(), std::uniform_int_distribution<int>(0, 5)(random), someDate(), someDate(), someDate(),
               someDate()};
        // Random pairs are put in order, so the generated periods do not end before they begin;
        // reversed dates are checked in ImpossibleDatesCountNoDays.
        if (c.end.Compare(c.set) < 0)
            std::swap(c.set, c.end);
        if (c.finish.Compare(c.start) < 0)
            std::swap(c.start, c.finish);
        // Every fifth case loses its start but keeps its finish. Doing this after the swap keeps
        // the none date in start; before it, the swap could have moved it to finish.
        if (i % 5 == 0)
            c.start = HDate::None();
        cases.push_back(c);
    }
    // The input of all cases is gathered first, so that Python is started once and not 400 times
    // and more.
    std::ostringstream input;
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        // One line per case with six fields, for instance "2024-2-29 1 2024-2-1 2024-2-29
        // 2024-2-29 2024-2-29" for the first. The field order is part of the agreement with the
        // script.
        input << DateText(c.view) << ' ' << c.months << ' ' << DateText(c.set) << ' ' << DateText(c.end) << ' '
              << DateText(c.start) << ' ' << DateText(c.finish) << '\n';
        // The finish is stored; an unfinished task would use today instead.
        SetDate(task, "SetDate", c.set);
        SetDate(task, "EndDate", c.end);
        SetDate(task, "Start", c.start);
        SetDate(task, "Finish", c.finish);
        View(task, HValue().SetDate(c.view), c.months);
        std::string line;
        // The six spans are joined by single spaces in this order and compared as whole lines, so
        // the script has to print them in the same order with "-" for the empty ones.
        for (const char* name : {"PreSpan", "Span", "PostSpan", "RPreSpan", "RSpan", "RPostSpan"})
            line += (line.empty() ? "" : " ") + Span(task, name);
        ours.push_back(line);
    }
    std::istringstream reference(RunPythonReference("gantt_spans.py", input.str()));
    std::string expected;
    for (size_t i = 0; i < ours.size(); ++i) {
        // Output that is too short ends the test here; going on would compare the remaining cases
        // with text that does not belong to them.
        ASSERT_TRUE(std::getline(reference, expected)) << "reference stopped at " << i;
        EXPECT_EQ(ours[i], expected) << "case " << i;
    }
}

// The day counters answer 0 for a date that is not in the calendar, for the none date and for a
// reversed pair. They neither roll over into the next month nor go negative.
TEST_F(ProjectObjectTest, ImpossibleDatesCountNoDays)
{
    // The fields are filled in directly, so the impossible values reach the counters as they
    // stand.
    const HDate february30{2024, 2, 30};
    const HDate month13{2024, 13, 1};
    EXPECT_EQ(InclusiveDays(Day(2024, 2, 1), february30), 0);
    EXPECT_EQ(ExclusiveDays(month13, Day(2025, 1, 1)), 0);
    EXPECT_EQ(InclusiveDays(HDate::None(), Day(2025, 1, 1)), 0);
    EXPECT_EQ(InclusiveDays(Day(2024, 2, 2), Day(2024, 2, 1)), 0);
    // Without a view date the view has no days at all.
    View(task, HValue(), 1);
    // The task has not started, so RPreSpan is the length of the whole view. That length is the
    // number 0 here, not an empty value.
    EXPECT_EQ(Span(task, "RPreSpan"), "0");
    // A text is not taken for a date, even if it looks like a year, and behaves like a missing
    // view date.
    View(task, HValue().SetString("2024"), 1);
    EXPECT_EQ(Span(task, "RPreSpan"), "0");
}

// The first rule that applies decides. Row 1 is marked late and has a finish: Finish wins. Row 2
// lies wholly in the future, yet the Late mark decides.
TEST_F(ProjectObjectTest, StatusFollowsMarksThenDates)
{
    system.requestTime = kJune15;
    // Without marks, today (15 June) is compared. An end on the 14th is late even if started, a
    // planned start on the 14th without an actual one is late, and one on the 15th still has no
    // status. A started task is OK up to its end date; with no end date it counts as late.
    const struct {
        const char* setDate;
        const char* endDate;
        const char* start;
        const char* finish;
        const char* late;
        const char* status;
    } cases[] = {
        {"2024-6-1", "2024-6-10", "2024-6-1", "2024-6-10", "1", "Finish"},
        {"2024-6-20", "2024-6-30", "", "", "1", "Late"},
        {"2024-6-1", "2024-6-14", "2024-6-1", "", "", "Late"},
        {"2024-6-15", "2024-6-30", "", "", "", ""},
        {"2024-6-14", "2024-6-30", "", "", "", "Late"},
        {"2024-6-14", "2024-6-30", "2024-6-14", "", "", "OK"},
        {"2024-6-14", "", "2024-6-14", "", "", "Late"},
    };
    auto parse = [](const char* text) {
        int y = 0, m = 0, d = 0;
        // An empty text gives no three numbers, so the value stays empty and setting it removes
        // the date left by the previous row.
        return std::sscanf(text, "%d-%d-%d", &y, &m, &d) == 3 ? DateValue(y, m, d) : HValue();
    };
    for (const auto& c : cases) {
        task->SetProperty("SetDate", parse(c.setDate));
        task->SetProperty("EndDate", parse(c.endDate));
        task->SetProperty("Start", parse(c.start));
        task->SetProperty("Finish", parse(c.finish));
        // The mark is taken away again where a row has none; otherwise the Late of the first two
        // rows would decide the later ones.
        task->SetProperty("Late", *c.late ? HValue().SetInt(1) : HValue());
        EXPECT_EQ(Text(task, "Status"), c.status) << c.setDate << " " << c.endDate << " " << c.start;
    }
}

// Enable is on from the start and Child is off. Setting a value turns a flag on and an empty value
// turns it off.
TEST_F(ProjectObjectTest, ViewFlagsAreSetByAnyNumberAndNeverStored)
{
    EXPECT_EQ(task->GetProperty("Enable")->GetInt(), 1);
    EXPECT_TRUE(task->GetProperty("Child")->IsEmpty());
    // What counts is that there is a value, not which one: 0 reads back as 1, and so does the text
    // set for Next below.
    task->SetProperty("Child", HValue().SetInt(0));
    task->SetProperty("Enable", HValue());
    task->SetProperty("Next", HValue().SetString("x"));
    EXPECT_EQ(task->GetProperty("Child")->GetInt(), 1);
    EXPECT_TRUE(task->GetProperty("Enable")->IsEmpty());
    EXPECT_EQ(task->GetProperty("Next")->GetInt(), 1);
    EXPECT_EQ(Text(task, "Class"), "ProjectTask");
    // The flags and the view date are answered by GetProperty but are missing from the property
    // list, so showing a task does not alter its stored properties.
    EXPECT_TRUE(task->GetProperties().Find("Child") == nullptr);
    EXPECT_TRUE(task->GetProperties().Find("ViewDate") == nullptr);
}

// PathString starts with the project and joins with backslashes, while PathWay leaves the project
// out and joins with " > ". A task directly below the project therefore has just its own name as
// PathWay.
TEST_F(ProjectObjectTest, PathsJoinTheNamesFromTheProjectDown)
{
    HProjectTheme* outer = NewTheme(plan, plan, "Outer");
    HProjectTheme* inner = NewTheme(plan, outer, "Inner");
    HProjectTask* deep = NewTask(plan, inner, "Deep");
    EXPECT_EQ(Text(deep, "PathString"), "Plan\\Outer\\Inner\\Deep");
    EXPECT_EQ(Text(deep, "PathWay"), "Outer > Inner > Deep");
    EXPECT_EQ(Text(task, "PathWay"), "Draw");
    EXPECT_EQ(Text(plan, "PathString"), "Plan");
}

// The project looks its name up by PID in the project list at the time of reading, so a rename of
// the entry shows at once.
TEST_F(ProjectObjectTest, ProjectNameComesFromItsEntry)
{
    EXPECT_EQ(Text(plan, "Name"), "Plan");
    projects->GetByID(Pid(plan))->SetProperty("Name", "Renamed");
    EXPECT_EQ(Text(plan, "Name"), "Renamed");
    // With a PID that has no entry the name is an empty value; the name read before is not kept.
    plan->SetProperty("PID", HValue().SetInt(99999));
    EXPECT_TRUE(plan->GetProperty("Name")->IsEmpty());
}

// Link is the anchor with icon and name, Path is the separator with icon and name but no anchor,
// and LinkPath is the separator followed by the anchor.
TEST_F(ProjectObjectTest, LinksEscapeTheNameAndFollowTheAlignmentSwitch)
{
    // The project number in the link is the request's pPID as given, here 12, and not the plan's
    // own number.
    Request({{"IMG_PATH", "/img"}, {"TASK_IMAGE_FILE", "task16.png"}, {"pPID", "12"}});
    task->SetProperty("Name", "a<b & \"c\"");
    const std::string id = std::to_string(task->GetID());
    const std::string anchor = "<a href=\"qv.cgi?page=ProjectTaskView&ppid=12&pkid=" + id + "&cp=plv&sp=\">";
    EXPECT_EQ(Text(task, "Link"),
              anchor + "<img src=\"/img/task16.png\" align=\"absmiddle\">a&lt;b &amp; &quot;c&quot;</a>");
    EXPECT_EQ(Text(task, "Path"), " &gt; <img src=\"/img/task16.png\" align=\"absmiddle\">a&lt;b &amp; &quot;c&quot;");
    Request({{"IMG_PATH", "/img"}, {"TASK_IMAGE_FILE", "task16.png"}, {"pPID", "12"}, {"NO_ABSMIDDLE", "1"}});
    EXPECT_EQ(Text(task, "Link"), anchor + "<img src=\"/img/task16.png\">a&lt;b &amp; &quot;c&quot;</a>");
    // With the alignment switch set, the task's LinkPath carries border="0" on the image, whereas
    // its Link has neither attribute.
    EXPECT_EQ(Text(task, "LinkPath"),
              " &gt; " + anchor + "<img src=\"/img/task16.png\" border=\"0\">a&lt;b &amp; &quot;c&quot;</a>");
}

// A theme's path is its parent's path followed by its own part, so the outer theme comes first,
// and each name is escaped separately.
TEST_F(ProjectObjectTest, ThemePathsCarryTheParentsPath)
{
    HProjectTheme* outer = NewTheme(plan, plan, "Outer");
    HProjectTheme* inner = NewTheme(plan, outer, "In<ner");
    // No theme icon is named, so the default theme16.png is used. The folder may be relative and
    // is written out as it came.
    Request({{"IMG_PATH", "img"}, {"pPID", "7"}});
    EXPECT_EQ(Text(inner, "Path"), " &gt; <img src=\"img/theme16.png\" align=\"absmiddle\">Outer &gt; <img "
                                   "src=\"img/theme16.png\" align=\"absmiddle\">In&lt;ner");
    const std::string outerID = std::to_string(outer->GetID());
    // The theme's number appears twice in its link, as pos and as ptid.
    EXPECT_EQ(Text(outer, "LinkPath"), " &gt; <a href=\"qv.cgi?page=ProjectThemeView&ppid=7&pos=" + outerID +
                                           "&ptid=" + outerID +
                                           "&cp=plv&sp=\"><img src=\"img/theme16.png\" align=\"absmiddle\">Outer</a>");
    // A named icon replaces the default, and the switch takes effect with "x" just as it does with
    // "1".
    Request({{"IMG_PATH", "img"}, {"THEME_IMAGE_FILE", "t.gif"}, {"NO_ABSMIDDLE", "x"}});
    EXPECT_EQ(Text(outer, "Path"), " &gt; <img src=\"img/t.gif\">Outer");
}

// The image folder and icons come from the request: only a path of this
// server and a plain file name reach the HTML; a theme without a usable
// folder is 501, as without one.
TEST_F(ProjectObjectTest, HostileImageParametersNeverReachTheHtml)
{
    HProjectTheme* theme = NewTheme(plan, plan, "T");
    // Each folder breaks the rule in its own way: empty, with a scheme, with a leading double
    // slash or backslashes, with a step upwards, a quote, an angle bracket, a query or a space.
    const char* hostileFolders[] = {"",
                                    "http://evil.example/x",
                                    "//evil.example/x",
                                    "javascript:alert(1)",
                                    "/img\" onerror=\"alert(1)",
                                    "/img/../../etc",
                                    "..",
                                    "/img><script>",
                                    "\\\\host\\share",
                                    "/img?x=1",
                                    "/im g"};
    for (const char* folder : hostileFolders) {
        Request({{"IMG_PATH", folder}, {"TASK_IMAGE_FILE", "task16.png"}});
        // Themes and tasks differ: the theme's paths throw code 501, while the task's link is
        // still made, with its icon directly under "/".
        EXPECT_EQ(ThrownCode<HToolsException>([&] { theme->GetProperty("Path"); }), 501) << folder;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { theme->GetProperty("LinkPath"); }), 501) << folder;
        const std::string link = Text(task, "Link");
        EXPECT_NE(link.find("<img src=\"/task16.png\""), std::string::npos) << folder << ": " << link;
    }
    const char* hostileIcons[] = {"../x.png", "a/b.png", "x\" onload=\"y", "x.png><script>", "http://e/x.png",
                                  "a b.png"};
    for (const char* icon : hostileIcons) {
        // A refused icon name does not spoil the folder. The task's image address then ends after
        // "/img/", and the theme goes back to its default icon.
        Request({{"IMG_PATH", "/img"}, {"TASK_IMAGE_FILE", icon}, {"THEME_IMAGE_FILE", icon}});
        EXPECT_NE(Text(task, "Link").find("<img src=\"/img/\""), std::string::npos) << icon;
        EXPECT_NE(Text(theme, "Path").find("<img src=\"/img/theme16.png\""), std::string::npos) << icon;
    }
    // Relative folders, a trailing slash, the root alone, and dots or tildes within a name are
    // accepted.
    for (const char* good : {"/img", "img", "/qv/image/", "/", "a-b_c.d/~e"})
        EXPECT_TRUE(IsImageFolderPath(good)) << good;
}

// The names are listed in the order of assignment. Renaming a user after the assignment changes
// the list, because the name is read from the user while he exists.
TEST_F(ProjectObjectTest, MembersNameTheCurrentUsersOrTheStoredName)
{
    EXPECT_EQ(Text(task, "Members"), "");
    Assign(plan, task, member);
    Assign(plan, task, creator);
    member->SetProperty("Name", "Member Renamed");
    EXPECT_EQ(Text(task, "Members"), "Member Renamed, Creator");
    // The user is gone but his assignment remains, so the name kept with it has to answer. The
    // fixture's pointer is cleared so that nothing uses the removed user.
    users->RemoveByID(creator->GetID());
    creator = nullptr;
    system.loginUser = member;
    EXPECT_EQ(Text(task, "Members"), "Member Renamed, Creator");
}

// The latest change is either the document's own modification or a comment, whichever has the
// later time. Number, name and time are all taken from that one, and ContentsNotify is 1 while it
// is the document's own.
TEST_F(ProjectObjectTest, DocumentAnswersItsLatestChange)
{
    auto* docs = InterfaceOf<HCollection>(GetChildObject(plan, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
    auto* doc = dynamic_cast<HProjectDoc*>(store.CreateObject(HProjectDoc::kClassName));
    ASSERT_EQ(docs->Add(doc), 1);
    doc->SetProperty("MTime", HValue().SetTimeStamp(1000));
    doc->SetProperty("MID", IdValue(5));
    doc->SetProperty("Modifier", "Writer");
    EXPECT_EQ(doc->GetProperty("ContentsNotify")->GetInt(), 1);
    EXPECT_EQ(doc->GetProperty("LastModified")->GetTimeStamp(), 1000);
    auto* comments = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
    HPersist* comment = store.CreateObject("Object");
    ASSERT_EQ(comments->AddHead(comment), 1);
    // 2000 is later than the document's 1000, so the answers below change from writer 5 to
    // commenter 6.
    comment->SetProperty("TimeStamp", HValue().SetTimeStamp(2000));
    comment->SetProperty("UID", IdValue(6));
    comment->SetProperty("User", "Commenter");
    EXPECT_EQ(doc->GetProperty("LastNotified")->GetTimeStamp(), 2000);
    EXPECT_EQ(doc->GetProperty("LastNID")->GetInt(), 6);
    EXPECT_EQ(Text(doc, "LastModifier"), "Commenter");
    EXPECT_EQ(doc->GetProperty("ContentsNotify")->GetInt(), 0);
    // 3000 is later than the comment's 2000, so the document's own change leads again although the
    // comment is still there.
    doc->SetProperty("MTime", HValue().SetTimeStamp(3000));
    EXPECT_EQ(doc->GetProperty("LastMID")->GetInt(), 5);
    EXPECT_EQ(Text(doc, "LastNotifier"), "Writer");
    EXPECT_EQ(doc->GetProperty("ContentsNotify")->GetInt(), 1);
    EXPECT_EQ(Text(doc, "Class"), "ProjectDoc");
    EXPECT_NE(docs->GetByID(doc->GetID()), nullptr);
    EXPECT_NE(plan->GetObject("DocSet")->GetObject("RowSet"), nullptr);
}

// The order is by set date, then end date, then arrival. The assignments are made in another
// order: "shorter" comes last but ends on the 6th, so it goes before the two ties ending on the
// 8th.
TEST_F(ProjectObjectTest, TaskRelationKeepsDateOrderAndArrivalForTies)
{
    auto at = [](int day) { return DateValue(2024, 5, day); };
    HProjectTask* late = NewTask(plan, plan, "late", at(9), at(12));
    HProjectTask* early = NewTask(plan, plan, "early", at(1), at(3));
    HProjectTask* tieA = NewTask(plan, plan, "tieA", at(5), at(8));
    HProjectTask* tieB = NewTask(plan, plan, "tieB", at(5), at(8));
    HProjectTask* shorter = NewTask(plan, plan, "shorter", at(5), at(6));
    for (HProjectTask* t : {late, early, tieA, tieB, shorter})
        Assign(plan, t, member);
    HObject* tasks = HProjectLogic::GetProjectMember(plan, member->GetID())->GetRelation("Tasks");
    EXPECT_EQ(Ids(tasks), (std::vector<uint32_t>{early->GetID(), shorter->GetID(), tieA->GetID(), tieB->GetID(),
                                                 late->GetID()}));
    // The back-links are there: the task lists its member.
    EXPECT_EQ(Ids(late->GetRelation("Members")).size(), 1u);
}

TEST_F(ProjectObjectTest, ChangeOrderAllMovesNamedEntriesToTheFrontForTheAdministrator)
{
    HProject* second = NewProject("Second", creator, leader, {});
    HProject* third = NewProject("Third", creator, leader, {});
    const uint32_t a = Pid(plan), b = Pid(second), c = Pid(third);
    const std::string bText = std::to_string(b), cText = std::to_string(c);
    // A parameter may occur several times. This request also has a foreign parameter and a number
    // without a project.
    Request({{"Order", cText.c_str()}, {"Other", "1"}, {"Order", std::to_string(a).c_str()}, {"Order", "424242"}});
    HArgs args;
    // The argument is the name of the request parameter that lists the numbers, not a number
    // itself.
    args.Add(HValue().SetString("Order"));
    As(creator);
    // The creator of a project is not enough here. The call ends with -1 before anything is
    // written, as the unchanged stores show.
    EXPECT_EQ(Code([&] { projects->Call("ChangeOrderAll", args); }), -1);
    EXPECT_EQ(Ids(projects), (std::vector<uint32_t>{a, b, c}));
    EXPECT_FALSE(store.HasChanges());
    EXPECT_FALSE(main.HasChanges());
    AsAdmin();
    // The named entries go to the front one after another, so the last one named ends up first:
    // naming the third and then the first project turns 1, 2, 3 into 3, 1, 2 and then into 1, 3,
    // 2.
    Request({{"Order", cText.c_str()}, {"Order", std::to_string(a).c_str()}});
    EXPECT_TRUE(projects->Call("ChangeOrderAll", args)->IsEmpty());
    EXPECT_EQ(Ids(projects), (std::vector<uint32_t>{a, c, b}));
    HArgs none;
    // Without a parameter name there is nothing to move and the order stays.
    projects->Call("ChangeOrderAll", none);
    EXPECT_EQ(Ids(projects), (std::vector<uint32_t>{a, c, b}));
}

TEST_F(ProjectObjectTest, AUserReordersOnlyHisOwnProjectList)
{
    HProject* second = NewProject("Second", creator, leader, {member});
    HObject* own = UserProjects(member);
    EXPECT_EQ(Ids(own), (std::vector<uint32_t>{Pid(plan), Pid(second)}));
    HArgs args;
    args.Add(HValue().SetString("Order"));
    Request({{"Order", std::to_string(Pid(second)).c_str()}});
    // For somebody else's list the call changes nothing and raises no error, unlike the refusal on
    // the common project list.
    As(outsider);
    own->Call("ChangeOrderAll", args);
    EXPECT_EQ(Ids(own), (std::vector<uint32_t>{Pid(plan), Pid(second)}));
    As(member);
    own->Call("ChangeOrderAll", args);
    EXPECT_EQ(Ids(own), (std::vector<uint32_t>{Pid(second), Pid(plan)}));
    EXPECT_NE(InterfaceOf<HRelation>(own), nullptr);
}

// Both document names answer the very same object, so whatever is done to one list shows in the
// other. A caller needing both has to finish with the first before asking for the second.
TEST_F(ProjectObjectTest, DocumentListsShareOneCollectionPerLoadedProject)
{
    HObject* plain = plan->GetObject("DocNotified");
    EXPECT_EQ(plan->GetObject("DocMentionNotified"), plain);
    EXPECT_NE(plan->GetObject("TaskNotified"), plain);
}

TEST_F(ProjectObjectTest, NotifiedTasksAreTheUnreadMarksInMarkOrder)
{
    HProjectTask* other = NewTask(plan, plan, "Other");
    HProjectTask* read = NewTask(plan, plan, "Read");
    // The lists belong to the acting user, so the marks and read times are set up for the member
    // who will ask.
    As(member);
    HTarget* own = HProjectLogic::GetProjectMember(plan, member->GetID());
    auto* marks = InterfaceOf<HVector>(GetChildObject(own, "TaskNotified", IFACE_VECTOR, "Items"));
    auto* stamps = InterfaceOf<HRecord>(GetChildObject(own, "TNTS", IFACE_RECORD, "Record"));
    for (HProjectTask* t : {other, task, read}) {
        marks->Add(IdValue(t->GetID()));
        stamps->SetValue(t->GetID(), HValue().SetTimeStamp(500));
    }
    // A mark whose task does not exist is passed over when the list is built.
    marks->Add(IdValue(999999));
    auto* readTimes = InterfaceOf<HRecord>(
        GetChildObject(HProjectLogic::GetPersonalProject(Pid(plan)), "Read", IFACE_RECORD, "Record"));
    // A read time equal to the mark's 500 counts as read, 499 does not, and the task without a
    // read time is unread. That leaves "other" and then "task", the order of the marks and not of
    // creation.
    readTimes->SetValue(read->GetID(), HValue().SetTimeStamp(500));
    readTimes->SetValue(task->GetID(), HValue().SetTimeStamp(499));
    EXPECT_EQ(Ids(plan->GetObject("TaskNotified")), (std::vector<uint32_t>{other->GetID(), task->GetID()}));
}

TEST_F(ProjectObjectTest, NotifiedCollectionRefusesToStepPastItsEnd)
{
    HProjectNotifiedCollection list;
    EXPECT_EQ(list.Add(task), 1);
    // A null object is refused with 0 and leaves the list as it was.
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_TRUE(list.ContainsID(task->GetID()));
    HIterator* it = InterfaceOf<HCollection>(&list)->GetIterator();
    ASSERT_TRUE(it->HasNext());
    EXPECT_EQ(it->GetNext(), task);
    EXPECT_FALSE(it->HasNext());
    // Stepping on after the last entry throws instead of answering null, so callers have to ask
    // HasNext first.
    EXPECT_THROW(it->GetNext(), HInvalidArgumentException);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ProjectObjectTest, ClassesComeBackFromTheStore)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Theme");
    NewTask(plan, theme, "Inner");
    Assign(plan, task, member);
    // The number is taken while the project is still loaded; after the store is closed the project
    // is found by it alone, and the old plan, theme and task pointers are not used again.
    const uint32_t pid = Pid(plan);
    ASSERT_TRUE(store.Commit(0));
    ASSERT_TRUE(main.Commit(0));
    ASSERT_TRUE(store.Close(nullptr));
    HDatabaseException error(0);
    // The same file is opened again, so what follows is built from the committed data.
    ASSERT_TRUE(store.Open((scratch / "project.odbx").c_str(), 3, &error, 0, nullptr));
    HProject* loaded = HProjectLogic::GetProject(pid, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Text(loaded, "Class"), "Project");
    auto* themes = InterfaceOf<HCollection>(loaded->GetObject("ThemeSet"));
    ASSERT_NE(themes, nullptr);
    HIterator* walk = themes->GetIterator();
    ASSERT_TRUE(walk->HasNext());
    HObject* reloadedTheme = walk->GetNext();
    // The cast succeeds only if the object came back as its own class and not as a general one;
    // the task relation below is checked in the same way.
    ASSERT_NE(dynamic_cast<HProjectTheme*>(reloadedTheme), nullptr);
    EXPECT_EQ(Ids(InterfaceOf<HTarget>(reloadedTheme)->GetRelation("Tasks")).size(), 1u);
    EXPECT_EQ(Text(loaded, "Name"), "Plan");
    HObject* tasks = HProjectLogic::FindProjectMember(loaded, member->GetID())->GetRelation("Tasks");
    ASSERT_NE(dynamic_cast<HProjectTaskRelation*>(tasks), nullptr);
    EXPECT_EQ(Ids(tasks).size(), 1u);
    HIterator* assigned = InterfaceOf<HCollection>(tasks)->GetIterator();
    ASSERT_TRUE(assigned->HasNext());
    EXPECT_EQ(Text(assigned->GetNext(), "PathWay"), "Draw");
}

} // namespace
