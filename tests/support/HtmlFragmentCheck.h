// Reads a written HTML fragment back with libxml2's HTML parser (a reader
// we did not write) and lists what a browser would build from it: the
// elements, their attributes and the text, so a test can compare them with
// what the writer means to write; and the check of the database value
// viewers' output against what those viewers write themselves.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include <set>
#include <string>
#include <vector>

struct HtmlAttribute {
    std::string element;
    std::string name;
    std::string value;
};

struct HtmlFragment {
    bool parsed = false;
    std::vector<std::string> elements;
    std::vector<HtmlAttribute> attributes;
    std::string text;
};

inline void CollectHtml(xmlNode* node, HtmlFragment& out)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            const std::string name = reinterpret_cast<const char*>(node->name);
            out.elements.push_back(name);
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
                out.attributes.push_back({name, reinterpret_cast<const char*>(attribute->name),
                                          value ? reinterpret_cast<const char*>(value) : ""});
                xmlFree(value);
            }
        } else if (node->type == XML_TEXT_NODE && node->content) {
            out.text += reinterpret_cast<const char*>(node->content);
        }
        CollectHtml(node->children, out);
    }
}

// The fragment as the inside of a page's body; the wrapper's own html,
// body and div are left out of the lists.
inline HtmlFragment ParseHtmlFragment(const std::string& fragment)
{
    const std::string page = "<html><head><meta charset=\"utf-8\"></head><body><div id=\"cell\">" + fragment +
                             "</div></body></html>";
    HtmlFragment out;
    htmlDocPtr document = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (!document)
        return out;
    out.parsed = true;
    for (xmlNode* node = xmlDocGetRootElement(document); node; node = node->next) {
        for (xmlNode* part = node->children; part; part = part->next) {
            if (part->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(part->name)) != "body")
                continue;
            for (xmlNode* cell = part->children; cell; cell = cell->next) {
                if (cell->type == XML_ELEMENT_NODE)
                    CollectHtml(cell->children, out);
                else
                    out.elements.push_back("(outside the cell)");
            }
        }
    }
    xmlFreeDoc(document);
    return out;
}

inline std::string HtmlLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

inline bool HtmlStartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// An address as a browser reads it before it looks at the scheme: leading
// blanks and control characters dropped, tabs and line breaks removed.
inline std::string BrowserURL(const std::string& url)
{
    std::size_t start = 0;
    while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20)
        ++start;
    std::string out;
    for (std::size_t i = start; i < url.size(); ++i) {
        if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r')
            out += url[i];
    }
    return out;
}

// What the viewers write themselves, by element.
inline const std::set<std::pair<std::string, std::string>> kViewerAttributes = {
    {"a", "href"},        {"a", "target"},      {"a", "style"},         {"a", "id"},
    {"a", "onclick"},     {"img", "src"},       {"img", "alt"},         {"img", "border"},
    {"img", "style"},     {"img", "class"},     {"img", "onload"},      {"img", "align"},
    {"img", "width"},     {"img", "height"},    {"span", "class"},      {"span", "id"},
    {"div", "class"},     {"div", "onclick"},   {"input", "id"},        {"input", "type"},
    {"input", "class"},   {"input", "value"},   {"input", "onclick"},   {"input", "tx-countbutton-cancel"},
    {"font", "size"},
};
inline const std::set<std::string> kViewerElements = {"a", "img", "span", "div", "input", "font", "br"};

// What a fragment holds beyond the elements and attributes given: links
// other than http, https, mailto and the program's own pages, handlers
// other than the viewers' own script calls, and script in a style.
inline std::string IntrudersOf(const HtmlFragment& fragment, const std::set<std::string>& elements,
                               const std::set<std::pair<std::string, std::string>>& attributes)
{
    std::string found;
    for (const std::string& element : fragment.elements) {
        if (!elements.count(HtmlLower(element)))
            found += " element " + element;
    }
    for (const HtmlAttribute& attribute : fragment.attributes) {
        const std::string name = HtmlLower(attribute.name);
        const std::string value = attribute.value;
        if (!attributes.count({HtmlLower(attribute.element), name})) {
            found += " attribute " + attribute.element + "." + attribute.name;
            continue;
        }
        if (name == "href" || name == "src") {
            const std::string lower = HtmlLower(BrowserURL(value));
            // The scheme decides what a link does; "http:host" is still a
            // web address to a browser.
            if (!(HtmlStartsWith(lower, "http:") || HtmlStartsWith(lower, "https:") || HtmlStartsWith(lower, "mailto:") ||
                  HtmlStartsWith(lower, "qv.cgi") || value == "#" || HtmlStartsWith(value, "/img/")))
                found += " link " + value;
        }
        if (HtmlStartsWith(name, "on") &&
            !(HtmlStartsWith(value, "vn_") || HtmlStartsWith(value, "window.open('") ||
              HtmlStartsWith(value, "if(typeof TX7.ResizeImage")))
            found += " handler " + value;
        if (name == "style" && value.find("javascript") != std::string::npos)
            found += " style " + value;
    }
    return found;
}

// Empty when the fragment holds only what a value viewer writes: its own
// elements and attributes, links to http, https, mailto and the program's
// own pages, and its own script calls; else what else it holds.
inline std::string ViewerIntruders(const std::string& html)
{
    const HtmlFragment fragment = ParseHtmlFragment(html);
    if (!fragment.parsed)
        return "not parsed";
    return IntrudersOf(fragment, kViewerElements, kViewerAttributes);
}

// The same for the table cells of the list columns, read inside a row of
// a table: the cell's own td and tt besides what the value viewers write.
inline std::string CellIntruders(const std::string& html)
{
    const HtmlFragment fragment = ParseHtmlFragment("<table><tr>" + html + "</tr></table>");
    if (!fragment.parsed)
        return "not parsed";
    std::set<std::string> elements = kViewerElements;
    elements.insert({"table", "tbody", "tr", "td", "tt"});
    std::set<std::pair<std::string, std::string>> attributes = kViewerAttributes;
    attributes.insert({{"td", "class"}, {"td", "id"}, {"td", "nowrap"}});
    return IntrudersOf(fragment, elements, attributes);
}
