// HPageScript: what the server needs of the page template runner, which lives
// with the template language and registers itself at start-up. Without one
// no page can run, and a page request answers with the missing-page error.
#pragma once

class HPageScript {
public:
    virtual ~HPageScript() = default;
    // Runs the page from its compiled cache; false when there is no usable
    // cached form.
    virtual bool RunCompiled(const char* page) = 0;
    // Loads the template file at path and writes the page.
    virtual void RunFile(const char* path) = 0;
    // True once the running page has written its HTML body tag.
    virtual bool IsBodyStarted() const = 0;
    // Writes the compiled cache of the templates parsed in this request.
    virtual void CompilePending(const char* page) = 0;
    // Frees what the request's pages left (their subroutine table).
    virtual void EndRequest() = 0;
};

// The registered runner, or null.
HPageScript* GetPageScript();
// Registers the runner (null removes it); not owned.
void SetPageScript(HPageScript* script);
