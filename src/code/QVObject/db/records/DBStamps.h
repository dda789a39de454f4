// The stamps the database application puts on what it changes: who did it
// (an id and a name property, such as "UID" and "Creater") and when.
#pragma once

class HObject;

// With a user: its id and "Name". Else with a text: the name alone, the id
// removed. Else a guest removes both; a logged-in request stamps its user.
void SetUserIDAndName(HObject* object, const char* idName, const char* nameName, HObject* user, const char* text);
// The time-stamp property (null: "MTime") set to the request's time.
void TouchMTime(HObject* object, const char* name = nullptr);
