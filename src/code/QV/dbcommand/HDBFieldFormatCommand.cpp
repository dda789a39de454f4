// The command object "FieldFormat" (see HDBFieldFormatCommand.h).
#include "QV/dbcommand/HDBFieldFormatCommand.h"

#include <string>

#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/views/DBLayoutConversion.h"

namespace {

// The request's database, once the acting user may change its design and
// the request is the session's posted form.
uint32_t RequireDesignerPost()
{
    const uint32_t did = RequestParameterID("DID");
    RequireDesignRight(did);
    RequireFormPost();
    return did;
}

} // namespace

const HValue* HDBFieldFormatCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBFieldFormatCommand> table[] = {
        {"RtoF", 0, &HDBFieldFormatCommand::RtoF},
        {"FtoR", 0, &HDBFieldFormatCommand::FtoR},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBFieldFormatCommand::RtoF(HArgs&)
{
    const uint32_t did = RequireDesignerPost();
    const std::string name = RequestParameterText("Name");
    return CommandInt(static_cast<int32_t>(ConvertViewToFormView(did, RequestParameterID("VID"), name.c_str())));
}

const HValue* HDBFieldFormatCommand::FtoR(HArgs&)
{
    const uint32_t did = RequireDesignerPost();
    const std::string name = RequestParameterText("Name");
    return CommandInt(static_cast<int32_t>(ConvertFormViewToView(did, RequestParameterID("VID"), name.c_str())));
}
