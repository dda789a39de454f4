// Theme and task row HTML (see ProjectLinkTexts.h). Every inserted text is
// escaped; the formats are those the project pages expect.
#include "QVObject/project/ProjectLinkTexts.h"

#include <cstring>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/files/PathChecks.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/HScriptHost.h"
#include "script/TextEscapes.h"

namespace {

constexpr int kNotFound = 501;

const char* Parameter(const char* name)
{
    const HProperty* found = GetScriptHost().GetRequestParameters().Find(name);
    const char* text = found ? found->GetValue().GetString() : nullptr;
    return text ? text : "";
}

std::string Escaped(const char* text)
{
    HBasicString<> out;
    EscapeHtml(HBasicString<>(text ? text : ""), out);
    return out.GetText();
}

std::string EscapedProperty(HObject* object, const char* name)
{
    return Escaped(object->GetProperty(name)->GetString());
}

// The image folder as given, or "" when it is refused.
std::string ImageFolder()
{
    const char* path = Parameter("IMG_PATH");
    return IsImageFolderPath(path) ? Escaped(path) : "";
}

// The icon file as given, or the fallback when it is empty or refused.
std::string IconFile(const char* parameter, const char* fallback)
{
    const char* name = Parameter(parameter);
    bool plain = *name != '\0' && IsSafeFileName(name);
    for (const char* c = name; plain && *c; ++c)
        plain = *c != '"' && *c != '\'' && *c != '<' && *c != '>' && *c != '&' && *c != ' ' && *c != ':';
    return Escaped(plain ? name : fallback);
}

bool WithoutAlignment()
{
    return *Parameter("NO_ABSMIDDLE") != '\0';
}

long ProjectParameter()
{
    const HProperty* found = GetScriptHost().GetRequestParameters().Find("pPID");
    return found ? found->GetValue().GetInt() : 0;
}

std::string ScriptURL()
{
    return Escaped(GetGeneralServer()->GetScriptFileName());
}

// The parent's own "Path" or "LinkPath"; empty without a parent.
std::string ParentText(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    HObject* parent = target ? target->GetRelation("Parent") : nullptr;
    if (!parent)
        return "";
    const char* text = parent->GetProperty(name)->GetString();
    return text ? text : "";
}

std::string Image(const std::string& folder, const std::string& icon, const char* plainAttribute)
{
    return "<img src=\"" + folder + "/" + icon + "\"" + (WithoutAlignment() ? plainAttribute : " align=\"absmiddle\"") +
           ">";
}

std::string TaskAnchor(HObject* task, const char* plainAttribute)
{
    HBasicString<> href;
    href.Format("%s?page=ProjectTaskView&ppid=%ld&pkid=%lu&cp=plv&sp=", ScriptURL().c_str(), ProjectParameter(),
                static_cast<unsigned long>(task->GetID()));
    return "<a href=\"" + std::string(href.GetText()) + "\">" +
           Image(ImageFolder(), IconFile("TASK_IMAGE_FILE", ""), plainAttribute) + EscapedProperty(task, "Name") +
           "</a>";
}

} // namespace

bool IsImageFolderPath(const char* path)
{
    if (!path || !*path || std::strncmp(path, "//", 2) == 0)
        return false;
    for (const char* c = path; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 32 || byte >= 127 || std::strchr("\"'<>\\:?#&%`", byte))
            return false;
    }
    while (*path == '/')
        ++path;
    return !*path || IsSafePath(path);
}

std::string ThemePathHtml(HObject* theme, bool withLink)
{
    const std::string folder = ImageFolder();
    if (folder.empty())
        HTHROW(HServerException, kNotFound);
    const std::string icon = IconFile("THEME_IMAGE_FILE", "theme16.png");
    const char* plainAttribute = withLink ? " border=\"0\"" : "";
    const std::string image = Image(folder, icon, plainAttribute) + EscapedProperty(theme, "Name");
    if (!withLink)
        return ParentText(theme, "Path") + " &gt; " + image;
    HBasicString<> href;
    const unsigned long id = theme->GetID();
    href.Format("%s?page=ProjectThemeView&ppid=%ld&pos=%lu&ptid=%lu&cp=plv&sp=", ScriptURL().c_str(),
                ProjectParameter(), id, id);
    return ParentText(theme, "LinkPath") + " &gt; <a href=\"" + href.GetText() + "\">" + image + "</a>";
}

std::string TaskLinkHtml(HObject* task)
{
    return TaskAnchor(task, "");
}

std::string TaskPathHtml(HObject* task, bool withLink)
{
    if (withLink)
        return ParentText(task, "LinkPath") + " &gt; " + TaskAnchor(task, " border=\"0\"");
    return ParentText(task, "Path") + " &gt; " + Image(ImageFolder(), IconFile("TASK_IMAGE_FILE", ""), " border=\"0\"") +
           EscapedProperty(task, "Name");
}
