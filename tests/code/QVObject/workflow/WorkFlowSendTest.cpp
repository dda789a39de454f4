// Composing and sending requests: a draft made from a form reaches the
// first step's handlers, a sent-back request is sent again as the same
// request, saved drafts are copied and removed, and the route choices and
// checks refuse what would leave a request waiting for nobody.
#include <algorithm>
#include <functional>

#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "RouteTestSupport.h"
#include "address/AddressFilesSupport.h"
#include "objects/model/HProperties.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

using Params = std::vector<std::pair<std::string, HValue>>;

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Int(int32_t value)
{
    return HValue().SetInt(value);
}

// The tests share one flow: Create switches the user and makes the draft that GetEditingWork
// returns, and WorkSend turns that draft into a request. People are counted from 1, so applicant 8
// is people[7] and shows as U8 in a route. The helpers leave the last user set, so a test that
// needs another one calls As again.
class Composing : public RouteTest {
public:
    HProperties& Set(const Params& values)
    {
        // The parameters belong to the shared host, so without this the values of an earlier call
        // would still be there for the next one. The returned reference is to that same list: a
        // second Set changes what the first one returned.
        host.parameters.DeleteAll();
        for (const auto& [name, value] : values)
            host.parameters.Add(name.c_str())->GetValue() = value;
        return host.parameters;
    }
    HTarget* Form(const std::string& route)
    {
        // In a route text, steps are split by " | ", D* marks the decision step, and a number n
        // stands for people[n - 1], with 0 for the omitted handler. "S:1 | D*P:2,3" is thus U1
        // first, then a decision step with U2 and U3.
        HTarget* form = NewForm("稟議", nullptr);
        SetFormRoute(form, route);
        return form;
    }
    // WorkCreate as people[applicant - 1] from the form with the extra
    // parameters, before a subject and the omitted handler's label.
    void Create(int applicant, HObject* form, const Params& extra = {})
    {
        As(people.at(applicant - 1));
        // The order matters when a name comes twice: the earlier entry is the one that counts. A
        // test that passes its own "Subject" in extra gets that subject and not the default one
        // added behind it.
        Params params = extra;
        params.insert(params.end(), {{"ID", Id(form)}, {"Subject", Text("出張")}, {"Omission", Text("省略")}});
        WorkCreate(Set(params), {});
    }
    HWorkFlowWork* SendNew(int applicant, HObject* form)
    {
        Create(applicant, form);
        return GetWork(WorkSend());
    }
    // The members' "User" texts, steps split by " | ".
    static std::string Route(HObject* work)
    {
        std::string text;
        for (HObject* step : ListedObjects(work, "Titles")) {
            // The separator depends on text being non-empty, so a first step without members
            // leaves no mark in front of the second. Later steps without members still show as an
            // empty place after their separator.
            text += text.empty() ? "" : " | ";
            std::string names;
            for (HObject* member : ListedObjects(step, "Members")) {
                const HValue& name = *member->GetProperty("User");
                // A member whose "User" is empty shows as "?", which keeps it apart from a step
                // that has no such member. A choice of U3 and an unknown ID gives "U3,?".
                names += (names.empty() ? "" : ",") + std::string(name.IsEmpty() ? "?" : name.GetString());
            }
            text += names;
        }
        return text;
    }
    HObject* DraftStep(int index) { return ListedObjects(GetEditingWork(), "Titles").at(index); }
    // The code is turned into text so that it can be compared with the tables and with the results
    // of Run, where "-1" stands for a call that threw nothing.
    std::string Code(const std::function<void()>& call) { return std::to_string(ThrownCode<HToolsException>(call)); }
};

TEST_F(Composing, ASentDraftWaitsInTheFirstStepsHandleBoxes)
{
    HTarget* form = Form("S:1 | D*P:2,3 | C:4");
    HWorkFlowWork* work = SendNew(8, form);
    EXPECT_FALSE(HasWorkDraft());
    EXPECT_EQ(Status(work), "WorkSend");
    EXPECT_EQ(work->GetProperty("SerialNo")->GetInt(), 1);
    // The root keeps the last number given out. The first request takes 1, and the next one
    // further down takes 2.
    EXPECT_EQ(GetRoot()->GetProperty("SerialNo")->GetInt(), 1);
    EXPECT_STREQ(work->GetProperty("User")->GetString(), "U8");
    EXPECT_STREQ(work->GetProperty("Subject")->GetString(), "出張");
    // The decision step lists U2 and U3, and the name expected here is the last of the two.
    EXPECT_STREQ(work->GetProperty("DecisionUser")->GetString(), "U3");
    EXPECT_EQ(work->GetProperty("FID")->GetDWord(), form->GetID());
    EXPECT_EQ(Route(work), "U1 | U2,U3 | U4");
    std::vector<HObject*> templates = ListedObjects(form, "Titles");
    std::vector<HObject*> steps = ListedObjects(work, "Titles");
    // A step of the request keeps the ID of the form step it was made from in "TID", in the same
    // order, so the two lists are compared place by place.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i]->GetProperty("TID")->GetDWord(), templates[i]->GetID());
    EXPECT_EQ(BoxIds(8, "Sent"), std::vector<uint32_t>{work->GetID()});
    EXPECT_EQ(BoxIds(1, "Handle"), std::vector<uint32_t>{work->GetID()});
    EXPECT_TRUE(Holds(1, "Recept", work));
    // Handlers of later steps must not see the request as theirs to handle yet, and neither must
    // the applicant, who has it in his "Sent" box instead.
    for (int other : {2, 3, 4, 8})
        EXPECT_FALSE(Holds(other, "Handle", work)) << other;
    EXPECT_EQ(Type(work, 1), 0);
    EXPECT_TRUE(InterfaceOf<HCollection>(form->GetRelation("Works"))->Contains(work));

    HWorkFlowWork* next = SendNew(8, form);
    EXPECT_EQ(next->GetProperty("SerialNo")->GetInt(), 2);
    EXPECT_EQ(BoxIds(1, "Handle"), (std::vector<uint32_t>{work->GetID(), next->GetID()}));
    // U4's step still follows the decision step, so the status becomes "WorkDecision". Where the
    // decision step is the last one, the tests below expect "WorkApprove" after the same kind of
    // approval.
    EXPECT_EQ(Run(work, "1A 2A 3A"), "-1 -1 -1");
    EXPECT_EQ(Status(work), "WorkDecision");
}

TEST_F(Composing, AnOmittedFirstHandlerPassesTheRequestToTheNextStep)
{
    // The first step has nobody but the omitted handler, and the second has him beside U5. One
    // omitted handler is enough to pass a parallel step, so U5 is skipped too and the request
    // waits at once for U2.
    HWorkFlowWork* work = SendNew(8, Form("S:0 | P:0,5 | D*S:2"));
    EXPECT_EQ(Route(work), "省略 | 省略,U5 | U2");
    EXPECT_TRUE(Holds(2, "Handle", work));
    EXPECT_FALSE(Holds(5, "Handle", work));
    // U2 is on the decision step, which gives 1 here; a handler waiting on an ordinary step gives
    // 0.
    EXPECT_EQ(Type(work, 2), 1);
}

// The handlers chosen on the route page for one step of the draft.
struct ChoiceCase {
    const char* name;
    const char* route;  // the form's
    std::vector<std::string> in;  // values of "In<step>" for the first step
    bool checkDecision;
    const char* code;   // "-1" for none
    const char* first;  // the first step's members afterwards
};

class RouteChoices : public Composing, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RouteChoices, SetTheStepsMembers)
{
    const ChoiceCase& c = GetParam();
    Create(8, Form(c.route));
    // The parameter name holds the ID of the draft's own step, not that of the form's step, so it
    // can't be known before Create has made the draft.
    const std::string name = "In" + std::to_string(DraftStep(0)->GetID());
    Params params{{"Omission", Text("省略")}};
    // Values such as "U3" are replaced by the ID of that person, while "0", "" and "999999" go in
    // as plain text. Repeated values stay separate entries under one name, in the order of the
    // table.
    for (const std::string& value : c.in)
        params.emplace_back(name, value.rfind('U', 0) == 0 ? Id(people.at(std::stoi(value.substr(1)) - 1))
                                                           : Text(value.c_str()));
    EXPECT_EQ(Code([&] { WorkRouteAll(Set(params), c.checkDecision); }), c.code);
    // The route is read after a refusal as well, so a refused choice must leave the step's members
    // as they were. Cutting at " |" keeps the first step; with no separator the whole text is
    // compared.
    EXPECT_EQ(Route(GetEditingWork()).substr(0, Route(GetEditingWork()).find(" |")), c.first);
}

// For U3, U4, U3 the repeated handler keeps his last place, which gives "U4,U3". A single "0"
// among the values drops the others, while empty values leave the form's own handler in place. The
// last two rows differ just in checkDecision: the same "0" is refused with 16306 or taken.
const ChoiceCase kChoices[] = {
    {"ASerialStepKeepsTheFirstOfTwo", "S:1 | D*S:2", {"U3", "U4"}, true, "-1", "U3"},
    {"AChosenParallelMemberMovesToTheEnd", "P:1 | D*S:2", {"U3", "U4", "U3"}, true, "-1", "U4,U3"},
    {"AnyZeroLeavesTheOmittedHandlerAlone", "P:1 | D*S:2", {"U3", "0", "U4"}, true, "-1", "省略"},
    {"EmptyValuesAreNoChoice", "P:1 | D*S:2", {"", ""}, true, "-1", "U1"},
    {"AnUnknownIdNamesNobody", "P:1 | D*S:2", {"U3", "999999"}, true, "-1", "U3,?"},
    {"TheDecisionStepRefusesTheOmittedHandler", "D*P:1,2 | C:3", {"0"}, true, "16306", "U1,U2"},
    {"UncheckedTheDecisionStepTakesIt", "D*P:1,2 | C:3", {"0"}, false, "-1", "省略"},
};

// The name becomes part of the test's name, and GoogleTest accepts just letters, digits and
// underscores there. Names must also differ within the table.
INSTANTIATE_TEST_SUITE_P(Choices, RouteChoices, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Composing, ForcedDefaultsIgnoreTheRoutePage)
{
    HTarget* form = Form("P:1,2 | D*S:3");
    // The flag is set before Create so that the draft is made from a form that already has it.
    ListedObjects(form, "Titles")[0]->SetProperty("ForceUseDefault", Int(1));
    Create(8, form);
    const std::string name = "In" + std::to_string(DraftStep(0)->GetID());
    WorkRouteAll(Set({{name, Id(people[4])}}), true);
    EXPECT_EQ(Route(GetEditingWork()), "U1,U2 | U3");
    // Setting the members directly is ignored just like the route page: the call returns 0 without
    // throwing, and U5 does not enter the step.
    EXPECT_EQ(SetStepMembers(DraftStep(0)->GetID(), {people[4]->GetID()}, "", true, true, false), 0u);
    EXPECT_EQ(Route(GetEditingWork()), "U1,U2 | U3");
}

// A route the check refuses, and sending refuses it alike with nothing made.
struct CheckCase {
    const char* name;
    const char* route;
    std::function<void(Composing&)> spoil;  // on the draft, before the check
    int code;
};

class RouteChecks : public Composing, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RouteChecks, RefuseBeforeSending)
{
    const CheckCase& c = GetParam();
    Create(8, Form(c.route));
    c.spoil(*this);
    // The check is called first and the send after it on the same draft, so the check itself must
    // not repair or drop the draft.
    EXPECT_EQ(ThrownCode<HToolsException>([] { WorkCheck(); }), c.code);
    EXPECT_EQ(ThrownCode<HToolsException>([] { WorkSend(); }), c.code);
    // The collection of requests may not exist yet, since nothing has been sent in this test.
    // Either no collection or an empty one shows that the refused send made no request.
    EXPECT_FALSE(FindCollection() && InterfaceOf<HCollection>(FindCollection())->GetCount() > 0);
    // A refused send must not use up a serial number, and the draft has to stay so that the user
    // can correct the route and send again.
    EXPECT_EQ(GetRoot()->GetProperty("SerialNo")->GetInt(), 0);
    EXPECT_TRUE(HasWorkDraft());
}

// One bad member is enough: with U1 and U2 in a parallel step, removing U2 from the users gives
// 16302 although U1 is still there. The omitted handler is put on the decision step with the fifth
// argument false, so that setting him succeeds and the later check is what refuses him.
const CheckCase kChecks[] = {
    {"AStepWithoutMembers", "S:1 | D*S:2",
     [](Composing& t) { t.DraftStep(0)->RemoveObject("Members"); }, 16302},
    {"AMemberNamingNobody", "P:1 | D*S:2",
     [](Composing& t) { SetStepMembers(t.DraftStep(0)->GetID(), {999999}, "", true, true, false); }, 16302},
    {"AHandlerNoLongerAUser", "P:1,2 | D*S:3", [](Composing& t) { t.users->Remove(t.people[1]); }, 16302},
    {"TheOmittedHandlerOnTheDecisionStep", "S:1 | D*S:2",
     [](Composing& t) { SetStepMembers(t.DraftStep(1)->GetID(), {0}, "", true, false, false); }, 16306},
    {"NoStepsAtAll", "S:1 | D*S:2", [](Composing&) { GetEditingWork()->RemoveObject("Titles"); }, 16301},
};

INSTANTIATE_TEST_SUITE_P(Checks, RouteChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Composing, CreationRefusalsKeepTheEarlierDraft)
{
    SetRootManagers({people[6]});
    HTarget* form = Form("S:1 | D*S:2");
    // U1 makes the attempts below. He can read this request because he handles it, so using it as
    // a base gives 16308. The next one is between U4, U5 and U6, and for him it gives 501, the
    // same code as for an ID that does not exist.
    HWorkFlowWork* others = SendNew(3, form);   // U3's, handled by U1
    HWorkFlowWork* unread = SendNew(4, Form("S:5 | D*S:6"));
    HTarget* deleted = Form("S:1 | D*S:2");
    deleted->SetProperty("Deleted", Int(1));
    HTarget* necessary = Form("S:1 | D*S:2");
    necessary->SetProperty("SubjectNecessary", Int(1));
    HTarget* empty = NewForm("空", nullptr);
    HTarget* undecided = Form("S:1 | S:2");
    struct Case {
        const char* name;
        Params params;
        int code;
    };
    const Case cases[] = {
        {"no such form", {{"ID", Int(999999)}}, 501},
        {"a deleted form", {{"ID", Id(deleted)}}, 16310},
        {"no subject where one is needed", {{"ID", Id(necessary)}}, 10204},
        {"an empty subject", {{"ID", Id(necessary)}, {"Subject", Text("")}}, 10204},
        {"a form without steps", {{"ID", Id(empty)}}, 16301},
        {"a form without a decision step", {{"ID", Id(undecided)}}, 16316},
        {"a base that is not there", {{"ID", Id(form)}, {"WID", Int(999999)}}, 501},
        {"another user's base he reads", {{"ID", Id(form)}, {"WID", Id(others)}}, 16308},
        {"another user's base he cannot read", {{"ID", Id(form)}, {"WID", Id(unread)}}, 501},
        {"resending another user's request", {{"ID", Id(form)}, {"WID", Id(others)}, {"ReSend", Int(1)}}, 16308},
    };
    // This draft has a subject of its own, so the loop can tell it from a new draft that replaced
    // it; HasWorkDraft alone would be true for both.
    Create(1, form, {{"Subject", Text("前の下書き")}});
    for (const Case& c : cases) {
        // WorkCreate is called directly because Create would add a default subject, and the two
        // cases about a needed subject could not fail.
        EXPECT_EQ(ThrownCode<HToolsException>([&] { WorkCreate(Set(c.params), {}); }), c.code) << c.name;
        ASSERT_TRUE(HasWorkDraft()) << c.name;
        EXPECT_STREQ(GetEditingWork()->GetProperty("Subject")->GetString(), "前の下書き") << c.name;
    }
    // The same form without a subject is accepted once "Submit2" is given, so the need for a
    // subject is not enforced on that way in.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { WorkCreate(Set({{"ID", Id(necessary)}, {"Submit2", Text("1")}}), {}); }),
              -1);
}

TEST_F(Composing, ABaseRequestLendsItsHandlersFromBeforeAnyChange)
{
    HTarget* form = Form("P:1,2 | P:0 | D*P:3,4");
    Create(8, form);
    // The name is given twice for the first step, which puts both U5 and U6 there. They differ
    // from the form's U1 and U2, so a route taken from the base can be told from the form's
    // defaults.
    WorkRouteAll(Set({{"In" + std::to_string(DraftStep(0)->GetID()), Id(people[4])},
                      {"In" + std::to_string(DraftStep(0)->GetID()), Id(people[5])}}),
                 true);
    HWorkFlowWork* base = GetWork(WorkSend());
    // Route changes are allowed on the root before the members are changed below.
    GetRoot()->SetProperty("AllowChangeRoute", Int(1));
    std::vector<HObject*> steps = ListedObjects(base, "Titles");
    ChangeWorkMember(base->GetID(), steps[0]->GetID(), ListedObjects(steps[0], "Members")[0]->GetID(), UID(7),
                     HValue());
    // The second step held nobody but the omitted handler, and adding U2 takes his place instead
    // of standing beside him, as the route checked below shows.
    AddWorkMember(base->GetID(), steps[1]->GetID(), UID(2), HValue());
    AddWorkMember(base->GetID(), steps[2]->GetID(), UID(1), HValue());
    ASSERT_EQ(Route(base), "U7,U6 | U2 | U3,U4,U1");
    struct Case {
        const char* name;
        Params extra;
        const char* route;
    };
    // The replaced handler comes back; a handler added later is left out,
    // or is the omitted handler where he is the first.
    const Case cases[] = {
        {"the base's handlers", {{"WID", Id(base)}}, "U5,U6 | 省略 | U3,U4"},
        {"a saved draft keeps the form's", {{"WID", Id(base)}, {"wDID", Int(5)}}, "U1,U2 | 省略 | U3,U4"},
        {"no base", {}, "U1,U2 | 省略 | U3,U4"},
    };
    // With the base given, U7 turns back into U5, and the added U2 and U1 are gone. A "wDID" next
    // to the base makes the draft keep the form's handlers, even though no draft with ID 5 was
    // saved here.
    for (const Case& c : cases) {
        Create(8, form, c.extra);
        EXPECT_EQ(Route(GetEditingWork()), c.route) << c.name;
    }
    GetRoot()->SetProperty("NotReuseRoute", Int(1));
    Create(8, form, {{"WID", Id(base)}});
    EXPECT_EQ(Route(GetEditingWork()), "U1,U2 | 省略 | U3,U4") << "NotReuseRoute";
    // The setting is taken away again so that the next check depends on the forced defaults alone.
    GetRoot()->RemoveProperty("NotReuseRoute");
    // The flag goes on the first step because that is where the base and the form differ; the
    // other two steps read the same either way.
    ListedObjects(form, "Titles")[0]->SetProperty("ForceUseDefault", Int(1));
    Create(8, form, {{"WID", Id(base)}});
    EXPECT_EQ(Route(GetEditingWork()), "U1,U2 | 省略 | U3,U4") << "forced defaults";
}

TEST_F(Composing, ASentBackRequestIsSentAgainAsItself)
{
    HTarget* form = Form("S:1 | P:2,3 | D*S:4 | C:5");
    HWorkFlowWork* work = SendNew(8, form);
    const uint32_t id = work->GetID();
    // U1 approves and U2 sends the request back while U3 has not acted. The applicant then has it
    // in his own "Handle" box, where its type is 3.
    EXPECT_EQ(Run(work, "1A 2B"), "-1 -1");
    EXPECT_EQ(Type(work, 8), 3);
    // The member IDs are kept from before the resend, to show later that the same members are used
    // again and not replaced by new ones.
    std::vector<uint32_t> memberIDs;
    for (HObject* step : ListedObjects(work, "Titles"))
        for (HObject* member : ListedObjects(step, "Members"))
            memberIDs.push_back(member->GetID());

    Create(8, form, {{"WID", Id(work)}, {"ReSend", Int(1)}});
    EXPECT_EQ(Route(GetEditingWork()), "U1 | U2,U3 | U4 | U5");
    // No handler values are passed, so the members taken from the request stay as they are;
    // "ReSend" is passed here as it was at creation.
    WorkRouteAll(Set({{"ReSend", Int(1)}}), true);
    WorkReSend();
    EXPECT_FALSE(HasWorkDraft());
    EXPECT_EQ(GetWork(id), work);
    // The count stays at one and the pointer is the same as before, so the draft was written back
    // into the old request. The serial number stays 1 for the same reason.
    EXPECT_EQ(InterfaceOf<HCollection>(GetCollection())->GetCount(), 1);
    EXPECT_EQ(work->GetProperty("SerialNo")->GetInt(), 1);
    EXPECT_EQ(work->GetProperty("SentBack")->GetInt(), 0);
    EXPECT_EQ(work->GetProperty("ReSent")->GetInt(), 1);
    EXPECT_EQ(Status(work), "WorkSend");
    std::vector<uint32_t> after;
    for (HObject* step : ListedObjects(work, "Titles")) {
        EXPECT_TRUE(step->GetProperty("Result")->IsEmpty());
        for (HObject* member : ListedObjects(step, "Members"))
            after.push_back(member->GetID());
    }
    EXPECT_EQ(after, memberIDs);
    // U1's approval from the first round is moved into his member's history. The current results
    // are empty again, so he has to approve once more in the second round.
    EXPECT_EQ(InterfaceOf<HCollection>(MemberAt(work, 0, 0)->GetObject("ResultHistories"))->GetCount(), 1);
    EXPECT_FALSE(Holds(8, "Handle", work));
    // The request has left the applicant's box, and a type of -1 stands for a request that is not
    // in it.
    EXPECT_EQ(Type(work, 8), -1);
    EXPECT_TRUE(Holds(1, "Handle", work));
    EXPECT_EQ(Type(work, 1), 0);
    // The handler it waits for cannot dismiss it; U3, left to confirm the
    // send-back, can.
    EXPECT_EQ(Run(work, "1D"), "16319");
    EXPECT_TRUE(Holds(1, "Handle", work));
    EXPECT_TRUE(Holds(3, "Handle", work));
    EXPECT_EQ(Type(work, 3), 2);
    EXPECT_EQ(Run(work, "3D"), "-1");
    EXPECT_FALSE(Holds(3, "Handle", work));
    // The route starts over from the first step. U3 is asked again as a handler although he has
    // just dismissed the earlier send-back.
    EXPECT_EQ(Run(work, "1A 2A 3A 4A"), "-1 -1 -1 -1");
    EXPECT_EQ(Status(work), "WorkDecision");
}

// The change entries the request's "ChangedMembers" still reaches.
std::vector<HObject*> ChangeEntries(HObject* work)
{
    std::vector<HObject*> entries;
    auto* map = dynamic_cast<HTimeStampMap*>(
        InterfaceOf<HTarget>(work)->GetRelation("ChangedMembers", RELATION_MAP, nullptr));
    // A request whose members were never changed may have no such map, and that counts as no
    // entries.
    if (!map)
        return entries;
    // The scope is opened before iteration is switched on and lasts until the function returns, so
    // it covers the whole loop.
    HBTreeFlagsScope<HTimeStampItem> flags(map);
    map->SetCanIterate(1);
    for (HIterator* each = map->Iterate(); each->HasNext();)
        if (HObject* entry = each->GetNext())
            entries.push_back(entry);
    return entries;
}

// The helpers act as U8, the applicant, whoever acted before them, because Run leaves other users
// behind. Steps and members are counted from 0 here, but people from 1. Steps are looked up anew
// on each call, so no pointer is kept across a resend.
class Resending : public Composing {
public:
    // A request of U8 along the form's route, route changes allowed.
    HWorkFlowWork* Start(const std::string& route)
    {
        HWorkFlowWork* work = SendNew(8, Form(route));
        GetRoot()->SetProperty("AllowChangeRoute", Int(1));
        return work;
    }
    HObject* Step(HObject* work, int index) { return ListedObjects(work, "Titles").at(index); }
    void Change(HObject* work, int step, int member, int to)
    {
        As(people[7]);
        ChangeWorkMember(work->GetID(), Step(work, step)->GetID(),
                         ListedObjects(Step(work, step), "Members").at(member)->GetID(), UID(to), HValue());
    }
    void Add(HObject* work, int step, int added)
    {
        As(people[7]);
        AddWorkMember(work->GetID(), Step(work, step)->GetID(), UID(added), HValue());
    }
    void Resend(HObject* work)
    {
        // The form is found through the request's own "FID", so the helper works for a request of
        // any form.
        Create(8, GetForm(work->GetProperty("FID")->GetDWord()), {{"WID", Id(work)}, {"ReSend", Int(1)}});
        WorkRouteAll(Set({{"ReSend", Int(1)}}), true);
        WorkReSend();
    }
    // Every archived result of the step's members: "<UID>:<Result>".
    std::vector<std::string> Archived(HObject* work, int step)
    {
        // The ID comes from the archived entry and not from the member, so a result of U6 still
        // shows as his after the member has gone back to U2.
        std::vector<std::string> archived;
        for (HObject* member : ListedObjects(Step(work, step), "Members"))
            for (HObject* entry : ListedObjects(member, "ResultHistories"))
                archived.push_back(std::to_string(entry->GetProperty("UID")->GetDWord()) + ":" +
                                   entry->GetProperty("Result")->GetString());
        return archived;
    }
};

// Replacing a handler, adding him back, a send-back and a resend leave him
// once in the step, whatever its type: one approval decides.
TEST_F(Resending, AHandlerReplacedAndAddedBackStandsOnceAfterAResend)
{
    for (const char* route : {"D*S:2", "D*P:2", "D*G:2"}) {
        SCOPED_TRACE(route);
        HWorkFlowWork* work = Start(route);
        // U6 takes U2's member, and U2 is then added as a second one. The resend turns the first
        // back to U2, so without joining the two he would stand in the step twice.
        Change(work, 0, 0, 6);
        Add(work, 0, 2);
        ASSERT_EQ(Route(work), "U6,U2");
        ASSERT_EQ(Run(work, "6B"), "-1");
        Resend(work);
        EXPECT_EQ(Route(work), "U2");
        EXPECT_EQ(Run(work, "2A"), "-1");
        EXPECT_EQ(Status(work), "WorkApprove");
        EXPECT_EQ(Archived(work, 0), std::vector<std::string>{std::to_string(UID(6)) + ":SentBack"});
        const std::vector<HObject*> entries = ChangeEntries(work);
        EXPECT_EQ(entries.size(), 2u) << "the replacement and the addition";
        // The entries are counted a second way, through the members that are left. Both counts
        // must be 2, so the single remaining member holds its own change and that of the member
        // that went away.
        size_t held = 0;
        for (HObject* member : ListedObjects(Step(work, 0), "Members"))
            held += ListedObjects(member, "Histories").size();
        EXPECT_EQ(held, 2u);
    }
}

// A resend keeps the member of a replaced handler with its archived result
// and change entry; the handler from before the change takes it again and
// approves (no change of his is left to acknowledge).
TEST_F(Resending, AReplacedHandlersMemberKeepsItsPast)
{
    HWorkFlowWork* work = Start("S:1 | D*S:2");
    ASSERT_EQ(Run(work, "1A"), "-1");
    Change(work, 1, 0, 3);
    // The ID is read after U3 has replaced U2, and the same ID must come back when the member
    // belongs to U2 again.
    const uint32_t memberID = ListedObjects(Step(work, 1), "Members").at(0)->GetID();
    ASSERT_EQ(Run(work, "3B"), "-1");
    Resend(work);
    EXPECT_EQ(Route(work), "U1 | U2");
    HObject* member = ListedObjects(Step(work, 1), "Members").at(0);
    EXPECT_EQ(member->GetID(), memberID);
    EXPECT_EQ(Archived(work, 1), std::vector<std::string>{std::to_string(UID(3)) + ":SentBack"});
    EXPECT_EQ(Archived(work, 0), std::vector<std::string>{std::to_string(UID(1)) + ":Approve"});
    const std::vector<HObject*> histories = ListedObjects(member, "Histories");
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_EQ(histories[0]->GetProperty("UID")->GetDWord(), UID(2));
    EXPECT_EQ(histories[0]->GetProperty("NewUID")->GetDWord(), UID(3));
    const std::vector<HObject*> entries = ChangeEntries(work);
    ASSERT_EQ(entries.size(), 1u);
    // The entry reached through the request's map and the one in the member's history have the
    // same ID, so they are one record reached in two ways.
    EXPECT_EQ(InterfaceOf<HPersist>(entries[0])->GetID(), InterfaceOf<HPersist>(histories[0])->GetID());
    EXPECT_EQ(Run(work, "1A 2A"), "-1 -1");
    EXPECT_EQ(Status(work), "WorkApprove");
}

// A handler added later leaves the resent route (it is the form's again),
// and what his member held goes to the step's member: nothing is lost.
TEST_F(Resending, AnAddedHandlersPastStaysWhenHeLeavesTheRoute)
{
    HWorkFlowWork* work = Start("P:1 | D*S:2");
    Add(work, 0, 4);
    // U4 approves before U1 sends the request back, so the added member has a result to lose when
    // it leaves the route.
    ASSERT_EQ(Run(work, "4A 1B"), "-1 -1");
    Resend(work);
    EXPECT_EQ(Route(work), "U1 | U2");
    std::vector<std::string> archived = Archived(work, 0);
    // Which of the two results comes first is not part of the check, so both lists are sorted
    // before they are compared.
    std::sort(archived.begin(), archived.end());
    std::vector<std::string> expected = {std::to_string(UID(1)) + ":SentBack", std::to_string(UID(4)) + ":Approve"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(archived, expected);
    EXPECT_EQ(ChangeEntries(work).size(), 1u);
    // The entry moved with the past does not make U1 a handler added later.
    Create(8, GetForm(work->GetProperty("FID")->GetDWord()), {{"WID", Id(work)}});
    EXPECT_EQ(Route(GetEditingWork()), "U1 | U2");
    // This draft was made just to read its route, and it is cleared while U8 is still the current
    // user.
    ClearWorkDraft();
    EXPECT_EQ(Run(work, "1A 2A"), "-1 -1");
    EXPECT_EQ(Status(work), "WorkApprove");
}

TEST_F(Composing, ResendingChecksTheRequestAgainWhenItIsSent)
{
    HTarget* form = Form("S:1 | D*S:2");
    struct Case {
        const char* name;
        std::function<void(HWorkFlowWork*)> meanwhile;
        int code;
    };
    const Case cases[] = {
        {"cancelled", [&](HWorkFlowWork* work) { CancelWork(work->GetID(), HValue()); }, 16319},
        {"removed",
         [&](HWorkFlowWork* work) { InterfaceOf<HCollection>(GetCollection())->Remove(work); }, 501},
    };
    for (const Case& c : cases) {
        HWorkFlowWork* work = SendNew(8, form);
        ASSERT_EQ(Run(work, "1B"), "-1");
        Create(8, form, {{"WID", Id(work)}, {"ReSend", Int(1)}});
        As(people[7]);
        // The request changes after the draft was made from it, so what was valid at creation no
        // longer holds when it is sent.
        c.meanwhile(work);
        EXPECT_EQ(ThrownCode<HToolsException>([] { WorkReSend(); }), c.code) << c.name;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { WorkRouteAll(Set({{"ReSend", Int(1)}}), true); }), c.code)
            << c.name;
        // The draft outlives both refusals; in the next round Create puts a new one in its place.
        EXPECT_TRUE(HasWorkDraft()) << c.name;
    }
    // A draft based on a request that was not sent back is sent as a new one.
    HWorkFlowWork* work = SendNew(8, form);
    Create(8, form, {{"WID", Id(work)}, {"ReSend", Int(1)}});
    EXPECT_EQ(ThrownCode<HToolsException>([] { WorkReSend(); }), 501);
    // The refused resend left the draft usable, and a plain send makes a second request with its
    // own ID.
    EXPECT_NE(WorkSend(), work->GetID());
}

TEST_F(Composing, SavedDraftsKeepItemsAndHeaderButNoRoute)
{
    HTarget* form = Form("S:1 | D*S:2");
    As(people[7]);
    host.parameters.DeleteAll();
    host.parameters.Add("Name")->GetValue().SetString("金額");
    // The returned ID of the form's item is the name under which its value is passed to Create.
    const uint32_t item = AddItem(form->GetID(), "String", host.parameters);
    Create(8, form, {{std::to_string(item), Text("1200")}});
    const uint32_t saved = WorkDraft();
    EXPECT_FALSE(HasWorkDraft());
    HObject* draft = GetItemByID(GetDraftWorks(), saved, 0);
    EXPECT_FALSE(draft->GetProperty("DraftWork")->IsEmpty());
    EXPECT_STREQ(draft->GetProperty("Subject")->GetString(), "出張");
    EXPECT_EQ(draft->GetProperty("FID")->GetDWord(), form->GetID());
    // The route is not saved. A draft opened again gets its handlers from the form, as the test of
    // the base request shows for "wDID".
    EXPECT_FALSE(draft->GetObject("Titles"));
    ASSERT_EQ(ListedObjects(draft, "Items").size(), 1u);
    EXPECT_STREQ(ListedObjects(draft, "Items")[0]->GetProperty("Value")->GetString(), "1200");
    // The file is added to the saved draft directly, so the next save, which brings no files, has
    // something to remove.
    const uint32_t fileID = NewFileEntry(draft, "古い.txt");

    // Saving again from the saved draft replaces it in place.
    Create(8, form, {{"wDID", Int(static_cast<int32_t>(saved))}, {std::to_string(item), Text("900")}});
    // The recorded actions are emptied first, so the comparison sees just the removal made by the
    // second save.
    system.actions.actions.clear();
    EXPECT_EQ(WorkDraft(), saved);
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"remove /nonexistent/Personal/" + std::to_string(UID(8)) + "/" +
                                       std::to_string(fileID)});
    // The pointer from the first save is read again: the saved object itself got the new value
    // 900, and the count stays at one.
    EXPECT_STREQ(ListedObjects(draft, "Items")[0]->GetProperty("Value")->GetString(), "900");
    EXPECT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->GetCount(), 1);

    // Sending from it removes it.
    Create(8, form, {{"wDID", Int(static_cast<int32_t>(saved))}});
    WorkSend();
    EXPECT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->GetCount(), 0);
}

TEST_F(Composing, RemovingDraftsTouchesOnlyOnesOwn)
{
    HTarget* form = Form("S:1 | D*S:2");
    HWorkFlowWork* sent = SendNew(8, form);
    Create(8, form);
    const uint32_t saved = WorkDraft();
    As(people[0]);
    // Neither another user's draft nor an unknown ID throws; the calls simply change nothing. The
    // count is taken after switching back to U8, since the drafts are those of the current user.
    DraftWorkRemove(saved);
    DraftWorkRemove(999999);
    As(people[7]);
    ASSERT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->GetCount(), 1);
    DraftWorkRemove(saved);
    EXPECT_EQ(InterfaceOf<HCollection>(GetDraftWorks())->GetCount(), 0);
    Create(8, form);
    ClearWorkDraft();
    EXPECT_FALSE(HasWorkDraft());
    EXPECT_EQ(GetWork(sent->GetID()), sent);
    EXPECT_TRUE(Holds(1, "Handle", sent));
    // Clearing a draft needs a user: with nobody set, the call is refused with 10102.
    EXPECT_EQ(Code([&] {
                  As(nullptr);
                  ClearWorkDraft();
              }),
              "10102");
}

TEST_F(Composing, AttachmentsTravelWithTheRequest)
{
    HTarget* form = Form("S:1 | D*S:2");
    // The form is set to take files before the draft is made from it.
    form->SetProperty("Files", Int(1));
    AddressUpload upload("file1", "見積.pdf", "%PDF");
    HUploadedFile* uploads[] = {&upload};
    As(people[7]);
    WorkCreate(Set({{"ID", Id(form)}, {"Subject", Text("x")}}), uploads);
    ASSERT_EQ(ListedObjects(GetEditingWork(), "Files").size(), 1u);
    const uint32_t draftFile = ListedObjects(GetEditingWork(), "Files")[0]->GetID();
    // The upload has already recorded its own actions, and they must not mix with the move made by
    // sending.
    system.actions.actions.clear();
    HWorkFlowWork* work = GetWork(WorkSend());
    ASSERT_EQ(ListedObjects(work, "Files").size(), 1u);
    HObject* file = ListedObjects(work, "Files")[0];
    EXPECT_STREQ(file->GetProperty("FileName")->GetString(), "見積.pdf");
    EXPECT_EQ(file->GetProperty("WID")->GetDWord(), work->GetID());
    // The file gets a new ID with the request, so the move goes from the applicant's personal
    // folder under the old ID to the request folder under the new one.
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"move /nonexistent/Personal/" + std::to_string(UID(8)) + "/" +
                                       std::to_string(draftFile) + " -> /nonexistent/WorkFlow/" +
                                       std::to_string(file->GetID())});
}

TEST_F(Composing, TheComposedInputIsTakenAndComputedAgain)
{
    HTarget* form = Form("S:1 | D*S:2");
    auto* formItems = InterfaceOf<HCollection>(GetChildObject(form, "Items", IFACE_COLLECTION, "List"));
    auto item = [&](const char* type) {
        auto* made = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(formItems->AddTail(made), 1);
        made->SetProperty("Type", type);
        made->SetProperty("Name", type);
        return made;
    };
    HTarget* a = item("Number");
    HTarget* b = item("Number");
    HTarget* sum = item("Calculation");
    sum->SetProperty("CalcType", "Sum");
    SetIds(sum, "SumTerms", {a, b});
    form->SetProperty("SubjectNecessary", Int(1));
    // The items are looked up through the current draft on each call, so the same helper serves
    // after every change below.
    auto value = [&](int place) { return ListedObjects(GetEditingWork(), "Items").at(place)->GetProperty("Value"); };

    Create(8, form, {{std::to_string(a->GetID()), Text("2")}, {std::to_string(b->GetID()), Text("3")},
                     {"Submit", Text("1")}});
    EXPECT_EQ(value(2)->GetDouble(), 5);
    // At creation the values are named by the IDs of the form's items, but from here on by the IDs
    // of the draft's own items.
    std::vector<HObject*> items = ListedObjects(GetEditingWork(), "Items");
    const Params input{{std::to_string(items[0]->GetID()), Text("10")}, {std::to_string(items[1]->GetID()), Text("4")}};
    EXPECT_EQ(ThrownCode<HToolsException>([&] { WorkModify(Set(input), {}, true); }), 10204);
    // The clock is moved on so that the time stamp checked below can't be the one left from
    // creation.
    system.requestTime += 60;
    Params named = input;
    named.emplace_back("Subject", Text("改め"));
    WorkModify(Set(named), {}, true);
    // The sum follows the new input: 2 + 3 gave 5 at creation, and 10 + 4 gives 14 now.
    EXPECT_EQ(value(2)->GetDouble(), 14);
    EXPECT_STREQ(GetEditingWork()->GetProperty("Subject")->GetString(), "改め");
    EXPECT_EQ(GetEditingWork()->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
    // With false as the last argument the missing subject is accepted, but it is still taken over:
    // the earlier subject becomes empty.
    WorkModify(Set(input), {}, false);
    EXPECT_STREQ(GetEditingWork()->GetProperty("Subject")->GetString(), "");
    EXPECT_EQ(value(0)->GetDouble(), 10);
}

TEST(WorkFlowBlankText, OnlySpacesOfEitherWidth)
{
    // Text is blank when it has at least one space and nothing but spaces, narrow or ideographic.
    // An empty text is therefore not blank, and tabs and line breaks count as other characters.
    // Incomplete or foreign bytes must not pass for a space either.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"  ", true},
        {" ", true},
        {"\xE3\x80\x80", true},
        {" \xE3\x80\x80 \xE3\x80\x80", true},
        {"\x81\x40", false},       // the Shift_JIS wide space is no UTF-8 text
        {"\xE3\x80", false},       // a cut ideographic space
        {" \xE3\x80\x81", false},  // the ideographic comma
        {"\t", false},
        {" \n", false},
        {" a ", false},
        {"件名", false},
    };
    for (const auto& [text, blank] : cases)
        EXPECT_EQ(IsBlankText(text), blank) << '"' << text << '"';
}

} // namespace
