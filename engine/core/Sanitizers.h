#pragma once

namespace engine {

// Whether this build runs under the address sanitizer (GCC says so with a
// macro, Clang through __has_feature): code that maps memory itself or opens
// libraries in ways the sanitizer cannot follow takes its plain path there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif

} // namespace engine
