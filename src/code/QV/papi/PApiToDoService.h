// The To-do service: the login user's own to-do list as a client syncs and
// edits it: open to-dos, finished ones by id, the categories. Every
// operation works in the caller's personal store through the to-do logic,
// so another user's to-dos are simply not found.
#pragma once

class HPApiCommand;
class HValue;

const HValue* ToDoAddToDos(HPApiCommand& command);
const HValue* ToDoModifyToDos(HPApiCommand& command);
const HValue* ToDoHandleToDos(HPApiCommand& command);
const HValue* ToDoRemoveToDos(HPApiCommand& command);
// The shared null value for a user without open to-dos.
const HValue* ToDoGetToDosById(HPApiCommand& command);
const HValue* ToDoGetToDoHistoriesById(HPApiCommand& command);
// With "category" elements only the open to-dos of those categories.
const HValue* ToDoGetToDoVersions(HPApiCommand& command);
// The finished to-dos from "start" (a date, required) to "end", newest
// first; the shared null value when "end" is before "start".
const HValue* ToDoGetToDoHistoryVersions(HPApiCommand& command);
// The shared null value: the answer page lists the user's own categories.
const HValue* ToDoGetCategories(HPApiCommand& command);
const HValue* ToDoSetCategories(HPApiCommand& command);
