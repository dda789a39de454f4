// The view command's condition formats and the format dialog's flags.
#include "QV/dbcommand/HDBViewCommand.h"

#include "QV/dbcommand/HDBVantoConditionFormatParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/views/HDBViewFormatFieldChecker.h"
#include "TXTools/process/HException.h"

namespace {

// Each pair holds a lookup for field columns and one for record-information columns. They differ
// in what happens to a column without conditions: the first pair makes the list, the second only
// looks for it.
constexpr HDBConditionLookups kCreating{&GetOrCreateViewFieldFormatConditions, &GetOrCreateViewInfoFormatConditions};
constexpr HDBConditionLookups kExisting{&GetViewFieldFormatConditions, &GetViewInfoFormatConditions};

HDBConditionFormats* ConditionsOfRequest(bool create)
{
    return FindRequestConditions("VID", create ? kCreating : kExisting);
}

// The design right and the form key come before anything is looked up.
void RequireConditionEdit()
{
    RequireFormPost();
    RequireDesignRight(RequestParameterID("DID"));
}

}  // namespace

// The one edit that asks for the creating lookups, because a column's first condition has no list
// to go into yet. The id of the new condition is returned.
const HValue* HDBViewCommand::AddCondFormat(HArgs&)
{
    RequireConditionEdit();
    return CommandInt(static_cast<int32_t>(AddConditionFormatFromRequest(ConditionsOfRequest(true))));
}

// Modify, delete and copy take the condition's id from argument 0, while the view and column that
// lead to its list come from the request.
const HValue* HDBViewCommand::ModifyCondFormat(HArgs& args)
{
    RequireConditionEdit();
    ModifyConditionFormatFromRequest(ConditionsOfRequest(false), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBViewCommand::DeleteCondFormat(HArgs& args)
{
    RequireConditionEdit();
    DeleteConditionFormat(ConditionsOfRequest(false), CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBViewCommand::CopyCondFormat(HArgs& args)
{
    RequireConditionEdit();
    return CommandInt(static_cast<int32_t>(CopyConditionFormat(ConditionsOfRequest(false), CommandArgID(args, 0))));
}

// Sums up the formats of the chosen columns for the dialog and leaves the result in the request's
// arguments under the names in the table. Each flag gathers bit 1 when a column lacks the format
// and bit 2 when one has it. Three columns with chop set, unset and set give 2|1|2 = 3, meaning
// mixed; 1 means none and 2 means all.
const HValue* HDBViewCommand::SetFormatsFlag(HArgs&)
{
    const std::vector<HValue> columns = RequestParameterValues("FIDS");
    // Without columns the flags are not written, so they never become 0 through this method.
    if (columns.empty())
        return CommandNull();
    const uint32_t did = RequestParameterID("DID");
    // The member pointers let one loop serve all flags; a further flag takes just one more row.
    struct Mask {
        const char* parameter;
        int32_t HDBViewFormatFieldChecker::*answer;
        int32_t bits;
    } masks[] = {
        {"SetChop", &HDBViewFormatFieldChecker::chop, 0},
        {"SetDateTimeFormat", &HDBViewFormatFieldChecker::dateTimeFormat, 0},
        {"SetWrap", &HDBViewFormatFieldChecker::wrap, 0},
        {"SetFontSize", &HDBViewFormatFieldChecker::size, 0},
        {"SetFontColor", &HDBViewFormatFieldChecker::color, 0},
        {"SetFontStyle", &HDBViewFormatFieldChecker::bold, 0},
        {"SetFontUnderLine", &HDBViewFormatFieldChecker::underline, 0},
        {"SetThumbnail", &HDBViewFormatFieldChecker::thumbnail, 0},
        {"SetEnableRichText", &HDBViewFormatFieldChecker::richText, 0},
    };
    for (const HValue& column : columns) {
        // A new checker for each column keeps one column's answers out of the next one's.
        HDBViewFormatFieldChecker checker;
        checker.Check(did, column);
        for (Mask& mask : masks)
            mask.bits |= checker.*mask.answer ? 2 : 1;
    }
    // An argument of the same name that came with the request is overwritten.
    for (const Mask& mask : masks)
        GetRequestArgs().FindOrAdd(mask.parameter)->GetValue().SetInt(mask.bits);
    return CommandNull();
}
