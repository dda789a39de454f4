// What the RichText command's "Sanitize" hands a page to store, as a
// browser-like parser we did not write reads it: libxml2's HTML parser
// finds in it no element that runs script or embeds a document (script,
// SVG, MathML, frames, objects, style sheets, forms, base and meta
// elements), no event-handler attribute, no link, source or action whose
// URL (entities decoded, control characters and blanks dropped) is a
// javascript:, vbscript: or data: URL, and no style with an expression,
// a binding, a script URL or a CSS escape. The command answers null only
// when it reports the sanitizing failed.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/command/HRichTextCommand.h"
#include "objects/model/HArgs.h"

namespace {

constexpr const char* kForbiddenElements[] = {
    "script", "style",  "svg",  "math",     "iframe",   "frame",   "frameset", "object",  "embed",
    "applet", "link",   "meta", "base",     "form",     "input",   "button",   "textarea", "select",
    "template", "noscript", "xmp", "plaintext", "noembed", "noframes", "isindex",
};
constexpr const char* kUrlAttributes[] = {
    "href", "src", "action", "formaction", "background", "poster", "data", "codebase", "lowsrc", "dynsrc",
    "xlink:href", "srcset", "cite", "longdesc", "usemap", "profile", "classid",
};

std::string Lower(const xmlChar* text)
{
    std::string lower = text ? reinterpret_cast<const char*>(text) : "";
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// As a browser takes a URL: control characters and blanks dropped.
std::string Squeezed(const std::string& value)
{
    std::string url;
    for (char c : value)
        if (static_cast<unsigned char>(c) > 0x20)
            url += c;
    return url;
}

void CheckStyle(const std::string& style)
{
    FUZZ_CHECK(style.find('\\') == std::string::npos);
    const std::string squeezed = Squeezed(style);
    for (const char* bad : {"expression", "javascript:", "vbscript:", "behavior", "-moz-binding", "@import"})
        FUZZ_CHECK(squeezed.find(bad) == std::string::npos);
}

void CheckTree(xmlNode* node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string element = Lower(node->name);
            for (const char* bad : kForbiddenElements)
                FUZZ_CHECK(element != bad);
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                std::string name = Lower(attribute->name);
                if (attribute->ns && attribute->ns->prefix)
                    name = Lower(attribute->ns->prefix) + ":" + name;
                FUZZ_CHECK(name.rfind("on", 0) != 0);
                xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
                const std::string value = Lower(content);
                xmlFree(content);
                for (const char* urlAttribute : kUrlAttributes) {
                    if (name != urlAttribute)
                        continue;
                    const std::string url = Squeezed(value);
                    for (const char* scheme : {"javascript:", "vbscript:", "data:", "livescript:"})
                        FUZZ_CHECK(url.find(scheme) == std::string::npos);
                }
                if (name == "style")
                    CheckStyle(value);
            }
        }
        CheckTree(node->children);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool allowExternal = input.TakeByte() & 1;
    const std::string html = input.TakeRest();

    HRichTextCommand command;
    HArgs args;
    args.Add(HValue().SetString(html.c_str()));
    args.Add(HValue().SetInt(allowExternal ? 1 : 0));
    const HValue* answer = command.Call("Sanitize", args);
    HArgs none;
    const int32_t succeeded = command.Call("SanitizeSucceeded", none)->GetInt();
    if (answer->IsEmpty()) {
        FUZZ_CHECK(succeeded == 0);
        return 0;
    }
    FUZZ_CHECK(succeeded == 1);
    const std::string stored = answer->GetString() ? answer->GetString() : "";
    if (stored.empty())
        return 0;
    htmlDocPtr document =
        htmlReadMemory(stored.data(), static_cast<int>(stored.size()), nullptr, "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOBLANKS);
    FUZZ_CHECK(document);
    CheckTree(xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    return 0;
}
