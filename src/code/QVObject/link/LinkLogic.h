// The operations on the signed-in user's links (the link command's
// methods). Every operation works in the user's own personal store and
// checks what it can before its first write, so that a refusal leaves the
// store unchanged; the request's missing commit covers the rest.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"

class HObject;
class HProperties;

namespace HLinkLogic {

// HQVException 15301 when a category other than excludedID has exactly
// this name.
void CheckCategoryName(HObject* categories, const char* name, uint32_t excludedID);
// "Name" (well-formed UTF-8, else HServerException 10204) and "Memo".
void SetCategoryValues(HObject* category, const char* name, const char* memo);
// Script "AddCategory": the new category's id; 15301 for a used name.
uint32_t AddCategory(const char* name, const char* memo);
// Script "ModifyCategory": 15301, 15304.
void ModifyCategory(uint32_t id, const char* name, const char* memo);
// Script "DeleteCategory": the removal result; 15304, and 15302 while the
// category holds a link.
int DeleteCategory(uint32_t id);
// Script "AddLink": the new link's id. A non-empty "AppId" makes an
// application link of that application and ignores the category; else a
// plain link, in the category unless it is 0 (15304 when missing).
// 14005, 10204 from the values.
uint32_t AddLink(uint32_t categoryID, const HProperties& args);
// Script "ModifyLink": 15303 for no such link, 15304 for no such new
// category; moves the link when the category ids differ, refills it.
void ModifyLink(uint32_t id, uint32_t oldCategoryID, uint32_t newCategoryID, const HProperties& args);
// Script "MoveLinks": into the new category (0: none); an application link
// becomes a plain link for good. 1; 15303 for an id that is no link, 15304.
int MoveLinks(const HDWordArray& ids, uint32_t oldCategoryID, uint32_t newCategoryID);
// Script "DeleteLinks": 1 when every id was removed, else 0.
int DeleteLinks(const HDWordArray& ids);
// Script "DeleteAll": drops the links, categories and application links.
int DeleteAll();
// Script "SaveLinkDraft": the link form's ten values as texts.
void SaveLinkDraft(const HProperties& args);

} // namespace HLinkLogic
