#pragma once

#include <string>

namespace engine {

// Why a layout file could not be used, and where: a line and column for a
// fault in the JSON text, a JSON pointer for a fault in its content.
struct LayoutError {
    std::string file;
    std::string pointer; // "/root/children/2/position"
    int line = 0;        // 1-based; 0 when the pointer says where
    int column = 0;
    std::string message;

    bool empty() const { return message.empty(); }
    // "file: line 3, column 7: message" or "file: /root/children/2: message".
    std::string toString() const {
        std::string where = file + ": ";
        if (line > 0) {
            where += "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
        } else if (!pointer.empty()) {
            where += pointer + ": ";
        }
        return where + message;
    }
};

} // namespace engine
