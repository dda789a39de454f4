// Link values from a form (see LinkValues.h).
#include "QVObject/common/LinkValues.h"

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/model/InputParsing.h"

namespace {
constexpr int kURLNotAllowed = 14005;

// A null string becomes "", so the comparison and the string objects built from the result never
// receive a null pointer.
const char* Text(const HProperties& args, const char* name)
{
    const char* text = ArgumentValue(args, name).GetString();
    return text ? text : "";
}
} // namespace

void SetLinkValues(HObject* link, const HProperties& args)
{
    // This returns before any check: a separator ignores the form's name, address and memo, and
    // values the link already holds under those names stay.
    if (StrICmp(Text(args, "LinkType"), "Separator") == 0) {
        link->SetProperty("Type", "Separator");
        return;
    }
    const HBasicString<> name(Text(args, "Name"));
    HBasicString<> url(Text(args, "URL"));
    url.Trim();
    CheckUTF8Input(name.GetText());
    CheckUTF8Input(url.GetText());
    // The trimmed text is what is checked and later stored. An empty URL passes, since it has no
    // colon.
    if (!IsAllowedLinkURL(url.GetText(), false))
        HTHROW(HQVException, kURLNotAllowed);
    const HBasicString<> memo(Text(args, "Memo"));
    link->SetProperty("Name", name.GetText());
    link->SetProperty("URL", url.GetText());
    link->SetProperty("Memo", memo.GetText());
}
