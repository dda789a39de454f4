// Compose state, drafts and line wrapping (see MailCompose.h).
#include "QVObject/mail/MailCompose.h"

#include <unicode/utext.h>

#include <cstring>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/process/HException.h"
#include "TXTools/charset/HUnicodeServices.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "script/HtmlToText.h"

namespace {

// Keeps the state of a mail being written and wraps its text to a display width. SaveMailPreview
// and SaveMailComposeData copy request arguments into two separate children of the user's draft
// object, through shared helpers for fields, body and file lists; SaveMailDraft stores a draft in
// a mail folder instead. Wrapping passes from ApplyAutoNewLine through WrapTextToWidth and
// WrapLineToWidth to WrapOpenedLine, which finds break positions with ICU iterators shared by the
// process. The wrapping helpers append to their output, so a caller wanting only the new text must
// empty it first.
constexpr int kDefaultWrapWidth = 70;
constexpr int kCannotMake = 502;

// Copied into both compose copies as the request has them.
constexpr const char* kComposeNames[] = {"To",         "CC",        "BCC",          "Subject",
                                         "Signature",  "SigID",     "References",   "InReplyTo",
                                         "MailIconOID", "MailIconType", "MailAccountID"};
// Only the copy that survives a page change names the mail it answers.
constexpr const char* kMessageNames[] = {"MessageDBID", "MessageMID", "MessageEID"};
// Modes whose quoted text belongs to the mail being written.
constexpr const char* kQuotingModes[] = {"reply", "replyall", "forward", "note", "notereuse"};

HObject* DraftChild(const char* name)
{
    HObject* draft = GetComposeDraftObject();
    return draft ? GetChildObject(draft, name, IFACE_TARGET, "Object") : nullptr;
}

HObject* RequiredDraftChild(const char* name)
{
    // Turns a missing child into error 502, so the save methods can use the result without a null
    // test.
    HObject* child = DraftChild(name);
    if (!child)
        HTHROW(HServerException, kCannotMake);
    return child;
}

// The argument's value as it came; an absent argument leaves no property.
void CopyAsSent(HObject* target, const HProperties& args, const char* name)
{
    // Removing the property matters for the preview copy, which is not cleared between saves: a
    // field missing from the new request would otherwise keep its old value.
    if (const HProperty* found = args.Find(name))
        target->SetProperty(name, found->GetValue());
    else
        target->RemoveProperty(name);
}

template <size_t N>
void CopyAsSent(HObject* target, const HProperties& args, const char* const (&names)[N])
{
    for (const char* name : names)
        CopyAsSent(target, args, name);
}

bool HasProperty(HObject* object, const char* name)
{
    return !object->GetProperty(name)->IsEmpty();
}

bool IsQuotingMode(const char* mode)
{
    for (const char* known : kQuotingModes) {
        if (mode && StrICmp(mode, known) == 0)
            return true;
    }
    return false;
}

// "Data" and "HtmlData" from the request's body, by its edit mode.
void SetComposeBody(HObject* target, const HProperties& args)
{
    const HValue& data = ArgumentValue(args, "Data");
    // In HTML mode both forms are kept: the plain text made from the HTML in "Data", and the HTML
    // as sent in "HtmlData".
    if (ArgumentValue(args, "EditMode").GetInt() == 1) {
        HBasicString<> text;
        HtmlToText(HBasicString<>(data.GetString()), text);
        target->SetProperty("Data", text);
        target->SetProperty("HtmlData", data);
        return;
    }
    target->SetProperty("Data", data);
    // Drops the HTML left by an earlier save in HTML mode. The quoted HTML goes too, which is why
    // both save methods copy the quote before they call this.
    target->RemoveProperty("HtmlData");
    target->RemoveProperty("QuotedHtmlMessage");
}

void SetIdList(HObject* target, const char* name, const std::vector<uint32_t>& ids)
{
    auto* list = dynamic_cast<HValues*>(GetChildObject(target, name, IFACE_VECTOR, HValues::kClassName));
    if (!list)
        HTHROW(HServerException, kCannotMake);
    // The child list may remain from an earlier save, so it is emptied first; an empty id list
    // therefore leaves an empty list.
    list->RemoveAll();
    HValue value;
    for (uint32_t id : ids)
        list->Add(value.SetInt(static_cast<int32_t>(id)));
}

void SetComposeBodyAndLists(HObject* target, const HProperties& args)
{
    SetComposeBody(target, args);
    SetIdList(target, "AttachedFileIDs", ArgumentIDs(args, "AttachedFileIDs"));
    SetIdList(target, "DeleteFileIDs", ArgumentIDs(args, "DeleteFileIDs"));
    SetIdList(target, "FileIDs", ArgumentIDs(args, "File"));
}

// "SaveFID" as a folder id or a special folder's name; Unsent when it names
// none of the user's folders.
uint32_t DraftTargetFolder(const HValue& value)
{
    // An empty value and the integer 0 both mean that no folder was chosen, and neither is passed
    // on for resolving.
    const bool named = !value.IsEmpty() && !(value.GetTag() == HValue::kInteger && value.GetInt() == 0);
    const uint32_t id = named ? ResolveMailFolder(value, false) : 0;
    // A resolved id is accepted only if the folder can be found as well; otherwise the draft goes
    // to the Unsent folder.
    if (id && FindMailFolder(id))
        return id;
    return GetMailUnsentFolder()->GetID();
}

int Measure(const char* text, int from, int to)
{
    return GetDisplayWidth(text + from, to - from);
}

int Following(icu::BreakIterator* iterator, int position, int length)
{
    // Gives the first break after position, limited to length. When the iterator has no further
    // break, the end of the line serves as one, so callers always move forward.
    const int next = iterator->following(position);
    return next == icu::BreakIterator::DONE || next > length ? length : next;
}

// The end of the longest run of whole characters from start that fits in
// width; start itself when even the first one does not.
int FitCharacters(icu::BreakIterator* characters, const char* line, int start, int length, int width)
{
    int used = 0;
    int position = start;
    while (position < length) {
        const int next = Following(characters, position, length);
        // Widths are added character by character. If each takes 2 columns and width is 5, the
        // sums are 2, 4 and 6, so the result is the end of the second character.
        used += Measure(line, position, next);
        if (used > width)
            break;
        position = next;
    }
    return position;
}

void WrapOpenedLine(HBasicString<>& out, UText* text, const char* line, int length, int width)
{
    icu::BreakIterator* lines = GetLineBreakIterator(text);
    icu::BreakIterator* characters = GetCharacterBreakIterator(text);
    // Without either iterator the line is passed on unwrapped, so no text is lost.
    if (!lines || !characters) {
        out.Append(line, length);
        return;
    }
    // The output line being built runs from start to position, and used is its width. Everything
    // before start has already been written.
    int start = 0;
    int position = 0;
    int used = 0;
    while (position < length) {
        const int next = Following(lines, position, length);
        used += Measure(line, position, next);
        if (used <= width) {
            position = next;
            continue;
        }
        used = 0;
        // The segment that did not fit is left unread and measured again as the start of the next
        // line. With width 10, "hello brave world" has segments of 6, 6 and 5 columns: 6 + 6 is
        // too wide, so "hello " is written, then "brave ", and "world" remains for the end.
        if (start < position) {
            out.Append(line + start, position - start);
            out += '\n';
            start = position;
            continue;
        }
        // One segment is wider than a whole line: break it between characters.
        const int stop = FitCharacters(characters, line, start, length, width);
        // If not even one character fits, going on would loop forever; if all the rest fits, no
        // break is needed. Both cases leave the rest to the final append.
        if (stop == start || stop == length)
            break;
        out.Append(line + start, stop - start);
        out += '\n';
        // Both move to the break, so the remainder of the long segment is measured as a new line.
        // Twelve one-column letters at width 5 become pieces of 5, 5 and 2.
        start = position = stop;
    }
    // Writes the last piece without a line break, since the original line end, if there is one, is
    // copied by WrapTextToWidth.
    out.Append(line + start, length - start);
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

HObject* GetComposeDraftObject()
{
    RequireMailLogin();
    return GetGeneralSystem()->GetDraftObject(false);
}

HObject* GetPreviewDraftData()
{
    return DraftChild("PreviewData");
}

HObject* GetSaveDataDraftData()
{
    return DraftChild("SaveData");
}

int SaveMailPreview(const HProperties& args)
{
    HObject* preview = RequiredDraftChild("PreviewData");
    CopyAsSent(preview, args, kComposeNames);
    // The quote is the one of the first preview: later ones keep it.
    if (!HasProperty(preview, "QuotedMessage")) {
        CopyAsSent(preview, args, "QuotedMessage");
        // Tested on its own, so an HTML quote that is already stored survives even when the plain
        // quote was missing.
        if (!HasProperty(preview, "QuotedHtmlMessage"))
            CopyAsSent(preview, args, "QuotedHtmlMessage");
    }
    SetComposeBodyAndLists(preview, args);
    return 1;
}

int SaveMailComposeData(const HProperties& args)
{
    HObject* saved = RequiredDraftChild("SaveData");
    // Unlike the preview, this copy starts empty each time, so nothing from an earlier save can
    // remain.
    saved->RemoveAllProperties();
    CopyAsSent(saved, args, kComposeNames);
    CopyAsSent(saved, args, kMessageNames);
    const char* quoted = ArgumentValue(args, "QuotedMessage").GetString();
    // The text "0" stands for no quote, like an absent or empty argument. A real quote is dropped
    // too unless the mode is one of the quoting modes, compared without regard to case.
    if (quoted && *quoted && std::strcmp(quoted, "0") != 0 && IsQuotingMode(ArgumentValue(args, "Mode").GetString())) {
        CopyAsSent(saved, args, "QuotedMessage");
        CopyAsSent(saved, args, "QuotedHtmlMessage");
    } else {
        saved->SetProperty("QuotedMessage", "0");
        saved->SetProperty("QuotedHtmlMessage", "0");
    }
    SetComposeBodyAndLists(saved, args);
    return 1;
}

uint32_t SaveMailDraft(const HProperties& args, int32_t draftID)
{
    RequireMailLogin();
    // The folder is worked out before the branch, so changing a draft applies the same folder
    // choice as making one, including the fallback to Unsent.
    const uint32_t folderID = DraftTargetFolder(ArgumentValue(args, "SaveFID"));
    if (draftID <= 0)
        return AddMailDraft(args, folderID);
    ModifyMailDraft(static_cast<uint32_t>(draftID), args, folderID);
    return static_cast<uint32_t>(draftID);
}

void ApplyAutoNewLine(HObject* settings, const HBasicString<>& text, HBasicString<>& out)
{
    // Emptied before text is read, so text and out must not be the same object.
    out.Empty();
    if (!settings || settings->GetProperty("AutoNewLine")->GetInt() != 1) {
        out = text;
        return;
    }
    const int32_t maxRows = settings->GetProperty("MaxRows")->GetInt();
    // A "MaxRows" of 0 means the default width of 70 columns.
    WrapTextToWidth(out, text.GetText(), text.GetLength(), maxRows == 0 ? kDefaultWrapWidth : maxRows);
}

void ApplyCurrentUserAutoNewLine(const HBasicString<>& text, HBasicString<>& out)
{
    RequireMailLogin();
    ApplyAutoNewLine(GetPersonalMailObject(), text, out);
}

void WrapTextToWidth(HBasicString<>& out, const char* text, int length, int width)
{
    if (!text)
        return;
    // A negative length asks for the text up to its terminating zero; otherwise exactly length
    // bytes are read.
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    int position = 0;
    while (position < length) {
        const int lineStart = position;
        while (position < length && IsLineEnd(text[position]))
            ++position;
        // Line ends are copied unchanged, so blank lines and the CR LF form survive. For
        // "ab\r\n\r\ncd" the first turn copies none and wraps "ab"; the second copies all four
        // characters and wraps "cd".
        out.Append(text + lineStart, position - lineStart);
        const int lineEnd = position;
        while (position < length && !IsLineEnd(text[position]))
            ++position;
        if (position > lineEnd)
            WrapLineToWidth(out, text + lineEnd, position - lineEnd, width);
    }
}

void WrapLineToWidth(HBasicString<>& out, const char* line, int length, int width)
{
    // ICU calls do nothing when the status they receive already holds an error, so it must start
    // as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, line, length, &status);
    if (U_FAILURE(status)) {
        utext_close(text);
        return;
    }
    WrapOpenedLine(out, text, line, length, width);
    // The process-wide iterators must not keep pointing at this text.
    for (icu::BreakIterator* iterator : {GetLineBreakIterator(nullptr), GetCharacterBreakIterator(nullptr)}) {
        if (iterator)
            iterator->setText(icu::UnicodeString());
    }
    // Closed last, because the shared iterators refer to this text until they are given another
    // one.
    utext_close(text);
}
