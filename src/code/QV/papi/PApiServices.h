// The actions of the API's services: each takes the command (for its
// request document and results) and answers the value the page receives.
// The table is one list of names, compared without regard to ASCII case.
#pragma once

class HPApiCommand;
class HValue;

using PApiAction = const HValue* (*)(HPApiCommand& command);

// The action of that name; null for a name no service answers.
PApiAction FindServiceAction(const char* name);
