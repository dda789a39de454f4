// The logged-in user's last access ("LastAccessTime" in the personal
// settings), brought up to date after each page. It is written at most once
// in five minutes, so most pages leave the personal store untouched; the
// first page of a new card day also stamps the time card's arrival.
#pragma once

// Reads and updates "LastAccessTime" with the request time; when the stored
// access lies on an earlier card day, records the first access of the day
// first. HServerException 10102 without a login.
void UpdateLastAccessTime();
