// HQVPageScript: the page runner of the program. It runs a page template
// file with the template language, which reaches the request through the
// script host and writes through the page output sink; Install registers
// all three for the process. There is no compiled template cache: every
// page is parsed from its file.
#pragma once

#include "QV/HPageScript.h"
#include "QV/HQVScriptHost.h"
#include "script/HScriptOutputSink.h"

class HQVPageScript : public HPageScript {
public:
    HQVPageScript() = default;
    HQVPageScript(const HQVPageScript&) = delete;
    HQVPageScript& operator=(const HQVPageScript&) = delete;
    ~HQVPageScript() override;

    // Registers the runner, its script host and its page output.
    void Install();

    bool RunCompiled(const char*) override { return false; }
    void RunFile(const char* path) override;
    bool IsBodyStarted() const override { return m_outputStarted; }
    void CompilePending(const char*) override {}
    void EndRequest() override;

private:
    HQVScriptHost m_host;
    HScriptOutputSink m_output;
    bool m_outputStarted = false;
};
