// A to-do's computed answers: "Late" against the request's local date, and
// the strike and bold markup, for open and finished to-dos.
#include "ToDoTestSupport.h"

namespace {

using HToDoItemTest = ToDoTest;

TEST_F(HToDoItemTest, LateAndTheMarkupFollowTheRequestDate)
{
    const struct {
        const char* name;
        HDate limit;
        bool finish;
        int late;  // 1 true, 0 false, -1 empty
    } cases[] = {
        {"day after the limit", RequestDay(-1), false, 1},
        {"on the limit", RequestDay(), false, 0},
        {"before the limit", RequestDay(1), false, 0},
        {"a year late", RequestDay(-365), false, 1},
        {"finished and late", RequestDay(-14), true, 1},
        {"finished in time", RequestDay(47), true, 0},
        {"no limit", HDate::None(), false, -1},
    };
    for (const auto& c : cases) {
        HObject* item = HToDoLogic::GetToDoItem(HToDoLogic::AddToDo(Values(c.name, "", c.limit), c.finish));
        const HValue* late = item->GetProperty("late");
        EXPECT_EQ(late->IsEmpty() ? -1 : late->GetInt(), c.late) << c.name;
        EXPECT_EQ(Text(item, "SSet"), c.finish ? "<s>" : "") << c.name;
        EXPECT_EQ(Text(item, "SEND"), c.finish ? "</s>" : "") << c.name;
        EXPECT_EQ(Text(item, "BSet"), c.late == 1 ? "<b>" : "") << c.name;
        EXPECT_EQ(Text(item, "bEnd"), c.late == 1 ? "</b>" : "") << c.name;
        EXPECT_EQ(Text(item, "Name"), c.name);
    }
}

TEST_F(HToDoItemTest, TheDayChangesAtLocalMidnight)
{
    HObject* item = HToDoLogic::GetToDoItem(HToDoLogic::AddToDo(Values("t", "", RequestDay()), false));
    HDateTime midnight = HDateTime::None();
    midnight.Set(RequestDay(1).year, RequestDay(1).month, RequestDay(1).day, 0, 0, 0, 0);
    system.requestTime = midnight.GetTimeT() - 1;
    EXPECT_EQ(item->GetProperty("Late")->GetInt(), 0);
    system.requestTime = midnight.GetTimeT();
    EXPECT_EQ(item->GetProperty("Late")->GetInt(), 1);
    // A stored "LimitDate" that is no valid date makes no answer.
    item->SetProperty("LimitDate", HValue().SetString("2023-11-01"));
    EXPECT_TRUE(item->GetProperty("Late")->IsEmpty());
}

} // namespace
