#pragma once

#include <memory>
#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A picture as a widget (not touch-enabled unless asked). Its content size
// follows the picture unless set explicitly; then the picture stretches, as
// a nine-slice when cap insets are set.
class ImageView : public Widget {
public:
    static std::shared_ptr<ImageView> create();
    static std::shared_ptr<ImageView> create(const std::string& fileName);

    // False when the file is missing (the view then shows nothing).
    bool loadTexture(const std::string& fileName);
    void setTexture(TexturePtr texture);
    const TexturePtr& getTexture() const { return picture_.texture(); }
    void setCapInsets(const Rect& insets) { picture_.setCapInsets(insets); }
    const Rect& getCapInsets() const { return picture_.capInsets(); }
    void setContentSize(const Size& size) override;

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    Picture picture_;
    bool fixedSize_ = false;
};

} // namespace engine::ui
