// Loader events: a table of handlers, one per event id.
#include "QV/batch/HDatabaseLoader.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/store/HDatabase.h"
#include "objects/store/HDatabaseBuffer.h"

// Routes what a store walk finds to handlers and supplies the steps such a walk begins with.
// FireEvent looks up the one handler held for an event id, packs the payload and passes the answer
// back, so the walk goes on or stops as the handler says. OpenForWalk fires its events through it
// in a fixed order and leaves the path and error text in members that a handler can read during
// the call.
int HDatabaseLoader::SetEventHandler(int eventId, HDatabaseLoaderEventHandler* handler)
{
    if (eventId == kAllEvents) {
        for (auto*& entry : m_handlers)
            entry = handler;
        return 1;
    }
    if (eventId < 1 || eventId > 18)
        return 0;
    // Ids start at 1 and the table at 0, so id 18 lands in the last slot, 17.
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
    // With no handler the answer is 0, the same as kGoOn, so unobserved events never halt a walk.
    if (!handler)
        return 0;
    HDatabaseLoaderEvent event;
    event.kind = kind;
    event.value = value;
    if (kind == HDatabaseLoaderEvent::kText) {
        event.text = static_cast<const char*>(data);
    } else if (kind == HDatabaseLoaderEvent::kData) {
        // Only the pointer is passed on. OpenForWalk hands in a header on its own stack, so a
        // handler must copy what it wants to keep.
        event.data = data;
        event.dataType = dataType;
    }
    return handler->OnLoaderEvent(*this, eventId, store, objectId, event);
}

void HDatabaseLoader::EscapeClassName(const char* name, HBasicString<>& out)
{
    out.Empty();
    for (const char* at = name ? name : ""; *at; ++at) {
        // Unsigned, because a negative char would be widened and print as eight hex digits; byte
        // 0xE4 gives "xE4", and "A<b>" becomes "Ax3Cbx3E".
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

bool HDatabaseLoader::UnloadExamined(HDatabase& store, HPersist* object)
{
    return object && object != store.GetRoot() && store.Unload(object);
}

bool HDatabaseLoader::OpenForWalk(const char* path, HDatabase& store, HDatabaseException& error)
{
    m_errorText.Empty();
    m_path = path ? path : "";
    if (FireEvent(kStart, nullptr, 0, HDatabaseLoaderEvent::kText, m_path.GetText(), 0) == kStop)
        return false;
    if (!FileExists(m_path.GetText())) {
        // Set before the event fires, so that the handler finds the reason in GetErrorText. The
        // answer to a failure event is ignored, since the walk ends anyway.
        m_errorText = std::strerror(ENOENT);
        FireEvent(kNoFile, nullptr, 0, HDatabaseLoaderEvent::kText, m_path.GetText(), 0);
        return false;
    }
    if (FireEvent(kStat, nullptr, 0, HDatabaseLoaderEvent::kData, nullptr, HDatabaseLoaderEvent::kNoData) == kStop)
        return false;
    HDatabaseHeaderInfo header;
    if (!ReadHeader(m_path.GetText(), header)) {
        FireEvent(kBadHeader, nullptr, 0, HDatabaseLoaderEvent::kNone, nullptr, 0);
        return false;
    }
    if (FireEvent(kHeader, nullptr, 0, HDatabaseLoaderEvent::kData, &header, HDatabaseLoaderEvent::kHeader) == kStop)
        return false;
    bool opened = false;
    try {
        opened = store.Open(m_path.GetText(), HDatabase::kReadOnly, &error, 0, nullptr);
    } catch (...) {
        TextOfCurrentException(m_errorText);
    }
    if (!opened) {
        // Text from a caught exception takes precedence; the cause code is used only when Open
        // failed without one.
        if (m_errorText.IsEmpty())
            m_errorText.Format("Failed to open database (%d)", error.GetCause());
        FireEvent(kOpenFailed, nullptr, 0, HDatabaseLoaderEvent::kNone, nullptr, 0);
        return false;
    }
    return FireEvent(kOpened, &store, 0, HDatabaseLoaderEvent::kNone, nullptr, 0) != kStop;
}

void HDatabaseLoader::TextOfCurrentException(HBasicString<>& out)
{
    try {
        // Rethrows the exception in flight to sort it by type, so this may be called only from
        // inside a catch block; elsewhere the bare throw terminates the program.
        throw;
    } catch (const HException& e) {
        char text[1025];
        e.GetMessage(text, sizeof text);
        out = text;
    } catch (const std::exception& e) {
        out.Format("%s exception occured", e.what());
    } catch (const char* text) {
        out.Format("%s exception occured", text ? text : "");
    } catch (int value) {
        out.Format("%d exception occured", value);
    } catch (...) {
        out = std::strerror(errno);
    }
}

HDatabaseLoader::StrictReading::StrictReading(int32_t maxLength)
    : m_maxLength(GetMaxReadLength()), m_lengthCheck(IsReadLengthCheck()), m_strict(IsStrictClassLookup())
{
    // The initializers have already saved the previous settings, which the destructor puts back
    // even when a load throws.
    SetMaxReadLength(maxLength);
    SetReadLengthCheck(true);
    SetStrictClassLookup(true);
}

HDatabaseLoader::StrictReading::~StrictReading()
{
    SetMaxReadLength(m_maxLength);
    SetReadLengthCheck(m_lengthCheck);
    SetStrictClassLookup(m_strict);
}
