// The comment methods of the record pages: each reads the request, calls
// one operation of the comment logic and answers null or a number.
#include "QV/dbcommand/HDBRecordCommentCommand.h"

#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kNotLoggedIn = 10102;

// The request's upload under "File", when the form sent one.
HUploadedFile* RequestUpload()
{
    return GetMultiPart().Find("File");
}

// The settings change only for the database's designer, from a posted form.
uint32_t EditableDatabase()
{
    const uint32_t did = RequestParameterID("DID");
    RequireDesignRight(did);
    RequireFormPost();
    return did;
}

} // namespace

const HValue* HDBRecordCommentCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBRecordCommentCommand> table[] = {
        {"AddComment", 0, &HDBRecordCommentCommand::AddComment},
        {"DeleteComment", 0, &HDBRecordCommentCommand::DeleteComment},
        {"ChangeValid", 0, &HDBRecordCommentCommand::ChangeValid},
        {"SetSimpleReply", 0, &HDBRecordCommentCommand::SetSimpleReply},
        {"AddAccess", 0, &HDBRecordCommentCommand::AddAccess},
        {"DeleteAccess", 1, &HDBRecordCommentCommand::DeleteAccess},
        {"SetAccessLevel", 1, &HDBRecordCommentCommand::SetAccessLevel},
        {"AddCommentFromTarvexBrowser", 4, &HDBRecordCommentCommand::AddCommentFromTarvexBrowser},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBRecordCommentCommand::AddComment(HArgs&)
{
    const uint32_t id = AddRecordComment(RequestParameterID("DID"), RequestParameterInt("RID"),
                                         RequestParameterText("NewComment"), GetRequestArgs(),
                                         RequestParameterIDs("TUID"), false, RequestParameterID("Reply"),
                                         RequestUpload());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBRecordCommentCommand::DeleteComment(HArgs&)
{
    DeleteRecordComment(RequestParameterID("DID"), RequestParameterInt("RID"), RequestParameterID("RCID"));
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::ChangeValid(HArgs&)
{
    ToggleRecordComments(EditableDatabase());
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::SetSimpleReply(HArgs&)
{
    SetCommentSimpleReply(EditableDatabase(), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::AddAccess(HArgs&)
{
    const uint32_t did = EditableDatabase();
    if (!RequestParameter("UID").IsEmpty() || !RequestParameterTexts("UID").empty())
        AddCommentAccessUsers(did, GetRequestArgs());
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::DeleteAccess(HArgs& args)
{
    DeleteCommentAccess(EditableDatabase(), CommandArgText(args, 0).GetText());
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::SetAccessLevel(HArgs& args)
{
    const uint32_t did = EditableDatabase();
    SetCommentAccessLevel(did, CommandArgText(args, 0).GetText(), RequestParameterInt("Read") != 0,
                          RequestParameterInt("Write") != 0);
    return CommandNull();
}

const HValue* HDBRecordCommentCommand::AddCommentFromTarvexBrowser(HArgs& args)
{
    int32_t code = 0;
    try {
        if (LoginUserID() == 0)
            HTHROW(HServerException, kNotLoggedIn);
        const uint32_t did = CommandArgID(args, 0);
        const auto number = static_cast<int32_t>(CommandArgID(args, 1));
        AddRecordComment(did, number, CommandArgText(args, 2).GetText(), GetRequestArgs(), {}, false,
                         CommandArgID(args, 3), RequestUpload());
        SetRecordAccessTime(did, static_cast<uint32_t>(number));
    } catch (const HToolsException& error) {
        code = error.GetCode();
    } catch (int bare) {
        code = bare;
    } catch (...) {
        code = 1;
    }
    return CommandInt(code);
}
