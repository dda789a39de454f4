// Reads a written HTML fragment back with libxml2's HTML parser (a reader
// we did not write) and lists what a browser would build from it: the
// elements, their attributes and the text, so a test can compare them with
// what the writer means to write.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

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
