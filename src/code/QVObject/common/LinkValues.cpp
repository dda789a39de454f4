// Link values from a form (see LinkValues.h).
#include "QVObject/common/LinkValues.h"

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/HBasicString.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HObject.h"
#include "objects/InputParsing.h"

namespace {
constexpr int kURLNotAllowed = 14005;

const char* Text(const HProperties& args, const char* name)
{
    const char* text = ArgumentValue(args, name).GetString();
    return text ? text : "";
}
} // namespace

void SetLinkValues(HObject* link, const HProperties& args)
{
    if (StrICmp(Text(args, "LinkType"), "Separator") == 0) {
        link->SetProperty("Type", "Separator");
        return;
    }
    const HBasicString<> name(Text(args, "Name"));
    HBasicString<> url(Text(args, "URL"));
    url.Trim();
    CheckUTF8Input(name.GetText());
    CheckUTF8Input(url.GetText());
    if (!IsAllowedLinkURL(url.GetText(), false))
        HTHROW(HQVException, kURLNotAllowed);
    const HBasicString<> memo(Text(args, "Memo"));
    link->SetProperty("Name", name.GetText());
    link->SetProperty("URL", url.GetText());
    link->SetProperty("Memo", memo.GetText());
}
