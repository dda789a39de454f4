// HQVPageScript: the page runner of the program. It runs a page template
// file with the template language, which reaches the request through the
// script host and writes through the page output sink; Install registers
// all three for the process. A page runs from its compiled file when that
// is current; otherwise it is parsed from its template file, and its
// compiled file is written at the end of the request.
#pragma once

#include "QV/server/HPageScript.h"
#include "QV/system/root/HQVScriptHost.h"
#include "script/HScriptOutputSink.h"

class HQVPageScript : public HPageScript {
public:
    HQVPageScript() = default;
    HQVPageScript(const HQVPageScript&) = delete;
    HQVPageScript& operator=(const HQVPageScript&) = delete;
    ~HQVPageScript() override;

    // Registers the runner, its script host and its page output.
    void Install();

    bool RunCompiled(const char* page) override;
    void RunFile(const char* path) override;
    bool IsBodyStarted() const override { return m_outputStarted; }
    void CompilePending(const char* page) override;
    void EndRequest() override;

private:
    // Marks the body as started; the server has written the header block or
    // holds the page text until it does.
    void StartOutput();

    HQVScriptHost m_host;
    HScriptOutputSink m_output;
    bool m_outputStarted = false;
    // The page asked for last (the default page for none): the name a page
    // parsed from its file is compiled under.
    HBasicString<> m_page;
};
