/*
 * Writes stored record files into the page as links and inline images. PutInlineImage falls back
 * to PutFileLink for names or settings that allow no picture, and both check that the file exists
 * before they open a link. PutFileLinkStart and PutFileLinkEnd each work out the element anew from
 * the same settings, so they need the same image flag and unchanged settings in between. The Make
 * functions only build URL and script texts, which the Put functions then write as attributes.
 */
#include "QVObject/db/viewers/DBFileValueOutput.h"

#include <cstdio>
#include <string>

#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/FileNameTypes.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/HScriptHost.h"
#include "script/HtmlOutput.h"
#include "script/TextEncodings.h"
#include "script/TextEscapes.h"

namespace {

bool Hooked(bool (*hook)())
{
    return hook && hook();
}

const char* BaseOrScript(const char* base)
{
    if (base)
        return base;
    const char* script = GetGeneralServer()->GetScriptFileName();
    return script ? script : "";
}

std::string Numbers(const char* format, uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID)
{
    // The longer of the two formats used here has 46 fixed characters, and four 32-bit numbers add
    // at most 10 digits each, so 86 characters is the most that has to fit.
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(did), static_cast<unsigned long>(rid),
                  static_cast<unsigned long>(fid), static_cast<unsigned long>(fileID));
    return text;
}

HBasicString<> ScriptString(const char* text)
{
    // A null text becomes an empty script string, so the script builders can pass on a missing key
    // or file name.
    HBasicString<> escaped(text ? text : "");
    EscapeJavaScriptString(escaped);
    return escaped;
}

bool IsInlineOn()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    const HValue* value = config ? config->GetProperty("Inline") : nullptr;
    return value && value->GetInt() != 0;
}

bool StoredFileExists(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID)
{
    HBasicString<> path;
    return MakeRecordFilePath(path, did, rid, fid, fileID) && FileExists(path.GetText());
}

void PutName(const char* fileName)
{
    PutHtmlEscaped(fileName ? fileName : "", false, true);
}

// A lightbox opened the link instead of an "a" element.
bool OpensLightbox(bool image)
{
    // The library image view goes first: when it is on, the link is a pop-up in an "a" element,
    // whatever "LoadLightbox" says.
    return image && !IsLibraryImageViewOn() && GetLoadLightbox() != 0;
}

} // namespace

HDBViewerHooks& GetDBViewerHooks()
{
    static HDBViewerHooks hooks;
    return hooks;
}

const char* GetImageOrientationClass(const HValue& orientation, bool& rotated)
{
    static const char* const kClasses[] = {"horizontal-image-orientation",
                                           "mirrorhorizontal-image-orientation",
                                           "rotate180-image-orientation",
                                           "mirrorvertical-image-orientation",
                                           "mirrorhorizontalandrotate270cw-image-orientation",
                                           "rotate90cw-image-orientation",
                                           "mirrorhorizontalandrotate90cw-image-orientation",
                                           "rotate270cw-image-orientation"};
    // Cleared before the early returns, so a caller never reads a stale flag when there is no
    // usable orientation.
    rotated = false;
    if (Hooked(GetDBViewerHooks().isIOS) || orientation.IsEmpty())
        return "no-image-orientation";
    const int32_t code = orientation.GetInt();
    if (code < 1 || code > 8)
        return "no-image-orientation";
    // Code 6, for example, sets rotated and picks kClasses[5], "rotate90cw-image-orientation";
    // code 3 leaves rotated false and picks kClasses[2], "rotate180-image-orientation".
    rotated = code >= 5;
    return kClasses[code - 1];
}

void MakeRecordFileURL(const char* fileName, uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID,
                       const char* base, bool inlineFlag, HBasicString<>& out)
{
    out = BaseOrScript(base);
    const char* name = fileName ? fileName : "";
    // The name has to stand between the script address and the "?" of the query, so that it is the
    // last path element; it must be appended before the parameters.
    if (Hooked(GetDBViewerHooks().namesFileInPath)) {
        HBasicString<> encoded(name);
        CleanFileName(encoded, true, GetScriptHost().GetDownloadNameLimit(name));
        out.Append("/");
        out.Append(encoded);
    }
    out.Append(Numbers("?page=DBDownload&did=%lu&rid=%lu&fid=%lu&fileid=%lu&ct=1", did, rid, fid, fileID).c_str());
    if (inlineFlag)
        out.Append("&inline=1");
    HBasicString<> extension;
    if (GetFileExtension(name, extension) && extension.GetLength() > 0) {
        // The extension is the user's text: encoded, it cannot add
        // parameters of its own.
        UrlEncode(extension);
        // The dot is written here, so a name without an extension gets no "ext" parameter at all
        // instead of a lone dot.
        out.Append("&ext=.");
        out.Append(extension);
    }
}

void MakeImageViewDialogURL(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* base,
                            HBasicString<>& out)
{
    out = BaseOrScript(base);
    out.Append(Numbers("?page=DBImageViewDialog&did=%lu&rid=%lu&fid=%lu&fileid=%lu", did, rid, fid, fileID).c_str());
}

void MakeImagePopupScript(const char* url, HBasicString<>& out)
{
    out = "window.open('";
    // The URL stands inside a quoted script string, so it is escaped for the script on top of any
    // URL encoding it already has.
    out.Append(ScriptString(url));
    out.Append("','qvimage','width=910,height=600,resizable=yes,scrollbars=yes,status=yes,toolbar=no');");
}

void MakeFileLightboxScript(const char* key, const char* url, const char* fileName, const HValue& orientation,
                            HBasicString<>& out)
{
    bool rotated = false;
    const char* cssClass = GetImageOrientationClass(orientation, rotated);
    out = "vn_initLightBox('";
    out.Append(ScriptString(key));
    out.Append("', '");
    out.Append(ScriptString(url));
    out.Append("', '");
    out.Append(ScriptString(fileName));
    out.Append("', '");
    // Goes in unescaped because GetImageOrientationClass returns only its own fixed names, none
    // with a quote or backslash.
    out.Append(cssClass);
    out.Append(rotated ? "', 1, this);" : "', 0, this);");
}

void MakeImageLightboxScript(const char* key, const char* url, const char* title, HBasicString<>& out)
{
    // The same page script call as for files, with an empty orientation class and 0 for the
    // swapped sides, as no orientation is given here.
    out = "vn_initLightBox('";
    out.Append(ScriptString(key));
    out.Append("', '");
    out.Append(ScriptString(url));
    out.Append("', '");
    out.Append(ScriptString(title));
    out.Append("', '', 0, this);");
}

void PutFileLinkStart(bool image, uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName,
                      const char* key, const HValue& orientation, const char* base)
{
    HBasicString<> url;
    HBasicString<> script;
    // The order of the tests sets the priority: pop-up, then lightbox, then plain download.
    // OpensLightbox repeats the first test so that PutFileLinkEnd, which has no such chain, comes
    // to the same answer.
    if (image && IsLibraryImageViewOn()) {
        MakeImageViewDialogURL(did, rid, fid, fileID, base, url);
        MakeImagePopupScript(url.GetText(), script);
        PutTagStart("a");
        // The address does nothing, so a click runs only the onClick script and the page stays
        // where it is.
        PutAttribute("href", "javascript:void(0);");
        PutAttribute("onClick", script.GetText());
    } else if (OpensLightbox(image)) {
        // The lightbox gets the URL with "&inline=1"; the plain download link below goes without
        // it.
        MakeRecordFileURL(fileName, did, rid, fid, fileID, base, true, url);
        MakeFileLightboxScript(key, url.GetText(), fileName, orientation, script);
        PutTagStart("div");
        PutAttribute("class", "vn-lightbox-link");
        PutAttribute("onClick", script.GetText());
    } else {
        MakeRecordFileURL(fileName, did, rid, fid, fileID, base, false, url);
        PutTagStart("a");
        PutAttribute("href", url.GetText());
    }
    // Ends only the start tag that the chosen branch began; the element itself stays open until
    // PutFileLinkEnd.
    PutTagEnd();
}

void PutFileLinkEnd(bool image)
{
    // Pop-up and download links are both "a" elements, so only the lightbox case has to be told
    // apart.
    PutEndTag(OpensLightbox(image) ? "div" : "a");
}

void PutFileLink(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName, const char* key,
                 const HValue& orientation, const char* base)
{
    // A file that cannot be found still shows its name, but without a link that would lead
    // nowhere.
    if (!StoredFileExists(did, rid, fid, fileID))
        return PutName(fileName);
    const bool image = IsImageFileName(fileName ? fileName : "");
    PutFileLinkStart(image, did, rid, fid, fileID, fileName, key, orientation, base);
    PutName(fileName);
    PutFileLinkEnd(image);
}

void PutInlineImage(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName,
                    const char* key, const HValue& orientation, bool verticalAlign, long maxWidth, long maxHeight,
                    const char* base)
{
    // This test comes before the one for the file, since PutFileLink makes its own check for the
    // file.
    if (!IsImageFileName(fileName ? fileName : "") || !IsInlineOn())
        return PutFileLink(did, rid, fid, fileID, fileName, key, orientation, base);
    if (!StoredFileExists(did, rid, fid, fileID))
        return PutName(fileName);
    // The name has passed the image test above, so the flag is true here and must be true again at
    // PutFileLinkEnd.
    PutFileLinkStart(true, did, rid, fid, fileID, fileName, key, orientation, base);
    HBasicString<> source;
    // The picture is loaded from the program's own script address even when the link around it
    // uses the caller's base.
    MakeRecordFileURL(fileName, did, rid, fid, fileID, nullptr, true, source);
    bool rotated = false;
    const char* cssClass = GetImageOrientationClass(orientation, rotated);
    char onload[200];
    // A maximum of 0 is passed as -1. With maxWidth 0, maxHeight 300 and orientation code 6 the
    // call is TX7.ResizeImage(this,-1,300,1,1). The typeof test skips the call when TX7 has no
    // such function.
    std::snprintf(onload, sizeof onload,
                  "if(typeof TX7.ResizeImage !== 'undefined'){TX7.ResizeImage(this,%ld,%ld,%d,1);}",
                  maxWidth != 0 ? maxWidth : -1L, maxHeight != 0 ? maxHeight : -1L, rotated ? 1 : 0);
    PutTagStart("img");
    PutAttribute("src", source.GetText());
    PutAttribute("border", "0");
    // The picture starts hidden at 1 by 1 pixel, and nothing else written here shows it; that is
    // left to the onload script.
    PutAttribute("style", verticalAlign
                              ? "margin-right: 0; width: 1px; height: 1px; visibility: hidden; vertical-align: middle;"
                              : "margin-right: 0; width: 1px; height: 1px; visibility: hidden;");
    PutAttribute("class", cssClass);
    PutAttribute("onload", onload);
    PutTagEnd();
    PutFileLinkEnd(true);
}

HObject* GetAppLinkedItem(int32_t type, uint32_t id, uint32_t& ownerID, bool& readable)
{
    // Both outputs are set first, so an unknown type or an unbound hook leaves owner 0 and not
    // readable.
    ownerID = 0;
    readable = false;
    const HDBViewerHooks& hooks = GetDBViewerHooks();
    if (type == HDBFieldDefs::kAppAddress && hooks.findCompany)
        return hooks.findCompany(id, ownerID, readable);
    if (type == HDBFieldDefs::kAppFile && hooks.findCabinetFile)
        return hooks.findCabinetFile(id, ownerID, readable);
    return nullptr;
}

const char* RequestParameterText(const char* name)
{
    const HProperty* found = GetScriptHost().GetRequestParameters().Find(name);
    const char* text = found ? found->GetValue().GetString() : nullptr;
    // Never null, which lets IsPrintOutput look at the first character without a test.
    return text ? text : "";
}

bool IsPrintOutput()
{
    // Any text that is not empty counts, so "IsPrint=0" also means print output.
    return *RequestParameterText("IsPrint") || *RequestParameterText("OutputAsXls");
}
