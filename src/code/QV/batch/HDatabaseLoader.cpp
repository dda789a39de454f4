// Loader events: a table of handlers, one per event id.
#include "QV/batch/HDatabaseLoader.h"

int HDatabaseLoader::SetEventHandler(int eventId, HDatabaseLoaderEventHandler* handler)
{
    if (eventId == kAllEvents) {
        for (auto*& entry : m_handlers)
            entry = handler;
        return 1;
    }
    if (eventId < 1 || eventId > 18)
        return 0;
    m_handlers[eventId - 1] = handler;
    return 1;
}

HDatabaseLoaderEventHandler* HDatabaseLoader::GetEventHandler(int eventId) const
{
    return eventId >= 1 && eventId <= 18 ? m_handlers[eventId - 1] : nullptr;
}

int HDatabaseLoader::FireEvent(int eventId, HDatabase* store, uint32_t objectId, int kind, const void* data,
                               int dataType, int value)
{
    HDatabaseLoaderEventHandler* handler = GetEventHandler(eventId);
    if (!handler)
        return 0;
    HDatabaseLoaderEvent event;
    event.kind = kind;
    event.value = value;
    if (kind == HDatabaseLoaderEvent::kText) {
        event.text = static_cast<const char*>(data);
    } else if (kind == HDatabaseLoaderEvent::kData) {
        event.data = data;
        event.dataType = dataType;
    }
    return handler->OnLoaderEvent(*this, eventId, store, objectId, event);
}

void HDatabaseLoader::EscapeClassName(const char* name, HBasicString<>& out)
{
    out.Empty();
    for (const char* at = name ? name : ""; *at; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out.AppendChar(static_cast<char>(c));
        } else {
            HBasicString<> escaped;
            escaped.Format("x%02X", c);
            out += escaped;
        }
    }
}
