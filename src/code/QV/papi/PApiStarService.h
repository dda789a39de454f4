// The Star service: the login user's stars, his marks on messages, mails,
// bulletin topics, cabinet files, reports and project tasks and documents.
// A star is added or removed only for an item the user may read, and is
// listed only while he still may: each kind keeps the read rule of the
// application that owns the item.
#pragma once

class HPApiCommand;
class HValue;

// The stars made (an existing star of the item is answered again).
const HValue* StarAddStars(HPApiCommand& command);
const HValue* StarRemoveStars(HPApiCommand& command);
// The stars of those ids the user may still see; the others are left out.
const HValue* StarGetStarsById(HPApiCommand& command);
// The shared null value for a user who never had a star.
const HValue* StarGetStarVersions(HPApiCommand& command);
const HValue* StarGetProfiles(HPApiCommand& command);
