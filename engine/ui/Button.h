#pragma once

#include <memory>
#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A pressable picture with three looks: normal, pressed (while highlighted)
// and disabled (while not bright). A missing pressed picture shows the
// normal one; a missing disabled picture shows the normal one greyed. The
// content size follows the normal picture unless set explicitly (then the
// pictures stretch, as nine-slices when cap insets are set).
class Button : public Widget {
public:
    static std::shared_ptr<Button> create();
    static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed = "",
                                          const std::string& disabled = "");

    Button();

    // Empty names clear that picture. False when a named file is missing.
    bool loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled);
    bool loadTextureNormal(const std::string& fileName);
    bool loadTexturePressed(const std::string& fileName);
    bool loadTextureDisabled(const std::string& fileName);
    void setTextureNormal(TexturePtr texture);
    void setTexturePressed(TexturePtr texture);
    void setTextureDisabled(TexturePtr texture);
    const TexturePtr& getTextureNormal() const { return normal_.texture(); }
    const TexturePtr& getTexturePressed() const { return pressed_.texture(); }
    const TexturePtr& getTextureDisabled() const { return disabled_.texture(); }

    void setCapInsets(const Rect& insets);
    // Fixes the size; the pictures no longer set it.
    void setContentSize(const Size& size) override;

    enum class Look { Normal, Pressed, Disabled };
    // What is drawn now.
    Look currentLook() const;

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    void followNormalSize();

    Picture normal_;
    Picture pressed_;
    Picture disabled_;
    bool fixedSize_ = false;
};

} // namespace engine::ui
