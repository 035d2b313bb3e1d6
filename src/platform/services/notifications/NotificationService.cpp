/*
 * Turns notification and permission states into fixed lower-case words, and permission words back
 * into states. Parsing compares with what the writing side returns, so both directions share one
 * spelling.
 */
#include "platform/services/notifications/NotificationService.h"

namespace vornel {

const char* ToString(NotificationStatus status) {
    switch (status) {
        case NotificationStatus::Unavailable:
            return "unavailable";
        case NotificationStatus::Unknown:
            return "unknown";
        case NotificationStatus::Scheduled:
            return "scheduled";
        case NotificationStatus::Delivered:
            return "delivered";
    }
    return "unknown";
}

const char* ToString(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::NotRequested:
            return "not_requested";
        case PermissionStatus::Allowed:
            return "allowed";
        case PermissionStatus::Denied:
            return "denied";
        case PermissionStatus::DeniedForGood:
            return "denied_for_good";
        case PermissionStatus::Pending:
            return "pending";
        case PermissionStatus::Blocked:
            return "blocked";
    }
    return "not_requested";
}

// Pending is left out of the list, so "pending" gives nullopt like an unknown word, although
// ToString writes it. The match is exact: "Allowed" or an empty text gives nullopt too.
std::optional<PermissionStatus> ParsePermissionStatus(std::string_view text) {
    for (PermissionStatus s :
         {PermissionStatus::NotRequested, PermissionStatus::Allowed, PermissionStatus::Denied,
          PermissionStatus::DeniedForGood, PermissionStatus::Blocked}) {
        if (text == ToString(s)) return s;
    }
    return std::nullopt;
}

}  // namespace vornel
