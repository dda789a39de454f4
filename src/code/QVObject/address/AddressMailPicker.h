// AddressMailPicker: the recipients the mail compose page picks from the
// address book and the user list, kept between page steps in the
// logged-in user's mail draft ("MailDraft" of the personal address object).
#pragma once

// Empties the draft's "AddressTo", "AddressCc" and "AddressBcc".
// HServerException 10102 for a guest.
void ClearMailDraftAddresses();
// Each non-empty text goes to its vector by AddAddressesToVector, so a
// recipient the vector holds already is not added again. The same refusal.
void AddMailDraftAddresses(const char* to, const char* cc, const char* bcc);
