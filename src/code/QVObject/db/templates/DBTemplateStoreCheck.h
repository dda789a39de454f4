// The check a store file from outside (an uploaded template, a template
// downloaded from the catalogue) passes before anything is made from it:
// SQLite's integrity check, then the database's own structure: a root
// "Database" whose "Fields", where present, is the field list and holds only
// field definitions, and whose "Records", where present, is a map.
#pragma once

// HServerException 401 when the file does not open as a store or fails the
// integrity check, HQVException 13987 when it holds objects of classes a
// database's store may not hold, 501 when its structure is not a
// database's. The file is opened read-only and closed again.
void CheckTemplateStoreFile(const char* path);
