// Route templates: where new steps land around the decision step, which
// moves the placement rule allows, the reordering by lists, the default
// handlers and their text, the step page's parameters and the editing draft.
#include <sstream>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "objects/model/HIterator.h"

namespace {

// The root's step names; a step added with index i is named kNames[i].
const char* const kNames[] = {"A", "D", "C", "N", "P", "S", ""};

// Each test works on the one form that SetUp creates. Route writes steps straight into the form's
// "Titles" list without AddTitle, so a test can start from an arrangement of its choice. Order,
// StepID and Defaults read the stored steps back, so the checks look at what was kept and not at
// what a call claims.
class WorkFlowRouteTemplates : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(5);
        As(people[0], true);
        auto* names = InterfaceOf<HVector>(GetTitleNames());
        // AddTitle and ModifyTitle name a step by its position in this list, so the order of
        // kNames matters: 1 gives "D", 3 gives "N", 4 gives "P", and 6 gives the empty name.
        for (const char* name : kNames)
            names->Add(HValue().SetString(name));
        form = AddForm("Form", 0, "");
    }
    // Steps written as "A0 D0* C4": name, rule, "*" on the decision step.
    void Route(const char* text)
    {
        auto* titles = InterfaceOf<HCollection>(GetTitles(GetForm(form), "List"));
        // Emptying the list lets one test lay out several routes in turn. The steps are new
        // objects after that, so their IDs have to be asked for again through StepID.
        titles->RemoveAll();
        std::istringstream words(text);
        // Reading by blanks makes an empty text yield no words, which leaves an empty route.
        for (std::string word; words >> word;) {
            auto* step = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
            EXPECT_EQ(titles->AddTail(step), 1);
            step->SetProperty("Name", word.substr(0, 1).c_str());
            // One digit is read as the rule, so a word needs at least two characters: "C4" is step
            // C with rule 4.
            step->SetProperty("ParallelType", HValue().SetInt(word[1] - '0'));
            if (word.size() > 2)
                step->SetProperty("Decision", HValue().SetInt(1));
        }
    }
    // Puts the names together in list order with "*" after the decision step, so "A0 D0* C4" reads
    // back as "AD*C". The rule digit is not part of the result, so a changed rule does not show
    // here.
    std::string Order()
    {
        std::string order;
        auto* titles = InterfaceOf<HCollection>(GetForm(form)->GetObject("Titles"));
        for (HIterator* each = titles->GetIterator(); each->HasNext();) {
            HObject* step = each->GetNext();
            order += step->GetProperty("Name")->GetString();
            if (step->GetProperty("Decision")->GetInt())
                order += "*";
        }
        return order;
    }
    // The first step of that name wins and 0 means there is none. In a route such as "A0 C4 C4"
    // the second C cannot be reached this way.
    uint32_t StepID(const char* name)
    {
        auto* titles = InterfaceOf<HCollection>(GetForm(form)->GetObject("Titles"));
        for (HIterator* each = titles->GetIterator(); each->HasNext();) {
            HObject* step = each->GetNext();
            if (std::string(step->GetProperty("Name")->GetString()) == name)
                return step->GetID();
        }
        return 0;
    }
    // Collects the "Default" value of the step's members in member order, so a comparison checks
    // the order of the users too. The ID has to be that of a step in the form.
    std::vector<int32_t> Defaults(uint32_t stepID)
    {
        std::vector<int32_t> ids;
        HObject* step = InterfaceOf<HCollection>(GetForm(form)->GetObject("Titles"))->GetByID(stepID);
        auto* members = InterfaceOf<HCollection>(step->GetObject("Members"));
        for (HIterator* each = members->GetIterator(); each->HasNext();)
            ids.push_back(each->GetNext()->GetProperty("Default")->GetInt());
        return ids;
    }
    // Places count from 1, so User(1) is people[0].
    int32_t User(int place) { return static_cast<int32_t>(people[place - 1]->GetID()); }

    uint32_t form = 0;
};

struct PlaceCase {
    const char* route;
    const char* kind;
    int32_t rule;
    const char* order;
};

TEST_F(WorkFlowRouteTemplates, NewStepsLandByKind)
{
    // A decision step lands before the trailing steps of rule 4: "A0 C4 C4" becomes "AD*CC", and
    // an empty route becomes "D*". The last row shows that the kind is read without regard to
    // case.
    const PlaceCase cases[] = {
        {"A0 C4", "Decision", 0, "AD*C"},
        {"A0 C4 C4", "Decision", 2, "AD*CC"},
        {"", "Decision", 0, "D*"},
        // A confirmation step goes to the end; an approval step before the
        // trailing confirmation steps, and before the decision step when
        // that precedes them, so that it is never confirm-only.
        {"A0 D0* C4", "Confirm", 4, "AD*CN"},
        {"A0 C4", "Confirm", 4, "ACN"},
        {"A0 D0* C4", "Other", 0, "AND*C"},
        {"A0 D0*", "Other", 1, "AND*"},
        {"A0 C4 C4", "Other", 0, "ANCC"},
        {"A0", "Other", 0, "AN"},
        {"A0 D0* C4", "confirm", 4, "AD*CN"},
    };
    for (const PlaceCase& c : cases) {
        Route(c.route);
        // The name index is chosen so that the new step can be recognised in the order text: D for
        // a decision step, N for the other kinds.
        const int32_t index = std::string(c.kind) == "Decision" ? 1 : 3;
        AddTitle(form, c.kind, index, c.rule, {}, 0);
        EXPECT_EQ(Order(), c.order)
            << c.route << " + " << c.kind;
    }
}

// Besides the second decision step, four bad arguments are refused with 10204: the empty name at
// index 6, an index past the list, and the rules 5 and -1, just outside the range 0 to 4 used by
// the routes here.
TEST_F(WorkFlowRouteTemplates, ASecondDecisionStepIsRefused)
{
    Route("A0 D0* C4");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddTitle(form, "Decision", 1, 0, {}, 0); }), 16322);
    EXPECT_EQ(Order(), "AD*C");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddTitle(form, "Other", 6, 0, {}, 0); }), 10204);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddTitle(form, "Other", 99, 0, {}, 0); }), 10204);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddTitle(form, "Other", 3, 5, {}, 0); }), 10204);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddTitle(form, "Other", 3, -1, {}, 0); }), 10204);
    // Checked again after the four refusals, because a step added before its arguments were judged
    // would show up here.
    EXPECT_EQ(Order(), "AD*C");
    EXPECT_TRUE(IsDecisionTitle(form, StepID("D")));
    EXPECT_FALSE(IsDecisionTitle(form, StepID("A")));
}

// Rule 0 keeps one default user, the first: {U1, U2} gives U1, and a leading 0 stays as 0. Rule 1
// keeps several but drops the repeated U1 and the unknown 9999, which leaves U1 and U2 in the
// order given.
TEST_F(WorkFlowRouteTemplates, DefaultHandlersAreExistingUsersOnce)
{
    EXPECT_EQ(Defaults(AddTitle(form, "x", 0, 0, {User(1), User(2)}, 1)), std::vector<int32_t>{User(1)});
    EXPECT_EQ(Defaults(AddTitle(form, "x", 0, 0, {0, User(2)}, 0)), std::vector<int32_t>{0});
    EXPECT_EQ(Defaults(AddTitle(form, "x", 0, 1, {User(1), User(1), 9999, User(2)}, 0)),
              (std::vector<int32_t>{User(1), User(2)}));
}

TEST_F(WorkFlowRouteTemplates, ModifyKeepsThePlace)
{
    Route("A0 D0* C4");
    // Name index 4 turns D into P at the same place. The expected text has no "*", so the step
    // does not stay the decision step.
    ModifyTitle(form, StepID("D"), 4, 1, {User(3)}, 0);
    EXPECT_EQ(Order(), "APC");
    EXPECT_EQ(Defaults(StepID("P")), std::vector<int32_t>{User(3)});
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ModifyTitle(form, 9999, 0, 0, {}, 0); }), 501);
    // The ID is taken before the deletion, since StepID would answer 0 for a step that is gone.
    const uint32_t first = StepID("A");
    EXPECT_EQ(DeleteTitle(form, first), first);
    EXPECT_EQ(Order(), "PC");
}

// One move and its outcome. Where moved is false, the expected order is the order of the route
// itself, so a refused move must leave the list alone.
struct MoveTitleCase {
    const char* route;
    bool up;
    const char* step;
    bool moved;
    const char* order;
};

TEST_F(WorkFlowRouteTemplates, MovesKeepThePlacementRule)
{
    // Neighbours change places if the result keeps the rule: A and S may swap before D, and N4 may
    // pass C4. S may not sink below D, and C4 may not rise above it. An S already behind D may
    // rise, which turns "AD*S" into "ASD*".
    const MoveTitleCase cases[] = {
        {"A0 S0 D0* C4", false, "A", true, "SAD*C"},
        {"A0 S0 D0* C4", false, "S", false, "ASD*C"},
        {"A0 D0* S0 C4", false, "S", false, "AD*SC"},
        {"A0 D0* C4", true, "C", false, "AD*C"},
        {"A0 D0* C4 N4", true, "N", true, "AD*NC"},
        {"A0 D0* S0", true, "S", true, "ASD*"},
        {"A0 D0* C4", true, "D", false, "AD*C"},
        {"A0 D0* C4", true, "A", false, "AD*C"},
        {"A0 D0* C4", false, "C", false, "AD*C"},
    };
    for (const MoveTitleCase& c : cases) {
        Route(c.route);
        EXPECT_EQ(MoveTitle(c.up, form, StepID(c.step)), c.moved) << c.route << " " << c.step;
        EXPECT_EQ(Order(), c.order) << c.route << " " << c.step;
    }
    // An unknown step gives false here, while ModifyTitle throws 501 for one.
    EXPECT_FALSE(MoveTitle(true, form, 9999));
}

// Empty lists still sort the route: S, behind the decision step without rule 4, moves before it,
// so "PD*SC" becomes "PSD*C". In the second call N is listed before the decision step, but its
// rule 4 puts it at the end, and the unknown 777 is ignored.
TEST_F(WorkFlowRouteTemplates, ReorderCorrectsTheListsByRule)
{
    Route("P1 D0* S0 C4");
    EXPECT_TRUE(ReorderTitles({}, 0, {}, form));
    EXPECT_EQ(Order(), "PSD*C");
    Route("P1 D0* S0 C4 N4");
    ReorderTitles({StepID("N"), StepID("S")}, 0, {StepID("P"), 777}, form);
    EXPECT_EQ(Order(), "SPD*CN");
}

// The shortened form shows three names and then "...". A 0 among the defaults makes the whole text
// the one for omission, even with U1 beside it, and the last argument puts it in brackets. An
// unknown step gives an empty text, but a guest is refused.
TEST_F(WorkFlowRouteTemplates, DefaultUsersAsText)
{
    const uint32_t four = AddTitle(form, "x", 0, 1, {User(1), User(2), User(3), User(4)}, 0);
    EXPECT_EQ(GetTitleDefUsers(form, four, true, false), "U1、U2、U3...");
    EXPECT_EQ(GetTitleDefUsers(form, four, false, false), "U1、U2、U3、U4");
    const uint32_t omitted = AddTitle(form, "x", 0, 1, {User(1), 0}, 0);
    EXPECT_EQ(GetTitleDefUsers(form, omitted, false, false), "省略");
    EXPECT_EQ(GetTitleDefUsers(form, omitted, false, true), "（省略）");
    EXPECT_EQ(GetTitleDefUsers(form, 9999, false, false), "");
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetTitleDefUsers(form, four, false, false); }), 10102);
}

TEST_F(WorkFlowRouteTemplates, ParsesTheStepPage)
{
    auto parse = [&](std::initializer_list<std::pair<const char*, HValue>> args, int32_t& type,
                     std::vector<int32_t>& ids, int32_t& force) {
        // The parameters are cleared for each parse, so that those of the call before cannot take
        // part.
        host.parameters.DeleteAll();
        for (const auto& [name, value] : args)
            host.parameters.Add(name)->GetValue() = value;
        return ParseDefaultUsers(host.parameters, type, ids, force);
    };
    int32_t type = -1;
    int32_t force = -1;
    std::vector<int32_t> ids;
    EXPECT_FALSE(parse({{"Type", HValue().SetString("Enq")}}, type, ids, force));
    // For a parallel step the parameter names are the user IDs. "12" and "-3" are taken, "x" is no
    // number, and the ten-digit name is left out although its value would fit in 32 bits.
    EXPECT_TRUE(parse({{"Type", HValue().SetString("parallel")},
                       {"12", HValue().SetInt(1)},
                       {"x", HValue().SetInt(1)},
                       {"-3", HValue().SetInt(1)},
                       {"1234567890", HValue().SetInt(1)},
                       {"ForceUseDefault", HValue().SetInt(1)}},
                      type, ids, force));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(ids, (std::vector<int32_t>{12, -3}));
    EXPECT_EQ(force, 1);
    // A serial step takes its user from "DefUser". The list is replaced and not added to, since 12
    // and -3 are gone, and the force flag comes out as 0 with user 0 although the page sent 1.
    EXPECT_TRUE(parse({{"Type", HValue().SetString("Serial")}, {"DefUser", HValue().SetInt(0)},
                       {"ForceUseDefault", HValue().SetInt(1)}},
                      type, ids, force));
    EXPECT_EQ(ids, std::vector<int32_t>{0});
    EXPECT_EQ(force, 0);
    EXPECT_TRUE(parse({{"Type", HValue().SetString("Serial")}, {"DefUser", HValue().SetString("5")}}, type, ids,
                      force));
    EXPECT_TRUE(ids.empty());
}

TEST_F(WorkFlowRouteTemplates, TheEditingDraft)
{
    // The name comes from index 2, "C", and not from the text passed beside it. Of the two users a
    // serial draft keeps the first.
    SetTitleDraft("Serial", "名前", true, HValue().SetInt(2), {User(1), User(2)}, 1);
    HTarget* draft = GetTitleDraft();
    EXPECT_STREQ(draft->GetProperty("Name")->GetString(), "C");
    EXPECT_EQ(GetVectorIds(draft->GetObject("Defaults")), HIdList{people[0]->GetID()});
    EXPECT_EQ(draft->GetProperty("ForceUseDefault")->GetInt(), 1);
    EXPECT_EQ(ThrownCode<HToolsException>([] { SetTitleDraftDefUser(true, "decision", 0); }), 16306);
    SetTitleDraftDefUser(true, "Confirm", User(3));
    EXPECT_EQ(GetVectorIds(draft->GetObject("Defaults")), HIdList{people[2]->GetID()});
    // The pointer taken earlier is read again below, so clearing has to reset the same draft
    // object and not put a new one in its place.
    ClearTitleDraft();
    EXPECT_STREQ(draft->GetProperty("ParallelType")->GetString(), "Serial");
    EXPECT_TRUE(draft->GetProperty("Name")->IsEmpty());
    EXPECT_TRUE(GetVectorIds(draft->GetObject("Defaults")).empty());
    // Without a draft these calls have to do nothing quietly. No expectation follows because an
    // exception would itself fail the test.
    system.hasDraft = false;
    ClearTitleDraft();
    SetTitleDraftDefUser(true, "Confirm", User(3));
    SetTitleDraftName(true, 0);
}

} // namespace
