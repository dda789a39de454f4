// The stored classes of the to-do list, registered by their class names so
// that a personal store re-creates its to-dos and lists.
#pragma once

// Registers every to-do class; calling it again changes nothing.
void RegisterToDoClasses();
