// The Address service: the caller's personal address cards and personal
// groups as a client syncs and edits them, the versions of the personal
// book (id -1 on the wire), and the search a page template makes. Only the
// personal book is reachable; cards of shared books are refused.
#pragma once

class HPApiCommand;
class HValue;

const HValue* AddressGetPersonalBookVersions(HPApiCommand& command);
const HValue* AddressGetPersonalBooksById(HPApiCommand& command);
const HValue* AddressGetPersonalCardVersions(HPApiCommand& command);
const HValue* AddressGetPersonalCardsById(HPApiCommand& command);
const HValue* AddressGetMyAddressGroupVersions(HPApiCommand& command);
const HValue* AddressGetMyAddressGroupsById(HPApiCommand& command);
// Text fields, the picture and the person's custom fields, files among them
// (base64 contents in the item's "file" elements); every field of the
// list is written, so one missing from a modify request is emptied.
const HValue* AddressAddCards(HPApiCommand& command);
const HValue* AddressModifyCards(HPApiCommand& command);
const HValue* AddressRemovePersonalCards(HPApiCommand& command);
const HValue* AddressAddMyAddressGroups(HPApiCommand& command);
const HValue* AddressModifyMyAddressGroup(HPApiCommand& command);
const HValue* AddressModifyCardsInMyAddressGroup(HPApiCommand& command);
const HValue* AddressRemoveMyAddressGroups(HPApiCommand& command);
const HValue* AddressSearchCards(HPApiCommand& command);
// A file of a card the caller may read, in base64; another card's file id
// or a card out of reach is HQVException 15101.
const HValue* AddressFileDownload(HPApiCommand& command);
// The shared-book actions do nothing but open the store for writing.
const HValue* AddressOpenForWriting(HPApiCommand& command);
