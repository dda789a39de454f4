// Stored files of the system object: sending one as the whole response, the
// Content-Disposition line, and the script methods that link to, test and
// measure stored files (see HSystem.h).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QV/server/DispositionFileName.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HMimeTypeTable.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/StoredReadRules.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/shell/StoredFilePaths.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"
#include "script/TextEncodings.h"

namespace {

// The one code for a file that cannot be sent: a header already out, a refused path, a missing or
// non-regular file and a failed open all look alike to the page.
constexpr int kNoFile = 10302;
constexpr const char* kDownloadType = "application/octet-stream";

const HBrowserDetection& Browser()
{
    return HBrowserDetection::ForRequest();
}

// iOS is excluded explicitly, so an iPhone or iPad keeps the type it was given.
bool IsDesktopSafari()
{
    const HBrowserDetection& browser = Browser();
    return browser.IsMac() && !browser.IsIOS() && browser.IsSafari();
}

// The types desktop Safari may show itself when the sender checks types.
bool KeepsTypeOnSafari(const char* type, const char* subtype)
{
    // Case is ignored, so "Image/PNG" passes, while "image/svg+xml" does not and is sent as a
    // download.
    if (StrICmp(type, "image") == 0) {
        for (const char* image : {"gif", "jpeg", "pjpeg", "png"}) {
            if (StrICmp(subtype, image) == 0)
                return true;
        }
    }
    return StrICmp(type, "application") == 0 && StrICmp(subtype, "x-javascript") == 0;
}

// UrlEncode works in place, so it is given a copy here; null text encodes as empty.
HBasicString<> Encoded(const char* text)
{
    HBasicString<> out = text ? text : "";
    UrlEncode(out);
    return out;
}

const char* Text(HArgs& args, int index)
{
    return args.GetAt(index)->GetString();
}

// A property the object lacks reads as empty text, so callers need no null check.
const char* PropertyText(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    return value ? value->GetString() : "";
}

// The line has to bring its own "\r\n"; nothing is appended here.
void WriteHeadLine(HPageOutput& output, const char* line)
{
    output.WriteHead(line, static_cast<int>(std::strlen(line)));
}

} // namespace

// Writes one complete head line, for example "Content-Disposition: attachment; filename*=UTF-8''"
// followed by the encoded name. A null or empty disposition counts as "attachment".
void HSystem::WriteContentDisposition(const char* fileName, const char* disposition, bool withName)
{
    HBasicString<> line;
    line.Format("Content-Disposition: %s;", disposition && *disposition ? disposition : "attachment");
    // A line break inside the disposition would end this header early and start another one, so
    // breaks become spaces. The name is added afterwards and relies on its own encoding.
    line.ReplaceChar('\r', ' ');
    line.ReplaceChar('\n', ' ');
    if (withName && fileName && *fileName) {
        line += " filename*=UTF-8''";
        line += EncodeDispositionFileName(fileName, Browser().IsAndroid() && Browser().IsChrome());
    }
    line += "\r\n";
    GetPageOutput().WriteHead(line.GetText(), line.GetLength());
}

// Sends an open file as the whole response: first the checks that can still throw, then the head
// lines, then the bytes. Nothing after the first header throws here, so a failure always comes
// before output has begun.
void HSystem::SendFile(const char* fileName, const char* path, const char* contentType, const char* disposition)
{
    HServer& server = Server();
    // A response has one head; once it is written, this file can no longer become the answer.
    if (server.IsHeaderWritten())
        HTHROW(HServerException, kNoFile);
    // Opened before any header goes out, so that a file that cannot be read
    // gets the error page instead of an empty answer.
    FILE* file = std::fopen(path, "rb");
    if (!file)
        HTHROW(HServerException, kNoFile);
    HBasicString<> type = contentType && *contentType ? contentType : "text/plain";
    // The type becomes part of a header line, so line breaks in it are replaced as in
    // WriteContentDisposition.
    type.ReplaceChar('\r', ' ');
    type.ReplaceChar('\n', ' ');
    server.WriteSecurityHeaders(nullptr);
    server.WriteCacheHeaders(false, 0);
    // A stored file that a browser would run as a page of this site (an
    // uploaded HTML or SVG file) is only ever saved, and runs nowhere if
    // it is opened all the same; only display-only media are shown inline.
    const bool active = HMimeTypeTable::IsActiveContentType(type.GetText());
    HPageOutput& output = GetPageOutput();
    if (active)
        WriteHeadLine(output, "Content-Security-Policy: sandbox\r\n");
    // The caller's disposition counts only for types that may be shown inline; for any other type
    // even "inline" turns into "attachment".
    WriteContentDisposition(fileName, HMimeTypeTable::IsInlineContentType(type.GetText()) ? disposition : "attachment",
                            true);
    HBasicString<> line;
    line.Format("Content-Type: %s;\r\n", type.GetText());
    WriteHeadLine(output, line.GetText());
    server.MarkHeaderWritten();
    // The size is taken from the open stream, not from the path, so it describes the file being
    // sent even if the path is replaced meanwhile. If fstat fails, only the length line is left
    // out.
    struct stat status;
    if (fstat(fileno(file), &status) == 0) {
        line.Format("Content-Length: %llu\r\n", static_cast<unsigned long long>(status.st_size));
        WriteHeadLine(output, line.GetText());
    }
    // The blank line ends the held block, which then goes out in one write.
    WriteHeadLine(output, "\r\n");
    // The body goes straight to stdout, past the page output, so the head has to be handed over
    // before the first fwrite.
    output.BeginBinaryOutput();
    char buffer[4096];
    // A file of 10000 bytes goes out as 4096, 4096 and 1808 bytes; the next read gives 0 and ends
    // the loop.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        std::fwrite(buffer, 1, got, stdout);
    std::fclose(file);
    std::fflush(stdout);
}

// Turns path parts into a checked path and settles the content type before SendFile writes
// anything. Folders and other non-regular files are answered as missing.
void HSystem::SendStoredFile(const char* type, const char* subtype, const HStringArray& parts, const char* fileName,
                             const char* disposition, int checkType)
{
    HBasicString<> path;
    struct stat status;
    // An unsafe path is answered as a missing file: never an empty page.
    if (!MakeFilePathFromParts(path, parts) || stat(path.GetText(), &status) != 0 || !S_ISREG(status.st_mode))
        HTHROW(HServerException, kNoFile);
    HBasicString<> contentType;
    // Null for both gives "/", which is not empty, so SendFile's "text/plain" default does not
    // apply; the allowed-type test below decides instead.
    contentType.Format("%s/%s", type ? type : "", subtype ? subtype : "");
    // On desktop Safari a checkType of 0 makes every file a download. Otherwise "image/png" keeps
    // its type and "text/html" becomes the download type.
    if (IsDesktopSafari() && (!checkType || !KeepsTypeOnSafari(type ? type : "", subtype ? subtype : "")))
        contentType = kDownloadType;
    if (!HMimeTypeTable::IsAllowedContentType(contentType.GetText()))
        contentType = kDownloadType;
    SendFile(fileName, path.GetText(), contentType.GetText(), disposition);
}

// Takes at most three arguments and stops at the first empty one: "Personal", "12", "" gives two
// parts.
void HSystem::StoredFileParts(HArgs& args, int first, HStringArray& parts)
{
    for (int i = first; i < first + 3 && *Text(args, i); ++i)
        parts.Append(Text(args, i), -1);
}

// The read rule is asked before the file is measured. A refusal answers -1, which CallExistFile
// reports as 0, so the script is not told that a file was withheld.
int64_t HSystem::StoredFileSize(HArgs& args)
{
    HStringArray parts;
    StoredFileParts(args, 0, parts);
    if (!MayReadStoredFile(parts))
        return -1;
    return GetFileSizeByParts(parts);
}

const HValue* HSystem::CallExistFile(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    // An empty file has size 0 and therefore exists.
    return &m_result.SetInt(StoredFileSize(args) >= 0 ? 1 : 0);
}

const HValue* HSystem::CallGetFileSize(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    const int64_t size = StoredFileSize(args);
    // The script's integer has 32 bits: a size above 2147483647 answers -1 instead of wrapping.
    // CallGetFileSizeKB can still measure such a file.
    return &m_result.SetInt(size > INT32_MAX ? -1 : static_cast<int32_t>(size));
}

const HValue* HSystem::CallGetFileSizeKB(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    const int64_t size = StoredFileSize(args);
    // Rounds up to whole kilobytes: 0 stays 0, 1 and 1024 give 1, 1025 gives 2. Negative sizes are
    // caught first, since rounding would turn -1 into 0.
    return &m_result.SetInt(size < 0 ? -1 : static_cast<int32_t>((size + 1023) / 1024));
}

// A nonzero second argument makes desktop Safari download the page's output, whatever type the
// first argument names.
const HValue* HSystem::CallContentType(HArgs& args)
{
    if (args.GetAt(1)->GetInt() != 0 && IsDesktopSafari())
        Server().WriteContentType(kDownloadType);
    else
        Server().WriteContentType(args.GetCount() > 0 ? Text(args, 0) : nullptr);
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallContentDisposition(HArgs& args)
{
    WriteContentDisposition(Text(args, 0), Text(args, 1), true);
    return &HValue::GetNullValue();
}

// An image the browser shows inline, or a download link named by the file,
// with its type in brackets unless noType.
const HValue* HSystem::CallFileLink(HArgs& args)
{
    HObject* file = args.GetAt(0)->GetTag() == HValue::kObject ? args.GetAt(0)->GetObject() : nullptr;
    if (args.GetCount() < 2 || !file)
        return &HValue::GetNullValue();
    // The link leads to the companion page: "Mail" becomes "MailDownload".
    HBasicString<> page = Text(args, 1);
    page += "Download";
    const bool image = args.GetAt(2)->GetInt() != 0;
    const bool noType = args.GetAt(3)->GetInt() != 0;
    const HBasicString<> accessID = Text(args, 4);
    const HBasicString<> fileName = PropertyText(file, "FileName");
    HBasicString<> type = PropertyText(file, "Type");
    HBasicString<> subtype = PropertyText(file, "SubType");
    const unsigned long id = file->GetID();
    const char* program = Server().GetProgramFileName();
    HBasicString<> markup;
    HBasicString<> typeText;
    // These comparisons are exact in case, and "png" is not among them, so a PNG gets a link even
    // when an image is asked for.
    if (image && type.Compare("image") == 0 &&
        (subtype.Compare("gif") == 0 || subtype.Compare("jpeg") == 0 || subtype.Compare("pjpeg") == 0)) {
        markup.Format("<img src=\"%s?page=%s&type=%s&subtype=%s&id=%lu&aid=%s&ct=1\">", program,
                      Encoded(page.GetText()).GetText(), Encoded(type.GetText()).GetText(),
                      Encoded(subtype.GetText()).GetText(), id, Encoded(accessID.GetText()).GetText());
        WriteOutput(markup.GetText());
    } else {
        // A missing or vague type is looked up by the file name's extension: "report.pdf" has its
        // last dot at 6, so "pdf" is looked up. Without a dot or a known extension the type is
        // "application/octet-stream".
        if (type.IsEmpty() || subtype.Compare("richtext") == 0 || subtype.Compare("octet-stream") == 0) {
            const int dot = fileName.ReverseFindChar('.');
            if (dot < 0 || !GetMimeTypes().GetMimeTypeByExtension(fileName.GetText() + dot + 1, type, subtype)) {
                type = "application";
                subtype = "octet-stream";
            }
        }
        typeText.Format("%s/%s", type.GetText(), subtype.GetText());
        // The encoded name is used twice, as the last path segment and as the "filename"
        // parameter; the visible link text is HTML-escaped instead.
        const HBasicString<> encodedName = Encoded(fileName.GetText());
        markup.Format("<a href=\"%s/%s?page=%s&type=%s&subtype=%s&id=%lu&aid=%s&ct=1&filename=%s\" target=\"_top\">",
                      program, encodedName.GetText(), Encoded(page.GetText()).GetText(),
                      Encoded(type.GetText()).GetText(), Encoded(subtype.GetText()).GetText(), id,
                      Encoded(accessID.GetText()).GetText(), encodedName.GetText());
        WriteOutput(markup.GetText());
        PutHtmlEscaped(fileName.GetText(), true, true);
        WriteOutput("</a>");
    }
    if (!noType && !typeText.IsEmpty()) {
        WriteOutput(" (");
        PutHtmlEscaped(typeText.GetText(), true, true);
        WriteOutput(")");
    }
    // typeText is filled only in the link branch, so an inline image returns null and shows no
    // brackets. noType suppresses the printed type, not the returned one.
    return typeText.IsEmpty() ? &HValue::GetNullValue() : &m_result.SetString(typeText);
}
