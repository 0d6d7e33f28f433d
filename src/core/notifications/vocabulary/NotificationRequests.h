#pragma once

#include <set>
#include <string>

#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

struct NotesReadyNotification;
struct ScheduledMeetingNotification;

// The requests of meeting prompts and notes-ready notices, and the notes-ready identifiers among a
// server's notices. `chimes` says whether notices play the default sound. Pure functions.
namespace NotificationRequests {

// Time-sensitive, in the kind's category, meeting id and kind in the user info.
NotificationContent content(const ScheduledMeetingNotification& prompt, bool chimes);
NotificationContent content(const NotesReadyNotification& notes, bool chimes);
// Shown `fireAfter` seconds after placing, but never sooner than 1 s.
NotificationRequest request(const ScheduledMeetingNotification& prompt, bool chimes);
// Shown 1 s after placing.
NotificationRequest request(const NotesReadyNotification& notes, bool chimes);
std::set<std::string> notesReadyIdentifiers(const std::set<std::string>& pending,
                                            const std::set<std::string>& delivered);

}  // namespace NotificationRequests

}  // namespace ruzovired
