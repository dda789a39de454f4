// Part objects compute every property afresh from the entity (nothing is
// cached but the sub-part list and the card), so a page sees the part as the
// entity holds it.
#include "QVObject/mailformat/HMailPart.h"

#include <cstring>
#include <new>

#include "TXTools/process/HException.h"
#include "TXTools/strings/HRegex.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HHtmlSanitizer.h"

namespace {

void (*g_releasePersonalStore)() = nullptr;

// HTML of a mail part as a page may show it: what the sanitiser keeps,
// outside images refused.
HBasicString<> SanitizedHtml(const HBasicString<>& html)
{
    // A new sanitiser is made for each call, so nothing from one part's HTML carries over into the
    // next.
    HHtmlSanitizer sanitizer;
    sanitizer.Sanitize(html.GetText());
    return sanitizer.GetResult();
}

}  // namespace

// The cast moves the pointer to the HCollection base, which with several bases need not lie at the
// address of the object. A caller must therefore cast the result back to HCollection* and to
// nothing else.
void* HMailPartList::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

// The list is its own iterator with a single cursor: asking again restarts a walk that is still
// running, so two walks over one list cannot be nested.
HIterator* HMailPartList::GetIterator()
{
    m_cursor = 0;
    return this;
}

HObject* HMailPartList::GetNext()
{
    if (m_cursor >= m_items.size()) {
        HTHROW(HInvalidArgumentException);
    }
    return m_items[m_cursor++];
}

HMailPart* HMailPartList::GetAt(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < m_items.size() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Only this list deletes its parts, and each part takes its own sub-parts with it.
// HMailPartTmpList merely borrows pointers, so it must not be used after the owning list is gone.
HMailParts::~HMailParts()
{
    for (HMailPart* part : m_items) {
        delete part;
    }
}

// m_entity doubles as the mark that the list is filled. A null entity leaves it unset, so a later
// call can still fill the list.
void HMailParts::Fill(MimeEntity* entity, HObject* owner, const char* prefix)
{
    if (m_entity != nullptr || entity == nullptr) {
        return;
    }
    m_entity = entity;
    uint32_t count = entity->GetParts();
    for (uint32_t i = 0; i < count; ++i) {
        MimeEntity* child = nullptr;
        // The first child that cannot be had ends the list, and because m_entity is already set
        // the shorter list is final. Stopping rather than skipping keeps the index in the list
        // equal to the last figure of the part number.
        if (!entity->GetPart(i, &child)) {
            break;
        }
        HBasicString<> number;
        // Under the prefix "0.1" the children become "0.1.0" and "0.1.1"; a null prefix gives
        // ".0".
        number.Format("%s.%lu", prefix != nullptr ? prefix : "", static_cast<unsigned long>(i));
        HMailPart* part = new (std::nothrow) HMailPart(child, owner, number.GetText());
        if (part == nullptr) {
            HTHROW(HToolsException, 2);
        }
        m_items.push_back(part);
    }
}

void HMailPart::SetPersonalStoreRelease(void (*release)()) { g_releasePersonalStore = release; }

HMailPart::HMailPart(MimeEntity* entity, HObject* owner, const char* partNumber)
    : HMailCore(entity), m_owner(owner), m_partNumber(partNumber)
{
    m_card.SetOwner(this);
}

bool HMailPart::IsInline() const
{
    // The word must stand at the start or after a ";" and be followed by a ";" or the end:
    // "inline; filename=a.gif" matches, "attachment; filename=inline.gif" does not. The pattern is
    // built once and shared by all parts.
    static HRegex pattern("(^|;[\\s\\r\\n]*)inline[\\s]*(;|$)", false, true, true);
    return !contentDisposition.IsEmpty() && pattern.Search(contentDisposition.GetText(), nullptr, nullptr, nullptr) == 1;
}

// Decodes the body anew on each call. When there is no entity or the body is empty the result is 0
// and text keeps what it held.
uint32_t HMailPart::BodySize(HBasicString<>* text, bool convert)
{
    MimeEntity* entity = GetEntity();
    if (entity == nullptr) {
        return 0;
    }
    HByteBuffer body;
    entity->GetBody(body, convert, nullptr);
    TakeEntityFlags(entity);
    if (text != nullptr && body.length > 0) {
        *text = HBasicString<>(body.Text(), static_cast<int>(body.length));
    }
    return body.length;
}

// Most answers share the one slot m_answer, so a returned value holds only until the next property
// is asked of the same part; read or copy it first. Names are compared without regard to case, and
// an unknown name gives the null value.
const HValue* HMailPart::GetProperty(const char* name)
{
    Classify();
    auto text = [&](const HBasicString<>& value) {
        m_answer.SetString(value);
        return &m_answer;
    };
    if (StrICmp(name, "ContentType") == 0) {
        return text(contentType);
    }
    if (StrICmp(name, "MIMEType") == 0) {
        return text(mimeType);
    }
    if (StrICmp(name, "MainType") == 0) {
        return text(mainType);
    }
    if (StrICmp(name, "SubType") == 0) {
        return text(subType);
    }
    if (StrICmp(name, "Type") == 0) {
        return text(HBasicString<>(GetMailPartKindName(m_kind)));
    }
    if (StrICmp(name, "Name") == 0) {
        ResolveFileName();
        return text(fileName);
    }
    if (StrICmp(name, "TextData") == 0) {
        HBasicString<> body;
        // The main type is tested first, so a large binary part is not decoded just to be refused.
        // An empty body, or one that starts with a zero byte, also answers null.
        if (StrICmp(mainType.GetText(), "text") != 0 || BodySize(&body, true) == 0 || body.GetText()[0] == '\0') {
            return &HValue::GetNullValue();
        }
        return text(m_kind == kMailTextHtml ? SanitizedHtml(body) : body);
    }
    if (StrICmp(name, "Size") == 0) {
        // A file's size is its bytes: only text is measured as the page shows it.
        const bool text = StrICmp(mainType.GetText(), "text") == 0;
        m_answer.SetInt(static_cast<int32_t>(BodySize(nullptr, text)));
        return &m_answer;
    }
    if (StrICmp(name, "ParentType") == 0) {
        // This answer lives in the owner, not in m_answer, and changes with the owner's next
        // property.
        return m_owner != nullptr ? m_owner->GetProperty("Type") : &HValue::GetNullValue();
    }
    if (StrICmp(name, "ContentId") == 0) {
        return text(contentId);
    }
    if (StrICmp(name, "ContentDisposition") == 0) {
        return text(contentDisposition);
    }
    if (StrICmp(name, "IsInline") == 0) {
        m_answer.SetInt(IsInline() ? 1 : 0);
        return &m_answer;
    }
    if (StrICmp(name, "MultipartPath") == 0) {
        return text(m_partNumber);
    }
    if (StrICmp(name, "ExifOrientation") == 0) {
        m_answer.SetInt(GetExifOrientation());
        return &m_answer;
    }
    return &HValue::GetNullValue();
}

// Sub-parts are made on the first request, one level at a time. Without an entity the list is
// returned empty and the next call tries again. The list stays the property of this part.
HMailParts* HMailPart::GetParts()
{
    if (!m_parts.IsFilled()) {
        MimeEntity* entity = GetEntity();
        if (entity != nullptr) {
            m_parts.Fill(entity, this, m_partNumber.GetText());
        }
    }
    return &m_parts;
}

HObject* HMailPart::GetObject(const char* name)
{
    if (StrICmp(name, "Parts") == 0) {
        return GetParts();
    }
    if (StrICmp(name, "VCard") == 0) {
        m_card.Load();
        return &m_card;
    }
    return nullptr;
}

const HValue* HMailPart::Call(const char* method, HArgs& args)
{
    if (StrICmp(method, "Contents") == 0) {
        WriteContents(args);
    }
    return &HValue::GetNullValue();
}

void HMailPart::WriteContents(HArgs& args)
{
    HBasicString<> type;
    bool typed = args.GetCount() > 0;
    if (typed) {
        type = args.GetAt(0)->GetString();
    }
    Classify();
    // A kind is found by a name contained in the argument, so "text/html; charset=utf-8" gives
    // kind 1 as well and takes the sanitising branch below. Without an argument the part's own
    // kind decides, which is why Classify comes first.
    int32_t kind = typed ? GetMailPartKindOfType(type.GetText()) : m_kind;
    HByteBuffer body;
    MimeEntity* leaf = nullptr;
    if (kind != kMailTextHtml) {
        GetBody(typed ? type.GetText() : nullptr, body);
    } else if (FindLeafOfKind(kind, false, &leaf)) {
        // HTML from mail reaches a page only sanitised, and so in UTF-8.
        HByteBuffer converted;
        leaf->GetBody(converted, true, nullptr);
        HBasicString<> html = SanitizedHtml(HBasicString<>(converted.length > 0 ? converted.Text() : "",
                                                           static_cast<int>(converted.length)));
        body.Append(html.GetText(), static_cast<uint32_t>(html.GetLength()));
    }
    // The body is complete in memory here and nothing below touches the entity again, so the store
    // can be let go before the possibly slow output. Keep any further reading above this point.
    if (g_releasePersonalStore != nullptr) {
        g_releasePersonalStore();
    }
    WriteBody(body);
}
