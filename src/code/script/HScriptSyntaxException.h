// HScriptSyntaxException: the syntax error of a template (code 301) with the
// template line at which it was found, for the error page's "ErrorLine".
#pragma once

#include <cstdint>

#include "TXTools/process/HException.h"

class HScriptSyntaxException : public HServerException {
public:
    HScriptSyntaxException(int32_t templateLine, const char* sourceFile, int line);
    HScriptSyntaxException(const HScriptSyntaxException&) = default;
    const char* GetName() const override { return "ScriptSyntaxException"; }
    int32_t GetTemplateLine() const { return m_templateLine; }

private:
    int32_t m_templateLine;
};
