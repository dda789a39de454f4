// The command object "Totaling" (see HDBTotalingCommand.h).
#include "QV/dbcommand/HDBTotalingCommand.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "QV/dbcommand/DBTotalingSourceArgs.h"
#include "QV/dbcommand/HDBTotalingCGIParameter.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalings.h"

// Each row ties a method name to its handler, and DispatchCommand gets nothing but this table to
// choose from, so a new handler also needs a row here.
const HValue* HDBTotalingCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBTotalingCommand> table[] = {
        {"Add", 0, &HDBTotalingCommand::Add},
        {"Modify", 0, &HDBTotalingCommand::Modify},
        {"Copy", 0, &HDBTotalingCommand::Copy},
        {"Delete", 0, &HDBTotalingCommand::Delete},
        {"CheckField", 0, &HDBTotalingCommand::CheckField},
        {"EnableAccess", 0, &HDBTotalingCommand::EnableAccess},
        {"CheckAlive", 0, &HDBTotalingCommand::CheckAlive},
        {"IsViewingGraph", 0, &HDBTotalingCommand::IsViewingGraph},
        {"GraphWidth", 0, &HDBTotalingCommand::GraphWidth},
        {"Totaling", 0, &HDBTotalingCommand::Totaling},
        {"TaskTotaling", 0, &HDBTotalingCommand::TaskTotaling},
        {"RandomColor", 0, &HDBTotalingCommand::RandomColor},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBTotalingCommand::Add(HArgs& /*args*/)
{
    // The post check comes first, so that the form is neither read nor applied for a request that
    // does not pass it. Modify, Copy and Delete keep the same order.
    RequireFormPost();
    // The reader takes its group levels from the request in its constructor, so one is built for
    // each call; a kept one would hold the levels of an earlier request.
    const HDBVantoTotalingCGIParameter form;
    return CommandInt(static_cast<int32_t>(AddTotaling(RequestParameterID("DID"), TotalingParametersOf(form))));
}

const HValue* HDBTotalingCommand::Modify(HArgs& /*args*/)
{
    RequireFormPost();
    const HDBVantoTotalingCGIParameter form;
    return CommandInt(static_cast<int32_t>(
        ModifyTotaling(RequestParameterID("DID"), RequestParameterID("TID"), TotalingParametersOf(form))));
}

const HValue* HDBTotalingCommand::Copy(HArgs& /*args*/)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyTotaling(RequestParameterID("DID"), RequestParameterID("TID"))));
}

const HValue* HDBTotalingCommand::Delete(HArgs& /*args*/)
{
    RequireFormPost();
    DeleteTotaling(RequestParameterID("DID"), RequestParameterID("TID"));
    return CommandNull();
}

const HValue* HDBTotalingCommand::CheckField(HArgs& args)
{
    const HBasicString<> type = CommandArgText(args, 0);
    // The result is null whatever the fields are like, so a problem can reach the page only as an
    // exception from this call.
    CheckTotalingFields(RequestParameterID("DID"), HDBTotalingDefs::GetTotalingFromName(type.GetText()));
    return CommandNull();
}

const HValue* HDBTotalingCommand::EnableAccess(HArgs& args)
{
    return CommandBoolean(IsTotalingReadable(RequestParameterID("DID"), CommandArgID(args, 0)));
}

const HValue* HDBTotalingCommand::CheckAlive(HArgs& args)
{
    return CommandBoolean(IsTotalingAlive(RequestParameterID("DID"), CommandArgID(args, 0)));
}

const HValue* HDBTotalingCommand::IsViewingGraph(HArgs& args)
{
    HDBTotalings* list = FindTotalingsByDID(RequestParameterID("DID"));
    // A database without a list and an unknown totaling both end as false here, not as an error.
    HDBTotaling* totaling = list ? list->GetTotaling(CommandArgID(args, 0)) : nullptr;
    return CommandTruth(totaling && totaling->GetGraph(CommandArgInt(args, 1)) != 0);
}

const HValue* HDBTotalingCommand::GraphWidth(HArgs& args)
{
    const double value = CommandArgDouble(args, 0);
    const double maximum = CommandArgDouble(args, 1);
    const double width = CommandArgDouble(args, 2);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // maximums, before the division.
    if (!(maximum > 0))
        return CommandNull();
    // A value of 30 with a maximum of 120 and a width of 200 gives 50. Results below 1, and NaN,
    // give null instead of a bar of no width.
    const double scaled = width * (value / maximum);
    // A width past the integer range is no bar a page can draw.
    if (!(scaled >= 1) || scaled > 2147483647.0)
        return CommandNull();
    // The cast drops the fraction, so 77.8 becomes 77. It relies on the range test above, because
    // converting a double outside the int range is undefined.
    return CommandInt(static_cast<int32_t>(scaled));
}

const HValue* HDBTotalingCommand::Totaling(HArgs& args)
{
    const DBTotalingSourceArgs source(args, 2);
    const HBasicString<> sortMode = CommandArgText(args, 5);
    // Argument 6 is passed on inverted: only 0 gives true.
    HDBTotalingTree* tree = RunTotaling(CommandArgID(args, 0), CommandArgID(args, 1), source.Get(),
                                        sortMode.GetText(), CommandArgInt(args, 6) == 0);
    return CommandObject(tree);
}

const HValue* HDBTotalingCommand::TaskTotaling(HArgs& args)
{
    const HBasicString<> sortMode = CommandArgText(args, 1);
    // The leading :: is needed because the member of the same name hides the free function.
    // Argument 2 gives true for 0 and for negative numbers, where Totaling accepts 0 alone.
    HDBTotalingTree* tree = ::TaskTotaling(CommandArgID(args, 0), sortMode.GetText(), CommandArgInt(args, 2) < 1,
                                           CommandArgInt(args, 3) != 0);
    return CommandObject(tree);
}

const HValue* HDBTotalingCommand::RandomColor(HArgs& args)
{
    return CommandText(TotalingSeriesColor(CommandArgInt(args, 0)).c_str());
}

// Index 0 gives a product of about 3349487941.1, whose low 24 bits print as "#a52145". Index 1
// gives about 6698975882.2, which wraps to 2404008586 and prints as "#4a428a".
std::string TotalingSeriesColor(int32_t index)
{
    // The product is taken modulo 2^32: saturating it, every index from 1
    // on would give the same white, and a graph needs a colour per series.
    const double product = (static_cast<double>(index) + 1) * 1997.0808 * 1677192;
    uint32_t number = 0;
    // Index -1 makes the product 0 and lower ones make it negative; these keep number at 0 and
    // print "#000000". The test also keeps a negative double away from the unsigned cast, which
    // would be undefined.
    if (product > 0)
        number = static_cast<uint32_t>(std::fmod(product, 4294967296.0));
    char text[16];
    std::snprintf(text, sizeof text, "#%06lx", static_cast<unsigned long>(number & 0xFFFFFFu));
    return text;
}
