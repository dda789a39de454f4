// The object tree of the projects: the system's project list ("Projects",
// main store), the "Project" store's root with its maps "Projects" (PID to
// project) and "Users" (user id to the user's notification object), each
// project's "Users" map of member objects, and the current user's personal
// "Project" object. Every project operation reaches its objects here.
// Missing objects throw HServerException 501; those said to be made are
// made on first use.
#pragma once

#include <cstdint>

class HObject;
class HProject;
class HTarget;

namespace HProjectLogic {

// The project under pid; with create a missing one is made with "PID".
// 501 without the "Project" root, or for a missing project without create.
HProject* GetProject(uint32_t pid, bool create);
// The project or null; makes nothing but the "Projects" map.
HProject* FindProject(uint32_t pid);
// The system's "Projects", made as a "ProjectList" in the main store.
HObject* GetProjectList();
// The entry of pid in the project list, or null.
HTarget* FindProjectEntry(uint32_t pid);
// The nearest object of class "Project" along "Parent", the object itself
// included; null when there is none.
HObject* GetOwnerProject(HObject* object);
// The project's "Items" list (made).
HObject* GetProjectItems(uint32_t pid);
// The current user's own object for the project, each level made; 501
// without a personal object.
HTarget* GetPersonalProject(uint32_t pid);
// The same or null; makes nothing.
HTarget* FindPersonalProject(uint32_t pid);
// The user's notification object in "Project"/"Users", made, or found.
HTarget* GetUserProjectRecord(uint32_t userID);
HTarget* FindUserProjectRecord(uint32_t userID);
// The user's member object in the project, made with "UID" and "Name";
// 501 for an id that names no user (nothing is made then).
HTarget* GetProjectMember(HObject* project, uint32_t userID);
// The member object or null; makes nothing.
HTarget* FindProjectMember(HObject* project, uint32_t userID);
// The document of the project's "DocSet"; 501 when missing.
HObject* GetProjectDoc(uint32_t pid, uint32_t docID);

// The member with that id of the owner's child collection name; null when
// either is missing (or the id is 0), or 501 for the Get form.
HObject* FindChildMember(HObject* owner, const char* name, uint32_t id);
HObject* GetChildMember(HObject* owner, const char* name, uint32_t id);

// That user of the system's "Users", or null.
HTarget* FindSystemUser(uint32_t userID);
// The user's "Projects" relation, or null; makes nothing.
HObject* FindUserProjects(HObject* user);

} // namespace HProjectLogic
