// HDBTemplateCommand: the command object "Template" of the template library:
// templates made from a database or imported from an uploaded store file
// ("dbmx", the older block-format "dbm", or a "dbmz" archive holding
// "data.dbmx"), renamed and deleted. An import lands in a draft folder
// first; its key joins the upload to the final step. The library's rules
// and rights live in db/templates; changes of the library also need the
// session's posted form.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBTemplateCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (database id) with the request's "Name", "Memo", "MemoHtml": the new
    // template's id.
    const HValue* CreateFromLibrary(HArgs& args);
    // (template id) with the request's "Name", "Memo", "MemoHtml".
    const HValue* Modify(HArgs& args);
    // (template id)
    const HValue* Delete(HArgs& args);
    // The upload "File" stored and converted in a new draft folder: its key.
    const HValue* ImportDBM(HArgs& args);
    // (draft key): the imported store added to the library; the new id.
    const HValue* AddDBM(HArgs& args);
};
