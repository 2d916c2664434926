/*
 * Draws one picture at the widget's content size, which loading or setting a picture updates until
 * a caller fixes it with setContentSize().
 */
#include "engine/ui/ImageView.h"

namespace engine::ui {

std::shared_ptr<ImageView> ImageView::create() {
    return std::make_shared<ImageView>();
}

std::shared_ptr<ImageView> ImageView::create(const std::string& fileName) {
    auto view = create();
    view->loadTexture(fileName);
    return view;
}

bool ImageView::loadTexture(const std::string& fileName) {
    bool ok = picture_.load(fileName);
    // The Widget version is called so that fixedSize_ stays false and the next picture can resize
    // the view too.
    if (!fixedSize_ && ok) Widget::setContentSize(picture_.naturalSize());
    return ok;
}

void ImageView::setTexture(TexturePtr texture) {
    picture_.setTexture(std::move(texture));
    if (!fixedSize_ && !picture_.empty()) Widget::setContentSize(picture_.naturalSize());
}

void ImageView::setContentSize(const Size& size) {
    fixedSize_ = true;
    Widget::setContentSize(size);
}

void ImageView::draw(Renderer& renderer, const VisitState& state) {
    picture_.draw(renderer, state, getContentSize());
}

} // namespace engine::ui
