// Creating and retiring the categories of the bulletin store ("Forum"):
// a category is an object of the store's "Categories" map and, while in
// use, a member of its "CategoryList". A retired category keeps its object
// (its threads become unclassified) but loses its members. Categories are
// a setting of the whole system: only the administrator changes them.
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// The new category, named and given the members of the "UID" arguments.
// HServerException 10102 for a guest, 10104 for anybody but the
// administrator, HQVException 14011 outside a posted form (RequireFormPost),
// 501 without the bulletin store.
HObject* CreateBulletinCategory(const char* name, const HProperties& arguments);
// 1. HQVException 14814 when the store has no "Categories" or the id is
// not in it; the same refusals as above.
int DeleteBulletinCategory(uint32_t categoryID);
