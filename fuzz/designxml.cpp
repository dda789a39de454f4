// The design list the Design command's "Initialize" reads from outside: the
// installation's local "designlist.xml" (or the design service's answer,
// read the same way). Whatever the file holds, the reading either fails
// with the system's exception or lists designs with non-empty ids. When
// libxml2, reading the same bytes strictly and without any DTD or network,
// finds a well-formed document, the list is exactly the designs of the
// format there: a root "data" whose one "format_ver" is 1 and its "design"
// children, each with one non-empty "id" and one "name"; a failing list
// has added at most a leading part of them. (The system's XML reader
// drops unusable characters and recovers from other breaks, so a document
// that is not well-formed is only held to the first rule.) A document type
// declaration in front of the same bytes is always refused and lists
// nothing.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/portal/BizServices.h"
#include "QVObject/portal/DesignList.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HVector.h"

namespace {

struct Design {
    std::string id;
    std::string name;
};

// The one attribute of that name, counted over namespaced ones too (an
// XPath "@id" matches any "id" without a namespace only).
bool OnlyAttribute(xmlNode* element, const char* name, std::string& value)
{
    int count = 0;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (attribute->ns || std::string(reinterpret_cast<const char*>(attribute->name)) != name)
            continue;
        ++count;
        xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
        value = text ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
    }
    return count == 1;
}

bool IsElement(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && !node->ns && std::string(reinterpret_cast<const char*>(node->name)) == name;
}

// The designs libxml2 reads from the format; whole is false when the
// document or one of them breaks it (designs holds those before).
struct Expected {
    bool wellFormed = false;
    bool whole = false;
    std::vector<Design> designs;
};

Expected ReadWithLibxml2(const std::string& text)
{
    Expected expected;
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "designlist.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return expected;
    expected.wellFormed = true;
    xmlNode* root = xmlDocGetRootElement(document);
    std::string version;
    const bool declared = xmlGetIntSubset(document) != nullptr;
    if (!declared && root && IsElement(root, "data") && OnlyAttribute(root, "format_ver", version) &&
        std::atol(version.c_str()) == 1) {
        expected.whole = true;
        for (xmlNode* child = root->children; child; child = child->next) {
            if (!IsElement(child, "design"))
                continue;
            Design design;
            if (!OnlyAttribute(child, "id", design.id) || design.id.empty() ||
                !OnlyAttribute(child, "name", design.name)) {
                expected.whole = false;
                break;
            }
            expected.designs.push_back(design);
        }
        expected.whole = expected.whole && !expected.designs.empty();
    }
    xmlFreeDoc(document);
    return expected;
}

std::vector<std::string> Listed(HObject* ids)
{
    std::vector<std::string> listed;
    HVector* list = InterfaceOf<HVector>(ids);
    for (int32_t index = 0; list && index < list->GetCount(); ++index)
        listed.push_back(list->GetAt(index)->GetString());
    return listed;
}

// Reads the file as "Initialize" does; true when it listed the designs.
bool Load(const std::string& folder, const std::string& bytes, HObject* ids, HObject* names)
{
    WriteWholeFile(folder + "/" + HDesignLogic::kDesignListName, reinterpret_cast<const uint8_t*>(bytes.data()),
                   bytes.size());
    try {
        HDesignLogic::LoadDesignList(ids, names);
        return true;
    } catch (const HException&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bound = [] {
        RegisterBTreeApplicationClasses();
        HBizServices& services = GetBizServices();
        services.designBaseURL = [] { return std::string(); };
        services.dataFolder = [] { return ScratchFolder(); };
        return true;
    }();
    (void)bound;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Expected expected = ReadWithLibxml2(text);

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    StoreFuzzSystem system(store, "Biz");
    {
        HObject* ids = store.CreateObject("Items");
        HObject* names = store.CreateObject("Object");
        FUZZ_CHECK(!Load(ScratchFolder(), "<!DOCTYPE data [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + text, ids,
                         names));
        FUZZ_CHECK(Listed(ids).empty());
    }

    HObject* ids = store.CreateObject("Items");
    HObject* names = store.CreateObject("Object");
    const bool loaded = Load(ScratchFolder(), text, ids, names);
    const std::vector<std::string> listed = Listed(ids);
    for (const std::string& id : listed)
        FUZZ_CHECK(!id.empty());
    if (!expected.wellFormed)
        return 0;
    if (loaded) {
        FUZZ_CHECK(expected.whole);
        FUZZ_CHECK(listed.size() == expected.designs.size());
    }
    FUZZ_CHECK(listed.size() <= expected.designs.size() || !expected.whole);
    for (size_t i = 0; i < listed.size() && i < expected.designs.size(); ++i) {
        FUZZ_CHECK(listed[i] == expected.designs[i].id);
        // A later design of the same id (names are looked up without
        // regard to ASCII case) gives the name.
        std::string name;
        for (const Design& design : expected.designs)
            if (strcasecmp(design.id.c_str(), listed[i].c_str()) == 0)
                name = design.name;
        const HValue* stored = names->GetProperty(listed[i].c_str());
        const char* storedText = stored->GetString();
        FUZZ_CHECK((storedText ? storedText : "") == name);
    }
    return 0;
}
