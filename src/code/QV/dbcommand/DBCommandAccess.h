// The access edit of the design pages, shared by the view and form-view
// commands: each listed target's setting replaced from the request.
#pragma once

class HObject;

// The database's design right first; then for each text of the parameter: "all" (ASCII case ignored) the child
// allChild of the database's "AllAccess", any other a member id of the
// list (HServerException 501 when it is not one) and that member's
// "Access"; each made when missing. The database's "MTime" is stamped.
void SetAccessOfRequestTargets(const char* parameter, const char* allChild, HObject* (*findList)(HObject* inner));
