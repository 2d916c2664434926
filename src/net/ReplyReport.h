#pragma once

#include <string>

// The one-line JSON report of what the client made of a reply, printed by
// `velmont-tool call` and `velmont-tool decode reply`:
// {"sent": request, "result": "callback" | "condition", "condition": N,
//  "error_code": N, "body": the decoded body record}. "sent" is left out
// when empty, "condition" when none was raised.
class ReplyReport {
public:
    static std::string toJsonLine(const std::string& sentJson, bool calledBack, int condition, int errorCode,
                                  const std::string& bodyJson);
};
