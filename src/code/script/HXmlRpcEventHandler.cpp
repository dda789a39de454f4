// The XML-RPC reader (see HXmlRpcEventHandler.h).
#include "script/HXmlRpcEventHandler.h"


#include "TXTools/strings/HBasicStringInputIterator.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/files/HFileIterator.h"

namespace {

enum ReaderError { kBadVersion = 11007, kBadEncoding = 11008, kBadStructure = 11051, kBadRoot = 11054,
                   kNoMethodName = 11055 };

[[noreturn]] void Fail(int code)
{
    HTHROW(HServerException, code);
}


bool Is(const HBasicString<>& name, const char* element)
{
    return name.Compare(element) == 0;
}

} // namespace

const HXmlRpcEventHandler::Scalar HXmlRpcEventHandler::kScalars[] = {
    {"int", kInt, HXmlRpcValue::kInt},
    {"i4", kInt, HXmlRpcValue::kInt},
    {"boolean", kBoolean, HXmlRpcValue::kBoolean},
    {"string", kString, HXmlRpcValue::kString},
    {"double", kDouble, HXmlRpcValue::kDouble},
    {"dateTime.iso8601", kDateTime, HXmlRpcValue::kDateTime},
    {"base64", kBase64, HXmlRpcValue::kBase64},
};

int HXmlRpcEventHandler::StartDocument(HXmlParser*, void*)
{
    m_message = std::make_unique<HXmlRpcMessage>();
    m_states.clear();
    m_values.clear();
    m_pendingName.Truncate(0);
    return 1;
}

int HXmlRpcEventHandler::XmlDeclaration(HXmlParser*, const HBasicString<>& version, const HBasicString<>& encoding,
                                        const HBasicString<>&)
{
    if (!m_message)
        return 0;
    if (!Is(encoding, "Shift_JIS") && !Is(encoding, "ISO-8859-1") && !Is(encoding, "US-ASCII"))
        Fail(kBadEncoding);
    if (!Is(version, "1.0"))
        Fail(kBadVersion);
    m_message->m_version = version;
    m_message->m_encoding = encoding;
    return 1;
}

HXmlRpcEventHandler::State HXmlRpcEventHandler::ChildState(const HBasicString<>& name) const
{
    switch (Innermost()) {
    case kDocument:
        if (Is(name, "methodCall") || Is(name, "methodResponse"))
            return Is(name, "methodCall") ? kMethodCall : kMethodResponse;
        Fail(kBadRoot);
    case kMethodCall:
    case kMethodResponse:
        if (Is(name, "methodName"))
            return kMethodName;
        if (!Is(name, "params") && !Is(name, "fault"))
            break;
        if (!m_message || (Innermost() == kMethodCall && m_message->m_methodName.IsEmpty()))
            Fail(kNoMethodName);
        return Is(name, "params") ? kParams : kFault;
    case kParams:
        if (Is(name, "param"))
            return kParam;
        break;
    case kParam:
    case kFault:
    case kData:
        if (Is(name, "value"))
            return kValue;
        break;
    case kArray:
        if (Is(name, "data"))
            return kData;
        break;
    case kStruct:
        if (Is(name, "member"))
            return kMember;
        break;
    case kMember:
        if (Is(name, "name") || Is(name, "value"))
            return Is(name, "name") ? kName : kValue;
        break;
    case kValue:
        for (const auto& scalar : kScalars)
            if (Is(name, scalar.element))
                return scalar.state;
        if (Is(name, "struct") || Is(name, "array")) {
            CurrentValue().SetKind(Is(name, "struct") ? HXmlRpcValue::kStruct : HXmlRpcValue::kArray);
            return Is(name, "struct") ? kStruct : kArray;
        }
        break;
    default:
        break;
    }
    Fail(kBadStructure);
}

int HXmlRpcEventHandler::StartElement(HXmlParser*, const HBasicString<>& name, HHashMapStringToString&)
{
    const State state = ChildState(name);
    if (state == kValue)
        PushValue();
    m_states.push_back(state);
    return 1;
}

void HXmlRpcEventHandler::PushValue()
{
    // Each nested value costs a level of recursion when the tree is freed.
    if (m_values.size() >= kMaxDepth)
        Fail(kBadStructure);
    auto value = std::make_unique<HXmlRpcValue>();
    if (!m_pendingName.IsEmpty()) {
        value->SetName(m_pendingName);
        m_pendingName.Truncate(0);
    }
    m_values.push_back(std::move(value));
}

HXmlRpcValue& HXmlRpcEventHandler::CurrentValue() const
{
    if (m_values.empty())
        Fail(kBadStructure);
    return *m_values.back();
}

int HXmlRpcEventHandler::Characters(HXmlParser*, const HBasicString<>& text)
{
    const State state = Innermost();
    switch (state) {
    case kMethodName:
        if (!m_message)
            Fail(kBadStructure);
        m_message->m_methodName = text;
        break;
    case kValue:
        if (CurrentValue().GetKind() != HXmlRpcValue::kNone)
            Fail(kBadStructure);
        CurrentValue().SetFromText(HXmlRpcValue::kString, text.GetText());
        break;
    case kName:
        if (text.IsEmpty())
            Fail(kBadStructure);
        m_pendingName = text;
        break;
    default:
        // A scalar inside a value that is already an array or struct.
        for (const auto& scalar : kScalars) {
            if (scalar.state != state)
                continue;
            if (!CurrentValue().SetFromText(scalar.kind, text.GetText()))
                Fail(kBadStructure);
            break;
        }
        break;
    }
    return 1;
}

void HXmlRpcEventHandler::EndValue()
{
    if (m_values.empty())
        Fail(kBadStructure);
    std::unique_ptr<HXmlRpcValue> value = std::move(m_values.back());
    m_values.pop_back();
    if (value->GetKind() == HXmlRpcValue::kNone)
        value->SetFromText(HXmlRpcValue::kString, "");
    if (m_values.empty()) {
        if (!m_message)
            Fail(kBadStructure);
        m_message->AddParam(std::move(value));
        return;
    }
    HXmlRpcValue& parent = *m_values.back();
    const bool attached = parent.GetKind() == HXmlRpcValue::kArray ? parent.AddArrayItem(value.get())
                          : parent.GetKind() == HXmlRpcValue::kStruct
                              ? parent.SetMember(value->GetName().GetText(), value.get())
                              : false;
    if (!attached)
        Fail(kBadStructure);
    value.release();
}

int HXmlRpcEventHandler::EndElement(HXmlParser*, const HBasicString<>&)
{
    if (m_states.empty())
        Fail(kBadStructure);
    const State state = m_states.back();
    m_states.pop_back();
    if (state == kValue)
        EndValue();
    if (m_states.empty() && (!m_values.empty() || !m_message))
        Fail(kBadStructure);
    return 1;
}

namespace {

std::unique_ptr<HXmlRpcMessage> Read(HBasicInputIterator<unsigned char>& input)
{
    HXmlRpcEventHandler handler;
    HXmlParser parser;
    parser.SetAllHandlers(&handler);
    parser.Parse(nullptr, input);
    return handler.TakeMessage();
}

} // namespace

std::unique_ptr<HXmlRpcMessage> ReadXmlRpcFile(const char* path)
{
    HFile file;
    if (!file.Open(path, HFile::OpenRead | HFile::ShareDenyNone | HFile::TypeBinary))
        return nullptr;
    HFileIterator input;
    input.Attach(&file);
    return Read(input);
}

std::unique_ptr<HXmlRpcMessage> ReadXmlRpcText(const char* text, int32_t length)
{
    HBasicStringInputIterator<0, unsigned char> input(text, length);
    return Read(input);
}
