// The view command's calendar and category settings.
#include "QV/dbcommand/HDBViewCommand.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/views/DBCalendarArrayFactories.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// The date is passed by value, so the caller's date keeps its day.
HDate FirstOfMonth(HDate date)
{
    date.Set(date.year, date.month, 1);
    return date;
}

// The first day of the month that many months away (negative: back).
HDate MonthsAway(const HDate& today, int months)
{
    // At most one of the two loops runs, and 0 months gives the first of the current month. Going
    // back, the day is put to 1 after each step, so the result does not depend on the day
    // PrevMonth leaves: 20 March with -2 passes 1 March and 1 February and ends at 1 January.
    HDate date = FirstOfMonth(today);
    for (; months < 0; ++months) {
        date.PrevMonth(0);
        date = FirstOfMonth(date);
    }
    for (; months > 0; --months)
        date.NextMonth(1);
    return date;
}

// The view of "DID" and "VID"; HServerException 501 without one.
HDBView* RequestView(HObject*& inner)
{
    // inner is handed back along with the view because the edits need it afterwards, to find
    // fields and to stamp the database.
    inner = GetDatabaseInner(RequestParameterID("DID"), 0);
    return RequireView(inner, RequestParameterID("VID"));
}

// The form key and the design right, then the request's view.
HDBView* RequireViewEdit(HObject*& inner)
{
    // Both checks come before the lookup, so a user without the design right is stopped there
    // whether or not the view exists.
    RequireFormPost();
    RequireDesignRight(RequestParameterID("DID"));
    return RequestView(inner);
}

// Skips the rebuild for a field that has its index already. A null field is accepted and does
// nothing, which SetCategoryView relies on when a calculation yields no operand field.
void RebuildFieldIndexWhenMissing(uint32_t did, HDBField* field)
{
    if (field && !IsIndexedField(field))
        RebuildFieldIndex(did, field->GetID());
}

// A valid date keeps its day; only a missing or unreadable one is replaced by the first of the
// current month.
HDate ArgDateOrThisMonth(HArgs& args, int index)
{
    const HDate date = CommandArgAnyDate(args, index);
    return date.IsValid() ? date : FirstOfMonth(GetRequestToday());
}

}  // namespace

// The date a calendar opens at. "Head" in the request wins and is returned as it came, before any
// view is looked up; otherwise the view's start setting decides. On 20 March no setting gives 1
// March, and "before2" gives 1 January.
const HValue* HDBViewCommand::GetStartDate(HArgs&)
{
    const HValue& head = RequestParameter("Head");
    if (!head.IsEmpty())
        return head.GetTag() == HValue::kInteger ? CommandInt(head.GetInt()) : CommandText(head.GetString());
    HObject* inner = nullptr;
    HDBView* view = RequestView(inner);
    const HDate today = GetRequestToday();
    const char* setting = view->GetStartMonth();
    static const struct {
        const char* name;
        int months;
    } kMoves[] = {{"lastmonth", -1}, {"before2", -2}, {"before3", -3},
                  {"nextmonth", 1},  {"after2", 2},   {"after3", 3}};
    // Tests for null and empty text first, since the comparisons below need a text.
    if (!setting || !setting[0])
        return CommandDate(FirstOfMonth(today));
    if (StrICmp(setting, "pos") == 0) {
        // A view can be set to "pos" without holding a valid position; the current month then
        // stands in.
        const HDate position = view->GetStartPos();
        return CommandDate(position.IsValid() ? position : FirstOfMonth(today));
    }
    for (const auto& move : kMoves)
        if (StrICmp(setting, move.name) == 0)
            return CommandDate(MonthsAway(today, move.months));
    // A setting that matches no known word gives today with its own day, not the first of the
    // month.
    return CommandDate(today);
}

// The database comes from the request and the rest from arguments 0 to 3, with argument 2 as the
// date. The list variant below works alike and passes one more integer, argument 4.
const HValue* HDBViewCommand::GetCalendarRecordIDArray(HArgs& args)
{
    return CommandObject(HDBCalendarRecordIDArrayFactory::Get().Create(
        RequestParameterID("DID"), CommandArgObject(args, 0), CommandArgID(args, 1), ArgDateOrThisMonth(args, 2),
        CommandArgText(args, 3).GetText()));
}

const HValue* HDBViewCommand::GetCalendarListRecordIDArray(HArgs& args)
{
    return CommandObject(HDBCalendarListRecordIDArrayFactory::Get().Create(
        RequestParameterID("DID"), CommandArgObject(args, 0), CommandArgID(args, 1), ArgDateOrThisMonth(args, 2),
        CommandArgText(args, 3).GetText(), CommandArgInt(args, 4)));
}

// Stores the request's calendar settings in the view and makes sure that the date column it is to
// use has an index. "DateFieldID" must be present: text names a record date, an integer is a field
// id, and anything else ends in 501.
const HValue* HDBViewCommand::SetCalendarView(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    HObject* inner = nullptr;
    HDBView* view = RequireViewEdit(inner);
    view->SetDefaultCalendar(RequestParameterText("DefaultCalendar").c_str());
    view->SetDateUnit(RequestParameterInt("Unit"));
    view->SetTitleFID(RequestParameterID("TitleFieldID"));
    view->SetTitleFID2(RequestParameterID("TitleFieldID2"));
    const std::string startMonth = RequestParameterText("StartMonth");
    view->SetStartMonth(startMonth.c_str());
    // The position is stored for "pos" alone. Year and month fall back to today separately: an
    // empty year with month 4 becomes April of the current year.
    if (StrICmp(startMonth.c_str(), "pos") == 0) {
        const HDate today = GetRequestToday();
        const HValue& year = RequestParameter("StartPosYear");
        const HValue& month = RequestParameter("StartPosMonth");
        view->SetStartPos(year.IsEmpty() ? today.year : year.GetInt(), month.IsEmpty() ? today.month : month.GetInt());
    }
    const HValue& dateField = RequestParameter("DateFieldID");
    if (dateField.GetTag() == HValue::kString && !dateField.IsEmpty()) {
        view->SetDateInfo(dateField.GetText());
        // Creation time is not a field, so it has an index of its own, which is built here when it
        // is missing.
        if (StrICmp(dateField.GetText(), "CTime") == 0 && !HasCreateTimeIndex(inner))
            RebuildCreateTimeIndex(did);
    } else if (dateField.GetTag() == HValue::kInteger) {
        // The field is looked up before its id is stored, so the view is not given the id of a
        // field that does not exist.
        HDBField* field = FindField(inner, dateField.GetDWord());
        if (!field)
            HTHROW(HServerException, 501);
        view->SetDateFID(field->GetID());
        RebuildFieldIndexWhenMissing(did, field);
    } else {
        HTHROW(HServerException, 501);
    }
    // Reached only once a date column has been accepted, so a refused one does not stamp the
    // database.
    TouchMTime(inner);
    return CommandNull();
}

// The category must be an integer id of a field that allows grouping and exists; each of these is
// checked before the view is changed.
const HValue* HDBViewCommand::SetCategoryView(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    HObject* inner = nullptr;
    HDBView* view = RequireViewEdit(inner);
    const HValue& category = RequestParameter("CategoryFID");
    if (category.GetTag() != HValue::kInteger || !::IsEnableCategoryField(did, category.GetDWord()))
        HTHROW(HServerException, 501);
    HDBField* field = FindField(inner, category.GetDWord());
    if (!field)
        HTHROW(HServerException, 501);
    // The view keeps the field the user chose, even where the index below is built for another
    // one.
    view->SetCategoryFID(field->GetID());
    // A current-time calculation is grouped by the field it reads.
    HDBField* indexed =
        field->GetType() == HDBFieldDefs::kCurTimeCalc ? GetCurTimeCalcOperandField(did, field) : field;
    RebuildFieldIndexWhenMissing(did, indexed);
    TouchMTime(inner);
    return CommandNull();
}
