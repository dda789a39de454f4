// The command object "Graph" (see HDBGraphCommand.h).
#include "QV/dbcommand/HDBGraphCommand.h"

#include <string>
#include <vector>

#include "QV/dbcommand/DBTotalingSourceArgs.h"
#include "QV/dbcommand/HDBGraphCGIParameter.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/totals/DBGraphDrillDown.h"
#include "QVObject/db/totals/DBGraphOperations.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// The edit page shows at most this many records while a graph is designed.
constexpr int32_t kPreviewRows = 100;
constexpr int kDrillDownLevels = 3;

// The clicked part of a chart as the page sends it back: one level per
// "fid<n>", ending at the first empty one.
std::vector<HDBDrillDownLevel> ClickedLevels()
{
    std::vector<HDBDrillDownLevel> levels;
    for (int n = 0; n < kDrillDownLevels; ++n) {
        const std::string suffix = std::to_string(n);
        HDBDrillDownLevel level;
        level.fid = RequestParameterText(("fid" + suffix).c_str());
        if (level.fid.empty())
            break;
        level.value = RequestParameterText(("value" + suffix).c_str());
        level.fieldType = RequestParameterText(("fieldType" + suffix).c_str());
        level.format = RequestParameterText(("format" + suffix).c_str());
        level.isSeparateItems = RequestParameterText(("isSeparateItems" + suffix).c_str());
        levels.push_back(level);
    }
    return levels;
}

} // namespace

const HValue* HDBGraphCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBGraphCommand> table[] = {
        {"Add", 0, &HDBGraphCommand::Add},
        {"Modify", 0, &HDBGraphCommand::Modify},
        {"Copy", 0, &HDBGraphCommand::Copy},
        {"Delete", 0, &HDBGraphCommand::Delete},
        {"EnableAccess", 0, &HDBGraphCommand::EnableAccess},
        {"CheckAlive", 0, &HDBGraphCommand::CheckAlive},
        {"Totaling", 0, &HDBGraphCommand::Totaling},
        {"PreviewTotaling", 0, &HDBGraphCommand::PreviewTotaling},
        {"GetTotalingJsonViewer", 0, &HDBGraphCommand::GetTotalingJsonViewer},
        {"GetTotalingQueryID", 0, &HDBGraphCommand::GetTotalingQueryID},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBGraphCommand::Add(HArgs& /*args*/)
{
    RequireFormPost();
    const HDBGraphCGIParameter form;
    return CommandInt(static_cast<int32_t>(AddGraph(RequestParameterID("DID"), form.GetParameters())));
}

const HValue* HDBGraphCommand::Modify(HArgs& /*args*/)
{
    RequireFormPost();
    const HDBGraphCGIParameter form;
    return CommandInt(
        static_cast<int32_t>(ModifyGraph(RequestParameterID("DID"), RequestParameterID("GRID"), form.GetParameters())));
}

const HValue* HDBGraphCommand::Copy(HArgs& /*args*/)
{
    RequireFormPost();
    return CommandInt(static_cast<int32_t>(CopyGraph(RequestParameterID("DID"), RequestParameterID("GRID"))));
}

const HValue* HDBGraphCommand::Delete(HArgs& /*args*/)
{
    RequireFormPost();
    DeleteGraph(RequestParameterID("DID"), RequestParameterID("GRID"));
    return CommandNull();
}

const HValue* HDBGraphCommand::EnableAccess(HArgs& args)
{
    return CommandBoolean(EnableGraphAccess(RequestParameterID("DID"), CommandArgID(args, 0)));
}

const HValue* HDBGraphCommand::CheckAlive(HArgs& args)
{
    return CommandBoolean(CheckGraphAlive(RequestParameterID("DID"), CommandArgID(args, 0)));
}

const HValue* HDBGraphCommand::Totaling(HArgs& args)
{
    const DBTotalingSourceArgs source(args, 2);
    return CommandObject(
        GraphTotaling(CommandArgID(args, 0), CommandArgID(args, 1), source.Get(), CommandArgInt(args, 6) == 0, 0));
}

const HValue* HDBGraphCommand::PreviewTotaling(HArgs& args)
{
    // The form goes into the user's graph being edited first, so that the
    // JSON writer's preview and a later "Add" see the same settings.
    const HDBGraphCGIParameter form;
    HDBGraph* draft = GetGraphDraft();
    draft->SetFromParameters(GetDatabaseInner(RequestParameterID("DID"), 1), form.GetParameters(), true);
    HDBTotalingSource source;
    const uint32_t access = CommandArgID(args, 1);
    source.access = access != 0 ? access : 1;
    return CommandObject(
        PreviewGraphTotaling(CommandArgID(args, 0), *draft, source, draft->GetOrder() == 0, kPreviewRows));
}

const HValue* HDBGraphCommand::GetTotalingJsonViewer(HArgs& /*args*/)
{
    return CommandObject(&m_jsonViewer);
}

const HValue* HDBGraphCommand::GetTotalingQueryID(HArgs& args)
{
    const HBasicString<> baseKey = CommandArgText(args, 1);
    const HBasicString<> keyword = CommandArgText(args, 3);
    const std::string key = GetGraphTotalingQueryID(CommandArgID(args, 0), baseKey.GetText(), CommandArgID(args, 2),
                                                    keyword.GetText(), ClickedLevels());
    return key.empty() ? CommandNull() : CommandText(key.c_str());
}
