// The XML-RPC reader: a methodCall or methodResponse document read with the
// XML tokenizer into an HXmlRpcMessage. HXmlRpcEventHandler checks the
// XML-RPC structure with a stack of element states and builds the values on
// a stack of their own. The tokenizer reads bytes as ISO-8859-1, so texts are
// those characters whatever the document declares; entities are never
// expanded, and values nest at most kMaxDepth deep, so that no document can
// blow up memory or the call stack. Errors are HServerException (11051-11055
// for the structure, 11003-11014 from the tokenizer).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "script/HXmlParser.h"
#include "script/HXmlRpcMessage.h"

class HXmlRpcEventHandler : public HXmlParseEventHandler {
public:
    static constexpr size_t kMaxDepth = 64;

    int StartDocument(HXmlParser* parser, void* data) override;
    int XmlDeclaration(HXmlParser* parser, const HBasicString<>& version, const HBasicString<>& encoding,
                       const HBasicString<>& standalone) override;
    int StartElement(HXmlParser* parser, const HBasicString<>& name, HHashMapStringToString& attributes) override;
    int EndElement(HXmlParser* parser, const HBasicString<>& name) override;
    int Characters(HXmlParser* parser, const HBasicString<>& text) override;

    // The message read; the caller owns it.
    std::unique_ptr<HXmlRpcMessage> TakeMessage() { return std::move(m_message); }

private:
    enum State : int32_t {
        kDocument, kMethodCall, kMethodResponse, kMethodName, kParams, kFault, kParam, kValue, kArray, kData,
        kStruct, kMember, kName, kInt, kBoolean, kString, kDouble, kDateTime, kBase64,
    };
    // The scalar elements, the states they open and the kinds they read.
    struct Scalar {
        const char* element;
        State state;
        int32_t kind;
    };
    static const Scalar kScalars[];

    State Innermost() const { return m_states.empty() ? kDocument : m_states.back(); }
    // The state a child element opens under the innermost state; throws
    // where the structure does not allow the element.
    State ChildState(const HBasicString<>& name) const;
    void PushValue();
    void EndValue();
    HXmlRpcValue& CurrentValue() const;

    std::unique_ptr<HXmlRpcMessage> m_message;
    std::vector<State> m_states;
    std::vector<std::unique_ptr<HXmlRpcValue>> m_values;
    HBasicString<> m_pendingName;
};

// A new message read from the file; null when the file cannot be opened.
// Errors are thrown.
std::unique_ptr<HXmlRpcMessage> ReadXmlRpcFile(const char* path);
// length < 0: up to the zero byte; a null or empty text is refused (11004).
std::unique_ptr<HXmlRpcMessage> ReadXmlRpcText(const char* text, int32_t length);
