#pragma once

namespace engine {

// Blend factors for the colour channels: result = src * srcFactor + dst * dstFactor.
// The alpha channel always composes as src + dst * (1 - srcAlpha), so render
// textures keep a correct coverage whatever the colour blend.
enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
};

struct BlendFunc {
    BlendFactor src = BlendFactor::SrcAlpha;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;

    constexpr bool operator==(const BlendFunc&) const = default;

    // Pictures are kept with straight (not premultiplied) alpha: this is the
    // default of sprites and labels.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // For pixels whose colour is already multiplied by their alpha, such as
    // the content of render textures.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
    static const BlendFunc DISABLE;
};

inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BlendFactor::SrcAlpha,
                                                              BlendFactor::OneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ADDITIVE{BlendFactor::SrcAlpha, BlendFactor::One};
inline constexpr BlendFunc BlendFunc::DISABLE{BlendFactor::One, BlendFactor::Zero};

} // namespace engine
