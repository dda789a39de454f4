// A database's managers: the check of the manager form before it is saved
// (the setting the form describes must still leave the acting user a
// manager, so that nobody locks himself out of his own database; it reads
// the form alone, since the setting does not exist yet), and the manager
// setting "EditAccess" of the catalogue entry replaced from that form.
#pragma once

#include <cstdint>

class HProperties;

// Passes when "All" is at least 1; for a logged-in user when "User", the
// parameter named by his id in decimal or one named by the id of one of
// his groups is at least 1; for a guest when "Guest" is nonzero. Otherwise
// HQVException 13784.
void CheckManagerForm(const HProperties& parameters);

// "EditAccess" of the database's entry (made when missing) replaced from
// the form's "All", "User", "Guest" and id parameters. Needs the database's
// design right and a posted form with the session's key, checked first.
// HQVException 13774 when the new setting grants nobody anything; without
// adminFlag 13784 when it denies the acting user any of the four rights. A
// refused setting leaves the stored one as it was.
void SetEditAccess(uint32_t did, bool adminFlag, const HProperties& parameters);
