#pragma once

namespace server {

// The "error_code" values of the game API (docs/protocol.md). Protocol
// faults come with a non-200 status so that the app never waits on them;
// the rest are answers a screen can show.
enum class ApiError : int {
    None = 0,
    BadRequest = 1,       // status 400: not JSON, wrong types, missing or out-of-range values
    UnknownOperation = 2, // status 404
    UnknownUser = 3,      // status 403 (200 from titleInfoList: register first)
    InvalidSession = 4,   // status 403
    TakenOver = 5,        // status 200: this device's account moved to another device
    InvalidCode = 6,      // status 200: take-over code unknown, used or the caller's own
    InvalidNickname = 7,  // status 200
    NotFound = 8,         // status 200: no such title, letter, still, summary or chapter for this user
    ProgressRefused = 9,  // status 200: chapter not open, ticket not in the route, chain broken
    BodyTooLarge = 10,    // status 413
    ServerFailure = 11,   // status 500: the store failed; nothing was written
    CodeThrottled = 12,   // status 200: too many wrong take-over codes; the code was not looked at
};

} // namespace server
