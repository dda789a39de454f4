// HGeneralSystem: the general layer of the program shell's system object as
// the object model sees it: the current user, the request time and the folder
// of stored files. The shell's system class derives from it; code below the
// shell reaches it through GetGeneralSystem (ObjectLookup.h). Its object
// tree (the children "Users" and "Groups" among them) is that of HObject.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "objects/shell/HSystemServices.h"

class HFileActions;

class HGeneralSystem : public HSystemServices {
public:
    // Nonzero when the current request has a logged-in user.
    virtual int IsLoggedIn() = 0;
    // The logged-in user's object (it answers kind 2 and has the type-3
    // relation "Groups"); null without login.
    virtual HObject* GetLoginUser() = 0;
    // True when the logged-in user acts as system administrator; false
    // until the product's layer knows the administrator mode.
    virtual bool IsAdmin() { return false; }
    // True when the request may change what matters: a form posted with
    // the session's form key, or no web request at all. False until the
    // product's layer knows the request.
    virtual bool IsFormPost() { return false; }
    // The moment the system object was made, seconds since 1970; the same for
    // the whole process.
    virtual int32_t GetRequestTime() = 0;
    // The folder below which stored files lie, without a final separator.
    virtual const char* GetFileDirectory() = 0;
    // The request's queue of file actions, run after every store has committed.
    virtual HFileActions& GetFileActions() = 0;
    // The installation's own id (Config's "SystemID"), never the same in two
    // installations; empty before the first run made it.
    virtual const char* GetInstallationID() { return ""; }
    // The draft object the request's compose page keeps its state in (the
    // administrator's area when admin is set); null when the request names
    // none or the layer keeps no drafts.
    virtual HObject* GetDraftObject(bool /*admin*/) { return nullptr; }
    // The same for a key (and the key's child of that name when one is
    // given) that the request does not carry.
    virtual HObject* GetDraftObjectByKey(const char* /*key*/, const char* /*name*/, bool /*admin*/) { return nullptr; }

    // Work that must wait until the request's changes are safely stored,
    // such as a mail that tells of them: the shell runs it once every store
    // has committed and the file actions ran, in the order queued; a request
    // that ends without that commit never runs it. A task catches what it
    // throws, as the request has already succeeded when it runs.
    void AddAfterCommitTask(std::function<void()> task) { m_afterCommitTasks.push_back(std::move(task)); }
    // Runs the queued tasks once and forgets them.
    void RunAfterCommitTasks()
    {
        std::vector<std::function<void()>> tasks;
        tasks.swap(m_afterCommitTasks);
        for (const std::function<void()>& task : tasks)
            task();
    }

private:
    std::vector<std::function<void()>> m_afterCommitTasks;
};
