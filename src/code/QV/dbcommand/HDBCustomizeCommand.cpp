// The command object "Customize" (see HDBCustomizeCommand.h).
#include "QV/dbcommand/HDBCustomizeCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "QVObject/db/catalogue/DBDesignEdits.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBScriptEdits.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Thrown by the methods that edit a draft's menu list when the request has no draft.
constexpr int kMissing = 501;
// Thrown by MakeDraft when it gets no draft object for its key.
constexpr int kNotMade = 502;

// The request's draft's "Menus"; 501 without a draft.
HVector* DraftMenus()
{
    HObject* draft = GetGeneralSystem()->GetDraftObject(false);
    if (!draft)
        HTHROW(HServerException, kMissing);
    // The list belongs to the draft, so callers edit it in place and have nothing to hand back.
    return InterfaceOf<HVector>(GetChildObject(draft, "Menus", IFACE_VECTOR, "Items"));
}

// Keeps the menu list free of duplicates: a value already there stays at its position, and sending
// it again changes nothing.
void AddOnce(HVector* menus, const HValue& value)
{
    if (!menus->Contains(value))
        menus->Add(value);
}

// Finds the uploaded file by its form part name, ASCII case ignored, first match winning. Null
// means the form sent no such part; SetDesign passes that null on as it is.
HUploadedFile* UploadOf(const char* part)
{
    for (HUploadedFile* file : HCommandBase::GetUploadedFiles()) {
        if (StrICmp(file->GetPartName(), part) == 0)
            return file;
    }
    return nullptr;
}

} // namespace

const HValue* HDBCustomizeCommand::Call(const char* method, HArgs& args)
{
    // The table can be static because it holds member function pointers and no object; the object
    // is supplied at dispatch.
    static const HCommandMethod<HDBCustomizeCommand> table[] = {
        {"MakeDraft", 0, &HDBCustomizeCommand::MakeDraft},
        {"AddFeature", 0, &HDBCustomizeCommand::AddFeature},
        {"AddScript", 0, &HDBCustomizeCommand::AddScript},
        {"Remove", 0, &HDBCustomizeCommand::Remove},
        {"SetMenu", 0, &HDBCustomizeCommand::SetMenu},
        {"SetDesign", 0, &HDBCustomizeCommand::SetDesign},
        {"BackGroundImageExist", 1, &HDBCustomizeCommand::BackGroundImageExist},
        {"CreateScript", 0, &HDBCustomizeCommand::CreateScript},
        {"EditScript", 0, &HDBCustomizeCommand::EditScript},
        {"DeleteScript", 0, &HDBCustomizeCommand::DeleteScript},
    };
    return DispatchCommand(*this, table, method, args);
}

// Starts an edit: takes a draft under a key, fills it from the request's parameters and answers
// the key's text, by which the page can refer to the draft later.
const HValue* HDBCustomizeCommand::MakeDraft(HArgs&)
{
    const HDBDraftKey key(nullptr);
    HObject* draft = GetGeneralSystem()->GetDraftObjectByKey(key.GetText().GetText(), nullptr, false);
    // Checked before the copy, so no key is answered for a draft that does not exist.
    if (!draft)
        HTHROW(HServerException, kNotMade);
    CopyCustomizeSettings(draft, GetRequestArgs());
    return CommandText(key.GetText());
}

const HValue* HDBCustomizeCommand::AddFeature(HArgs&)
{
    HVector* menus = DraftMenus();
    for (const HValue& value : RequestParameterValues("MenuOn")) {
        const char* name = value.GetString();
        // A value without text or with an unknown menu name is skipped silently, and the remaining
        // values are still added. The null test must come first, since the name is passed on as a
        // plain pointer.
        if (name && IsKnownMenu(name))
            AddOnce(menus, value);
    }
    return CommandNull();
}

const HValue* HDBCustomizeCommand::AddScript(HArgs& args)
{
    HVector* menus = DraftMenus();
    // Looked up once for all ids. Without a script list the result is null, and the loop then adds
    // nothing instead of failing.
    HDBScripts* scripts = FindScripts(GetDatabaseInner(CommandArgID(args, 0), 1));
    for (const uint32_t id : RequestParameterIDs("SID")) {
        // Only ids of scripts this database has get in. They are stored as integers beside the
        // text names of AddFeature. The cast keeps the bits, so an id above 2147483647 is held as
        // a negative number, 4294967295 as -1.
        if (scripts && scripts->GetScript(id))
            AddOnce(menus, HValue().SetInt(static_cast<int32_t>(id)));
    }
    return CommandNull();
}

const HValue* HDBCustomizeCommand::Remove(HArgs&)
{
    HVector* menus = DraftMenus();
    // No check against the known menus or scripts is needed here, as removing cannot bring an
    // invalid entry into the list.
    for (const HValue& value : RequestParameterValues("MenuOff"))
        menus->RemoveEqual(value);
    return CommandNull();
}

const HValue* HDBCustomizeCommand::SetMenu(HArgs&)
{
    // Comes before anything is changed. The methods above do without it because they touch only
    // the draft, while this one changes the database's settings.
    RequireFormPost();
    SetCustomizeMenus(RequestParameterID("DID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBCustomizeCommand::SetDesign(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestParameterID("DID");
    // The icon is handled before the design, as two separate operations on the same database: if
    // this call throws, the design call is not reached.
    SetDatabaseIcon(did, RequestParameter("IconType"), RequestParameter("IconOption"), UploadOf("IconFile"),
                    RequestParameterInt("Delete") != 0);
    ::SetDesign(did, GetRequestArgs(), UploadOf("BackGroundImage"));
    return CommandNull();
}

const HValue* HDBCustomizeCommand::BackGroundImageExist(HArgs& args)
{
    HBasicString<> path;
    // With the file directory "files" and id 12 the path is "files/DB/12/BackGroundImage". The
    // argument enters as a number, so only digits reach the path. The cast matches %lu, whose type
    // is wider than 32 bits on some platforms.
    path.Format("%s/%s/%lu/%s", GetGeneralSystem()->GetFileDirectory(), "DB",
                static_cast<unsigned long>(CommandArgID(args, 0)), "BackGroundImage");
    return CommandTruth(FileExists(path.GetText()));
}

const HValue* HDBCustomizeCommand::CreateScript(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestParameterID("DID");
    // The local strings own the text that the c_str() pointers below refer to until the call is
    // done.
    const std::string name = RequestParameterText("Name");
    const std::string sort = RequestParameterText("Sort");
    // The leading :: is needed: inside the class, plain AddScript would find the member that edits
    // the draft's menus. Any "Order" value other than 0 counts as true.
    HDBScript* made = ::AddScript(did, name.c_str(), RequestParameterID("Query"), RequestParameterID("View"),
                                  sort.c_str(), RequestParameterInt("Order") != 0);
    return CommandInt(static_cast<int32_t>(made->GetID()));
}

// The database comes from the request but the script id from argument 0. All settings are passed
// on each time, and a parameter missing from the form is not treated specially here.
const HValue* HDBCustomizeCommand::EditScript(HArgs& args)
{
    RequireFormPost();
    const std::string name = RequestParameterText("Name");
    const std::string sort = RequestParameterText("Sort");
    ModifyScript(RequestParameterID("DID"), CommandArgID(args, 0), name.c_str(), RequestParameterID("Query"),
                 RequestParameterID("View"), sort.c_str(), RequestParameterInt("Order") != 0);
    return CommandNull();
}

// Takes database and script id from the same places as EditScript. The free function it calls has
// the same name, so without the :: the call would resolve to this method and not compile.
const HValue* HDBCustomizeCommand::DeleteScript(HArgs& args)
{
    RequireFormPost();
    ::DeleteScript(RequestParameterID("DID"), CommandArgID(args, 0));
    return CommandNull();
}
