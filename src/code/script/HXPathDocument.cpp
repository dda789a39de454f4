// libxml2 text reader over the filtered text, with recovery and without
// network access, DTD loading or entity substitution. The size limits of
// libxml2 stay on: without them a few entity declarations expand into
// gigabytes. A start tag with more attributes than any real document carries
// is refused before libxml2 sees it: the reader compares each attribute of a
// tag with all the tag's earlier ones, so one tag of 100,000 attributes (a
// 1 MB body) would cost it half a minute. Parse errors are silenced; the
// document is what the reader holds after reading and expanding the first
// node.
#include "script/HXPathDocument.h"

#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "TXTools/files/HFile.h"
#include "script/HScriptOutputSink.h"

namespace {

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreReaderError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

constexpr int kParseOptions = XML_PARSE_RECOVER | XML_PARSE_NONET;

// The result of an expression, freed when it goes out of scope.
struct XPathResult {
    xmlXPathObjectPtr object;
    ~XPathResult() { xmlXPathFreeObject(object); }
    int NodeCount() const
    {
        return object && object->type == XPATH_NODESET && object->nodesetval ? object->nodesetval->nodeNr : 0;
    }
};

// The content field of the node kinds that have one; attributes, documents
// and document types are laid out differently and have none.
const xmlChar* OwnContent(const xmlNode* node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        return node->content;
    default:
        return nullptr;
    }
}

// A node's own content, else its first child's; a namespace its URI.
const xmlChar* NodeText(const xmlNode* node)
{
    if (node->type == XML_NAMESPACE_DECL)  // an xmlNs, laid out differently again
        return reinterpret_cast<const xmlNs*>(node)->href;
    if (const xmlChar* content = OwnContent(node))
        return content;
    // an entity reference's child is the entity's declaration, not content
    return node->type != XML_ENTITY_REF_NODE && node->children ? OwnContent(node->children) : nullptr;
}

// Where the text after from has closing, just past it; null when it has none.
const char* PastClosing(const char* from, const char* end, std::string_view closing)
{
    const void* found = memmem(from, static_cast<size_t>(end - from), closing.data(), closing.size());
    return found ? static_cast<const char*>(found) + closing.size() : nullptr;
}

// Just past the quote that closes the value opened at quote; end when open.
const char* PastQuoted(const char* quote, const char* end)
{
    const void* found = memchr(quote + 1, *quote, static_cast<size_t>(end - quote - 1));
    return found ? static_cast<const char*>(found) + 1 : end;
}

// True when a start tag carries more than most attributes (namespace
// declarations count). One pass: comments, CDATA sections and processing
// instructions are skipped whole, declarations and tags to their '>', and
// an '=' counts as an attribute only outside a quoted value.
bool HasCrowdedTag(const char* text, size_t length, int most)
{
    const char* const end = text + length;
    const char* p = text;
    while (p < end && (p = static_cast<const char*>(memchr(p, '<', static_cast<size_t>(end - p))))) {
        const std::string_view rest(p + 1, static_cast<size_t>(end - p - 1));
        if (rest.starts_with("!--")) {
            p = PastClosing(p + 4, end, "-->");
        } else if (rest.starts_with("![CDATA[")) {
            p = PastClosing(p + 9, end, "]]>");
        } else if (rest.starts_with("?")) {
            p = PastClosing(p + 2, end, "?>");
        } else {
            const bool declaration = rest.starts_with("!");
            int attributes = 0;
            for (++p; p < end && *p != '>' && *p != '<';) {
                if (*p == '"' || *p == '\'') {
                    p = PastQuoted(p, end);
                    continue;
                }
                if (*p == '=' && !declaration && ++attributes > most)
                    return true;
                ++p;
            }
        }
        if (!p)
            return false;
    }
    return false;
}

}  // namespace

HXPathDocument::~HXPathDocument()
{
    Free();
}

void HXPathDocument::Free()
{
    // Once its document has been asked for, the reader no longer frees it.
    xmlXPathFreeContext(m_context);
    xmlFreeTextReader(m_reader);
    xmlFreeDoc(m_document);
    m_context = nullptr;
    m_reader = nullptr;
    m_document = nullptr;
    m_loaded = false;
}

int HXPathDocument::Parse(const HBasicString<>& text)
{
    Free();
    HBasicString<0, char> filtered;
    if (!FilterXmlChars(text.GetText(), text.GetLength(), filtered) ||
        HasCrowdedTag(filtered.GetText(), static_cast<size_t>(filtered.GetLength()), kMostAttributes))
        return 0;
    xmlGenericErrorFunc ignore = IgnoreGenericError;
    initGenericErrorDefaultFunc(&ignore);
    m_reader = xmlReaderForMemory(filtered.GetText(), filtered.GetLength(), nullptr, nullptr, kParseOptions);
    if (!m_reader)
        return 0;
    xmlTextReaderSetErrorHandler(m_reader, IgnoreReaderError, nullptr);
    if (xmlTextReaderRead(m_reader) != -1 && xmlTextReaderExpand(m_reader))
        m_document = xmlTextReaderCurrentDoc(m_reader);
    m_context = m_document ? xmlXPathNewContext(m_document) : nullptr;
    if (!m_context) {
        Free();
        return 0;
    }
    m_loaded = true;
    return 1;
}

int HXPathDocument::Load(const char* path)
{
    HFile file;
    if (!path || file.Open(path, HFile::OpenRead | HFile::TypeBinary) != 1)
        return 0;
    HBasicString<> text;
    try {
        const int64_t size = file.GetLength();
        if (size < 0 || size >= INT32_MAX)
            return 0;
        char* buffer = text.GetBuffer(int(size));
        const int32_t read = size > 0 ? file.Read(buffer, int32_t(size)) : 0;
        text.ReleaseBuffer(read);
        file.Close();
    } catch (...) {
        return 0;
    }
    return Parse(text);
}

int HXPathDocument::RegisterNamespace(const char* prefix, const char* namespaceURI)
{
    if (!m_loaded || !prefix || !namespaceURI)
        return 0;
    return xmlXPathRegisterNs(m_context, BAD_CAST prefix, BAD_CAST namespaceURI) == 0 ? 1 : 0;
}

int HXPathDocument::Count(const char* expression)
{
    if (!m_loaded || !expression)
        return 0;
    const XPathResult result{xmlXPathEvalExpression(BAD_CAST expression, m_context)};
    return result.NodeCount();
}

int HXPathDocument::GetText(const char* expression, HBasicString<>& out)
{
    if (!m_loaded || !expression)
        return 0;
    const XPathResult result{xmlXPathEvalExpression(BAD_CAST expression, m_context)};
    if (result.NodeCount() != 1)
        return 0;
    const xmlChar* content = NodeText(result.object->nodesetval->nodeTab[0]);
    out.Assign(content ? reinterpret_cast<const char*>(content) : "");
    return 1;
}

bool HXPathDocument::HasDocumentType() const
{
    return m_document && (m_document->intSubset || m_document->extSubset);
}
