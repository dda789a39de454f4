// The document root and script folder of the CGI environment, each computed
// at first use and kept for the process.
#include "QV/server/CgiEnvironment.h"

#include "TXTools/files/Environment.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

HBasicString<> ReadDocumentRoot()
{
    HBasicString<> translated;
    HBasicString<> info;
    GetEnv("PATH_TRANSLATED", translated);
    GetEnv("PATH_INFO", info);
    HBasicString<> root;
    if (translated.IsEmpty())
        GetEnv("DOCUMENT_ROOT", root);
    else if (info.GetLength() < translated.GetLength())
        root = translated.Left(translated.GetLength() - info.GetLength());
    // One separator goes, so "/srv/www/" becomes "/srv/www" and a root of "/" becomes empty, which
    // GetDocumentRoot reports as false.
    const int length = root.GetLength();
    if (length > 0 && (root.GetText()[length - 1] == '/' || root.GetText()[length - 1] == '\\'))
        root = root.Left(length - 1);
    return root;
}

} // namespace

bool GetDocumentRoot(HBasicString<>& out)
{
    // The first call fixes the result, an empty one included; later changes to the environment are
    // not seen.
    static const HBasicString<> root = ReadDocumentRoot();
    out = root;
    return !out.IsEmpty();
}

bool ReadScriptDirectory(HBasicString<>& out)
{
    HBasicString<> script;
    GetEnv("SCRIPT_NAME", script);
    // "/cgi/qv.cgi" has its last slash at index 4, so five characters, "/cgi/", are kept.
    const int slash = script.ReverseFindChar('/');
    out = slash < 0 ? HBasicString<>() : script.Left(slash + 1);
    return !out.IsEmpty();
}

bool GetScriptDirectory(HBasicString<>& out)
{
    static const HBasicString<> folder = [] {
        HBasicString<> read;
        ReadScriptDirectory(read);
        return read;
    }();
    out = folder;
    return !out.IsEmpty();
}

bool GetEnvOrDocumentRoot(const char* name, HBasicString<>& out)
{
    // This name gets the derived root, so PATH_TRANSLATED takes precedence over the raw variable.
    if (StrICmp(name, "DOCUMENT_ROOT") == 0)
        return GetDocumentRoot(out);
    GetEnv(name, out);
    return !out.IsEmpty();
}
