// The stored classes of the projects, registered by their class names so
// that the stores re-create projects, themes, tasks, documents, their sets
// and the project lists.
#pragma once

// Registers every project class; calling it again changes nothing.
void RegisterProjectClasses();
