// The built-in content-type table. Rows are searched in the order given, so
// an extension listed twice ("mpeg") answers with the earlier type (audio).
#include "QV/server/HMimeTypeTable.h"

#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

#include "TXTools/collections/HashTableGrowth.h"

namespace {

using Pair = HMimeTypeTable::Pair;
using Row = HMimeTypeTable::Row;

// Each pair is a subtype followed by an extension without its dot. A subtype is repeated for each
// of its extensions, and the main type comes from the row in kTable, so "htm" reads as text/html.
constexpr Pair kText[] = {
    {"plain", "txt"}, {"html", "html"}, {"html", "htm"}, {"xml", "xml"}, {"xml", "xsl"}, {"richtext", "rtx"},
    {"x-sgml", "sgml"}, {"x-sgml", "sgm"}, {"css", "css"}, {"x-vcard", "vcf"}, {"calendar", "vcs"},
};
constexpr Pair kMessage[] = {{"rfc822", "eml"}};
constexpr Pair kImage[] = {
    {"gif", "gif"}, {"jpeg", "jpeg"}, {"jpeg", "jpg"}, {"jpeg", "jpe"}, {"png", "png"}, {"pjpeg", "pjpeg"},
    {"tiff", "tiff"}, {"tiff", "tif"}, {"bmp", "bmp"}, {"x-xbitmap", "xbm"}, {"x-xpixmap", "xpm"},
    {"x-jg", "art"}, {"x-cmu-raster", "ras"}, {"x-portable-anymap", "pnm"}, {"x-portable-bitmap", "pbm"},
    {"x-portable-graymap", "pgm"}, {"x-portable-pixmap", "ppm"}, {"x-rgb", "rgb"}, {"x-xwindowdump", "xwd"},
};
constexpr Pair kApplication[] = {
    {"msword", "doc"}, {"msword", "dot"}, {"vnd.ms-excel", "xls"}, {"vnd.ms-powerpoint", "ppt"},
    {"vnd.ms-powerpoint", "pps"}, {"vnd.ms-powerpoint", "pot"}, {"vnd.ms-project", "mpp"},
    {"vnd.ms-access", "mdb"}, {"pdf", "pdf"}, {"x-js-taro", "jtd"}, {"rtf", "rtf"},
    {"vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"vnd.ms-word.document.macroEnabled.12", "docm"},
    {"vnd.openxmlformats-officedocument.wordprocessingml.template", "dotx"},
    {"vnd.ms-word.template.macroEnabled.12", "dotm"},
    {"vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"vnd.ms-excel.sheet.macroEnabled.12", "xlsm"},
    {"vnd.openxmlformats-officedocument.spreadsheetml.template", "xltx"},
    {"vnd.ms-excel.template.macroEnabled.12", "xltm"},
    {"vnd.ms-excel.sheet.binary.macroEnabled.12", "xlsb"},
    {"vnd.ms-excel.addin.macroEnabled.12", "xlam"},
    {"vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"vnd.ms-powerpoint.presentation.macroEnabled.12", "pptm"},
    {"vnd.openxmlformats-officedocument.presentationml.template", "potx"},
    {"vnd.ms-powerpoint.template.macroEnabled.12", "potm"},
    {"vnd.ms-powerpoint.addin.macroEnabled.12", "ppam"},
    {"vnd.openxmlformats-officedocument.presentationml.slideshow", "ppsx"},
    {"vnd.ms-powerpoint.slideshow.macroEnabled.12", "ppsm"},
    {"vnd.openxmlformats-officedocument.presentationml.slide", "sldx"},
    {"vnd.ms-powerpoint.slide.macroEnabled.12", "sldm"},
    {"vnd.ms-officetheme", "thmx"}, {"x-msdownload", "exe"}, {"x-zip-compressed", "zip"}, {"x-gzip", "gz"},
    {"x-compress", "z"}, {"x-compressed", "tgz"}, {"x-tar", "tar"}, {"x-gtar", "gtar"}, {"x-stuffit", "sit"},
    {"postscript", "ai"}, {"postscript", "eps"}, {"postscript", "ps"}, {"x-netcdf", "cdf"}, {"x-netcdf", "nc"},
    {"fractals", "fif"}, {"mac-binhex40", "hqx"}, {"mac-compactpro", "cpt"}, {"x-perl", "pl"},
    {"x-javascript", "js"}, {"x-tex", "tex"}, {"x-latex", "latex"}, {"x-dvi", "dvi"}, {"x-troff-man", "man"},
    {"x-director", "dcr"}, {"x-director", "dir"}, {"x-director", "dxr"}, {"x-shockwave-flash", "swf"},
    {"vnd.fujixerox.docuworks", "xdw"}, {"vnd.fujixerox.docuworks.binder", "xbd"},
    {"zerik-setting", "zeriksetting"}, {"tarvexquaden-setting", "tarvexquadensetting"},
};
constexpr Pair kAudio[] = {
    {"basic", "au"}, {"basic", "snd"}, {"midi", "mid"}, {"midi", "midi"}, {"midi", "rmi"}, {"x-aiff", "aif"},
    {"x-aiff", "aifc"}, {"x-aiff", "aiff"}, {"x-pn-realaudio", "ra"}, {"x-pn-realaudio", "ram"},
    {"x-wav", "wav"}, {"mpeg", "mpeg"}, {"mpeg", "mp2"}, {"mpeg", "mp3"},
};
constexpr Pair kVideo[] = {
    {"mpeg", "mpeg"}, {"mpeg", "mpg"}, {"mpeg", "mpe"}, {"mpeg", "mpa"}, {"mpeg", "m1v"}, {"quicktime", "qt"},
    {"quicktime", "mov"}, {"avi", "avi"}, {"vdo", "vdo"}, {"x-sgi-movie", "movie"},
};
constexpr Pair kModel[] = {{"vrml", "wrl"}, {"vrml", "vrml"}};

// N is deduced from the array, so the row's count follows when pairs are added or removed.
template <size_t N>
constexpr Row MakeRow(const char* type, const Pair (&pairs)[N])
{
    return Row{type, pairs, static_cast<int>(N)};
}

// A lookup reaches only the lists named here, so a new main type needs both its own array and a
// row.
constexpr Row kTable[] = {
    MakeRow("text", kText),   MakeRow("message", kMessage), MakeRow("image", kImage),
    MakeRow("application", kApplication), MakeRow("audio", kAudio), MakeRow("video", kVideo),
    MakeRow("model", kModel),
};

}  // namespace

// An override set for the extension is tried first, then the built-in rows. The extension comes
// without a dot: ".pdf" matches no built-in pair. A null or empty extension returns before the
// outputs are touched, while a failed search leaves both empty.
bool HMimeTypeTable::GetMimeTypeByExtension(const char* extension, HBasicString<>& type,
                                            HBasicString<>& subtype) const
{
    if (!extension || !*extension)
        return false;
    // False also covers an override that is not a usable type/subtype text, in which case the
    // built-in table still answers.
    if (FindOverride(extension, type, subtype))
        return true;
    type.Empty();
    subtype.Empty();
    for (const Row& row : kTable) {
        // Case is ignored, so "PPT" misses the text, message and image rows, matches in the
        // application row and gives application/vnd.ms-powerpoint.
        const int index = FindExtensionInRow(row, extension);
        if (index >= 0) {
            type = row.type;
            subtype = row.pairs[index].subtype;
            return true;
        }
    }
    return false;
}

bool HMimeTypeTable::FindOverride(const char* extension, HBasicString<>& type, HBasicString<>& subtype) const
{
    HBasicString<> text;
    if (!m_overrides.Lookup(extension, text))
        return false;
    const char* slash = std::strchr(text.GetText(), '/');
    // Both sides of the slash need text: "png", "/png" and "image/" are all refused, before type
    // or subtype is changed.
    if (!slash || slash == text.GetText() || slash[1] == '\0')
        return false;
    type.Assign(text.GetText(), static_cast<int>(slash - text.GetText()));
    subtype = slash + 1;
    return true;
}

// The text is stored unchecked, since FindOverride judges it at lookup. Setting "pdf" to "none"
// therefore leaves application/pdf in force.
void HMimeTypeTable::SetMimeOverride(const char* extension, const char* contentType)
{
    m_overrides.SetAt(extension, contentType ? contentType : "");
    GrowHashTable(m_overrides);
}

// Returns the position of the first matching pair, for use with row.pairs, or -1. A null extension
// ends the loop before any comparison.
int HMimeTypeTable::FindExtensionInRow(const Row& row, const char* extension)
{
    for (int i = 0; extension && i < row.count; ++i)
        if (strcasecmp(row.pairs[i].extension, extension) == 0)
            return i;
    return -1;
}

// Refuses this one type name, whatever its case; a null type passes.
bool HMimeTypeTable::IsAllowedContentType(const char* contentType)
{
    return !contentType || strcasecmp(contentType, "text/x-cross-domain-policy") != 0;
}

namespace {

// The characters of an RFC 9110 token.
bool IsTokenChar(char c)
{
    // Capitals are left out because the caller passes text that MediaTypeEssence has already
    // lowered. strchr would also match a zero byte, but the essence is built from a C string and
    // holds none.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The type without parameters, blanks around it dropped, in lower case.
std::string MediaTypeEssence(const char* contentType)
{
    // As an example, " Text/HTML ; charset=utf-8" becomes "text/html", which lets the callers
    // compare with plain lower-case names.
    std::string essence = contentType ? contentType : "";
    essence = essence.substr(0, essence.find(';'));
    const size_t first = essence.find_first_not_of(" \t");
    const size_t last = essence.find_last_not_of(" \t");
    // Text of blanks alone has no first position, and substr would throw on npos, so that case is
    // handled apart.
    essence = first == std::string::npos ? "" : essence.substr(first, last - first + 1);
    for (char& c : essence)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return essence;
}

} // namespace

// True for markup types that can carry script, and also for a text that is not a well-formed
// type/subtype, so doubtful input falls on the active side. False does not mean that a type may be
// shown inline: text/css is false both here and in IsInlineContentType.
bool HMimeTypeTable::IsActiveContentType(const char* contentType)
{
    const std::string essence = MediaTypeEssence(contentType);
    const size_t slash = essence.find('/');
    // Exactly one slash with text on both sides is required; "text", "/html", "text/" and "a/b/c"
    // all count as active.
    if (slash == std::string::npos || slash == 0 || slash + 1 == essence.size() ||
        essence.find('/', slash + 1) != std::string::npos)
        return true;
    // A blank or other non-token character inside the type, as in "text/ht ml", makes it active
    // too, as browsers may guess the content of a type they cannot parse.
    for (char c : essence) {
        if (c != '/' && !IsTokenChar(c))
            return true;
    }
    for (const char* type : {"text/html", "text/xml", "application/xml", "text/xsl"}) {
        if (essence == type)
            return true;
    }
    // The suffix covers the XML-based types not listed above, such as image/svg+xml and
    // application/xhtml+xml. The size test must come first: for "a/b" the subtraction would wrap
    // around and compare would throw.
    return essence.size() > 4 && essence.compare(essence.size() - 4, 4, "+xml") == 0;
}

bool HMimeTypeTable::IsInlineContentType(const char* contentType)
{
    // Media that browsers only display: raster images, PDF, plain text,
    // sound and video. Everything else (scripts, style sheets, office
    // documents, unknown types) is saved, never shown as a page of this site.
    static const char* const kInlineTypes[] = {
        "image/gif",  "image/jpeg", "image/pjpeg", "image/png",  "image/webp", "image/avif",
        "image/bmp",  "image/tiff", "image/vnd.microsoft.icon", "image/x-icon", "application/pdf",
        "text/plain", "audio/mpeg", "audio/ogg",  "audio/wav",  "audio/webm", "audio/mp4",
        "video/mp4",  "video/webm", "video/ogg",  "video/quicktime",
    };
    // Parameters and case do not matter after this step, so "Text/Plain; charset=utf-8" matches
    // "text/plain". The comparison is exact, so entries in the list must be lower case and without
    // parameters.
    const std::string essence = MediaTypeEssence(contentType);
    for (const char* type : kInlineTypes) {
        if (essence == type)
            return true;
    }
    return false;
}
