// HRichTextCommand: the command object "RichText", which shows, cleans and
// flattens HTML that users wrote (messages, comments, mail bodies). It
// remembers two facts of its last cleaning for later calls of the request:
// whether it succeeded and whether the HTML referred to outside content.
#pragma once

#include "QV/command/HCommandBase.h"

class HRichTextCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (html, context): the HTML written into the page; an empty text writes
    // one line break. The text is cleaned first, so that no script reaches
    // the page whatever the caller passed; outside images stay, since
    // whether to show them was the page's choice when it cleaned the text.
    const HValue* View(HArgs& args);
    // (html, keep outside content): the cleaned HTML, null when it cannot be
    // cleaned.
    const HValue* Sanitize(HArgs& args);
    const HValue* GetText(HArgs& args);
    // () the finding of the last cleaning; (html) the finding for that text.
    const HValue* HasExternalContent(HArgs& args);
    const HValue* SanitizeSucceeded(HArgs& args);

private:
    int32_t m_externalContent = 0;
    int32_t m_succeeded = 0;
};
