// The object view. Objects entered on the way down are freed again on the
// way back when nothing else holds them, so a deep view of a large store
// does not keep it in memory.
#include "QV/batch/HDatabaseObjectView.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/store/HDatabase.h"

namespace {

bool ContainsNoCase(const char* text, const char* part)
{
    const size_t length = std::strlen(part);
    for (const char* at = text; *at; ++at) {
        if (StrNICmp(at, part, length) == 0)
            return true;
    }
    return false;
}

} // namespace

HDatabaseObjectView::HDatabaseObjectView(HDatabase& store, int depth, const char* propertyFilter, Writer writer,
                                         Writer errorWriter)
    : m_store(store), m_depth(depth), m_filter(propertyFilter ? propertyFilter : ""), m_writer(std::move(writer)),
      m_errorWriter(std::move(errorWriter))
{
}

bool HDatabaseObjectView::IsSecretName(const char* name)
{
    if (!name || name[0] != '_')
        return false;
    for (const char* word : {"Password", "Token", "Secret", "Passwd"}) {
        if (ContainsNoCase(name, word))
            return true;
    }
    return false;
}

bool HDatabaseObjectView::Shown(const char* name) const
{
    return m_filter.empty() || StrICmp(name, m_filter.c_str()) == 0;
}

void HDatabaseObjectView::Line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HBasicString<> text;
    text.FormatV(format, args);
    va_end(args);
    m_writer((m_indent + text.GetText()).c_str());
}

std::string HDatabaseObjectView::CountText(HObject* object)
{
    long count = -1;
    if (InterfaceOf<HMap>(object))
        count = object->GetProperty("Count")->GetInt();
    else if (HCollection* collection = InterfaceOf<HCollection>(object))
        count = collection->GetCount();
    return count < 0 ? std::string() : " [" + std::to_string(count) + "]";
}

int HDatabaseObjectView::ViewObjectById(uint32_t id)
{
    int found = 0;
    HPersist* object = m_store.LoadObject(id, nullptr, &found);
    if (!object) {
        HBasicString<> text;
        text.Format("Object not found %lu", static_cast<unsigned long>(id));
        m_errorWriter(text.GetText());
        return 0;
    }
    HBasicString<> header;
    header.Format("%lu(%s)%s", static_cast<unsigned long>(id), object->ClassName(), CountText(object).c_str());
    m_writer(header.GetText());
    if (m_depth != 0) {
        m_indent = " ";
        PrintContents(object);
        m_indent.clear();
    }
    return 1;
}

int HDatabaseObjectView::ViewObjectByPath(const char* path)
{
    int found = 0;
    HObject* current = m_store.LoadObject(1, nullptr, &found);
    if (!current) {
        m_errorWriter("Failed to load root object");
        return 0;
    }
    const std::string whole = path ? path : "";
    size_t start = 0;
    for (;;) {
        const size_t dot = whole.find('.', start);
        const std::string piece = whole.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        HObject* next = nullptr;
        if (HTarget* target = InterfaceOf<HTarget>(current)) {
            next = target->GetObject(piece.c_str());
        } else if (HCollection* collection = InterfaceOf<HCollection>(current)) {
            next = collection->GetByID(static_cast<uint32_t>(std::strtoul(piece.c_str(), nullptr, 10)));
        } else if (HMap* map = InterfaceOf<HMap>(current)) {
            HValue key;
            key.Parse(piece.c_str(), static_cast<int>(piece.size()));
            next = map->Lookup(key);
            // A key's entries come as a row set: the first is taken.
            if (HCollection* rows = dynamic_cast<HPersist*>(next) ? nullptr : InterfaceOf<HCollection>(next))
                next = rows->GetHead();
        }
        auto* stored = dynamic_cast<HPersist*>(next);
        if (!stored) {
            HBasicString<> text;
            text.Format("Failed to load %s", piece.c_str());
            m_errorWriter(text.GetText());
            return 0;
        }
        current = stored;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return ViewObjectById(static_cast<HPersist*>(current)->GetID());
}

void HDatabaseObjectView::PrintContents(HObject* object)
{
    auto* stored = dynamic_cast<HPersist*>(object);
    if (!stored)
        return;
    if (InterfaceOf<HTarget>(object))
        PrintTarget(stored);
    if (InterfaceOf<HCollection>(object))
        PrintCollection(object);
}

void HDatabaseObjectView::PrintTarget(HPersist* object)
{
    HTarget* target = InterfaceOf<HTarget>(object);
    const HPropertyMap& properties = target->GetProperties();
    for (auto* position = properties.GetStartPosition(); position; position = position->pNext) {
        const char* name = position->key.GetText();
        if (!Shown(name))
            continue;
        Line("%s : %s", name, IsSecretName(name) && !position->value.IsEmpty() ? "********" : position->value.GetString());
    }
    const auto& children = target->GetChildren();
    for (auto* position = children.GetStartPosition(); position; position = position->pNext) {
        HObjectItem* item = children.ItemAt(position);
        const char* name = item->GetName().GetText();
        if (!Shown(name))
            continue;
        HPersist* child = item->GetObject(&m_store);
        if (!child) {
            Line("C : %lu(%s)", static_cast<unsigned long>(item->GetID()), name);
            continue;
        }
        Line("C : %s(%lu/%s)%s", name, static_cast<unsigned long>(child->GetID()), child->ClassName(),
             CountText(child).c_str());
        if (Descends()) {
            m_indent += " ";
            PrintContents(child);
            m_indent.pop_back();
        }
    }
}

void HDatabaseObjectView::PrintCollection(HObject* object)
{
    HCollection* collection = InterfaceOf<HCollection>(object);
    std::vector<HObject*> elements;
    for (HIterator* it = collection->GetIterator(); it && it->HasNext();)
        elements.push_back(it->GetNext());
    for (HObject* element : elements) {
        auto* stored = dynamic_cast<HPersist*>(element);
        if (!stored)
            continue;
        Line("%lu(%s)", static_cast<unsigned long>(stored->GetID()), stored->ClassName());
        if (Descends()) {
            m_indent += " ";
            PrintContents(stored);
            m_indent.pop_back();
        }
    }
}
