// Text escapes (see TextEscapes.h), each one pass over the bytes.
#include "script/TextEscapes.h"

void EscapeJavaScriptString(HBasicString<>& text)
{
    HBasicString<> out;
    const char* bytes = text.GetText();
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (bytes[i]) {
        case '\\':
            out.Append("\\\\");
            break;
        case '\r':
            break;
        case '\n':
            out.Append("\\n");
            break;
        case '"':
            out.Append("\\\"");
            break;
        case '\'':
            out.Append("\\'");
            break;
        case '/':
            out.Append("\\u002f");
            break;
        case '>':
            out.Append("\\u003e");
            break;
        case '&':
            out.Append("\\u0026");
            break;
        default:
            out.Append(bytes + i, 1);
        }
    }
    text = out;
}
