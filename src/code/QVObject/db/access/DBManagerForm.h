// The check of a database's manager form before it is saved: the setting the
// form describes must still leave the acting user a manager, so that nobody
// locks himself out of his own database. It reads the form alone, since the
// setting does not exist yet.
#pragma once

class HProperties;

// Passes when "All" is at least 1; for a logged-in user when "User", the
// parameter named by his id in decimal or one named by the id of one of
// his groups is at least 1; for a guest when "Guest" is nonzero. Otherwise
// HQVException 13784.
void CheckManagerForm(const HProperties& parameters);
