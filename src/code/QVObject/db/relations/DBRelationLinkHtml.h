// The link a record page shows to the records related to a record through
// one field relation: an anchor to the related record (or to the search
// result of them, when the relation looks up by search) that opens in a new
// window, with the relation icon and the relation's name. Every value that
// reaches the markup is escaped for where it stands, and the icon folder,
// taken from the page's "IMG_PATH", is used only when it is a link the
// link check allows (http, https, mailto or relative).
#pragma once

#include <cstdint>
#include <string>

class HObject;

// The markup, as written to the page.
std::string MakeRelationLinkHtml(uint32_t did, int32_t number, HObject* relation);
void WriteRelationLinkHtml(uint32_t did, int32_t number, HObject* relation);
