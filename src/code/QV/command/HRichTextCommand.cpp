// The command object "RichText" (see HRichTextCommand.h).
#include "QV/command/HRichTextCommand.h"

#include "QV/program/HQVServer.h"
#include "QV/system/root/HQVSystem.h"
#include "script/HHtmlSanitizer.h"
#include "script/HHtmlViewer.h"
#include "script/HtmlToText.h"
#include "script/ScriptOutput.h"

const HValue* HRichTextCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HRichTextCommand> table[] = {
        {"View", 1, &HRichTextCommand::View},
        {"Sanitize", 1, &HRichTextCommand::Sanitize},
        {"GetText", 1, &HRichTextCommand::GetText},
        {"HasExternalContent", 0, &HRichTextCommand::HasExternalContent},
        {"SanitizeSucceeded", 0, &HRichTextCommand::SanitizeSucceeded},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HRichTextCommand::View(HArgs& args)
{
    const HBasicString<> html = CommandArgText(args, 0);
    if (html.IsEmpty()) {
        WriteOutput("<br>\n");
        return CommandNull();
    }
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(true);
    // Text that cannot be cleaned is not shown, and the page learns it.
    if (!sanitizer.Sanitize(html.GetText()))
        return CommandFalse();
    HHtmlViewer viewer;
    if (GetQVSystem()->DecideMailLinks()) {
        const char* program = GetQVServer()->GetProgramFileName();
        HBasicString<> form;
        form.Format("%s?page=MailSend&text=%%s", program ? program : "");
        viewer.SetMailLinkTemplate(form);
    }
    const HBasicString<> context = CommandArgText(args, 1);
    // A rendering that stopped early left part of the text out.
    return CommandBoolean(viewer.Parse(sanitizer.GetResult(), args.GetCount() > 1 ? context.GetText() : nullptr) != 0);
}

const HValue* HRichTextCommand::Sanitize(HArgs& args)
{
    m_externalContent = 0;
    m_succeeded = 0;
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(CommandArgInt(args, 1) != 0);
    if (!sanitizer.Sanitize(CommandArgText(args, 0).GetText()))
        return CommandNull();
    m_succeeded = 1;
    m_externalContent = sanitizer.HasExternalContent() ? 1 : 0;
    return CommandText(sanitizer.GetResult());
}

const HValue* HRichTextCommand::GetText(HArgs& args)
{
    HBasicString<> text;
    HtmlToText(CommandArgText(args, 0), text);
    return CommandText(text);
}

const HValue* HRichTextCommand::HasExternalContent(HArgs& args)
{
    if (args.GetCount() == 0)
        return CommandInt(m_externalContent);
    m_externalContent = 0;
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(false);
    if (!sanitizer.Sanitize(CommandArgText(args, 0).GetText()))
        return CommandNull();
    m_externalContent = sanitizer.HasExternalContent() ? 1 : 0;
    return CommandInt(m_externalContent);
}

const HValue* HRichTextCommand::SanitizeSucceeded(HArgs&)
{
    return CommandInt(m_succeeded);
}
