#pragma once

#include <string_view>

namespace engine {

// Only these addresses ever load in a web view: http and https pages and the
// empty page "about:blank". Everything else ("flwk:" commands, file:, data:,
// javascript:) is refused whatever the page's user says.
bool isLoadableAddress(std::string_view url);

// A base address a page given as text may take (its origin): http or https,
// or none.
bool isAllowedBaseAddress(std::string_view url);

} // namespace engine
