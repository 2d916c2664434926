#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/RenderTexture.h"

namespace engine {
class Node;
class Sprite;
} // namespace engine

// One character slot of the story stage (0 left, 1 centre, 2 right): a body
// picture with an expression laid over it, flattened once into a render
// texture the size of the figure's part of the visible area. The interpreter polls `state` (0 idle,
// 1 appearing, 2 disappearing).
class ChrCtrl {
public:
    enum State { STATE_IDLE = 0, STATE_APPEAR = 1, STATE_DISAPPEAR = 2 };
    static constexpr int kTypeCount = 9;
    static constexpr int kExpressionCount = 11;
    static const float steptbl[kTypeCount];
    // File-name suffix of each expression (index = expression number).
    static const char* const exptbl[kExpressionCount];
    // The transparent overlay of the base expression, packaged with the app.
    static constexpr const char* kBaseOverlay = "images/common/bg_trans01.png";

    ChrCtrl();
    ~ChrCtrl();
    ChrCtrl(const ChrCtrl&) = delete;
    ChrCtrl& operator=(const ChrCtrl&) = delete;

    void prepare(int offsetX, int offsetY, int depth, engine::Node* layer, int width);
    void setChList(const std::vector<std::string>* list) { chList = list; }
    // "c%03d/images/chara/NAME.png": the list entry for the body (expression
    // 1 and any number outside 2..10), the entry with its last two
    // characters replaced by the suffix for expressions 2..10.
    std::string getChFileName(int character, int expression) const;
    // Horizontal centre of the slot.
    int getDispPos() const;

    void setImage(int character, int slot, int type);
    void setExpression(int expression);
    void clearImage(int type, bool freeTextures);
    void removeCh(bool freeTextures);
    void update(float dt);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::RenderTexture* composedPicture() const { return composed.get(); }

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    int type = 0;
    float progress = 0;
    float step = 0;
    int slot = 1;
    int offsetX = 0;
    int offsetY = 0;
    int depth = 0;
    int characterNumber = 0;
    int expressionNumber = 0;
    int width = 0; // kept as given; the geometry comes from the visible size
    std::shared_ptr<engine::RenderTexture> composed;
    std::shared_ptr<engine::Sprite> bodySprite;
    std::shared_ptr<engine::Sprite> expressionSprite;
    const std::vector<std::string>* chList = nullptr;

    // Full path of the picture of a character's expression (the body for 1
    // and numbers outside 2..10); "" when the list names none.
    std::string contentPath(int character, int expression) const;

private:
    static int clampType(int type);
    // A sprite of `path` scaled to the visible width and standing on the
    // base line of the slot; null when the file cannot be read.
    std::shared_ptr<engine::Sprite> standingSprite(const std::string& path) const;
    // Whole pixels of the layer, [x0, x1) x [y0, y1), y upward.
    struct FigureBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const FigureBox&) const = default;
    };
    // Where a picture stands: its file, size and placement on the layer.
    struct Placement {
        std::string path;
        int width = 0, height = 0;
        engine::Vec2 position;
        float scaleX = 0, scaleY = 0;
        bool operator==(const Placement&) const = default;
    };
    static Placement placement(const engine::Sprite* sprite);
    // What the composed picture holds, so that a new face redraws only its part.
    struct Composition {
        bool valid = false;
        FigureBox box;
        Placement body;
        engine::RenderTexture::PixelBox face; // the pixels the face can have changed
    };
    // Where `sprite`'s texels with any alpha can show on the layer (a texel
    // wider for filtering); nothing for a transparent picture.
    static std::optional<engine::Rect> visibleBounds(const engine::Sprite* sprite);
    // What the visible pixels of the body and overlay sprites cover of the
    // visible area: the figure, not its pictures' transparent margins.
    FigureBox figureBox() const;
    // The composed picture is on the stage and has the size of `box`.
    bool fits(const FigureBox& box) const;
    void placeComposed(const FigureBox& box);
    // Draws body and overlay into the composed picture (made or resized to
    // their box) and drops both. `newCharacter`: a character appears (the
    // picture goes on top of the other slots, at full opacity).
    void compose(bool newCharacter);
    // The pixels of the composed picture (of `box`) that `sprite`'s visible
    // texels reach, widened for filtering; empty for a transparent picture.
    static engine::RenderTexture::PixelBox reach(const engine::Sprite* sprite, const FigureBox& box);
    // Body and overlay drawn, moved into the picture of `box`.
    void drawFigure(const FigureBox& box);
    // A new face over the body that the picture holds: only the old and the
    // new face's pixels are drawn again. False when the picture holds
    // another body or placement (then it is composed whole).
    bool redrawFace();
    // The composed picture leaves the stage; kept for a later one of its size.
    void dropComposed();
    Composition shown_;
};
