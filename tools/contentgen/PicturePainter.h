#pragma once

#include "engine/render/Image.h"
#include "tools/contentgen/PictureList.h"

namespace contentgen {

// Draws one placeholder picture (straight alpha, ready for PNG):
//   fill    the whole picture in COLOUR, an ACCENT border, the label centred;
//   figure  a standing figure in COLOUR (head and body, feet on the bottom
//           edge) on transparency, the label on its body;
//   face    only the figure's face in COLOUR with the label (an expression
//           laid over a figure of the same size);
//   disc    a disc in COLOUR filling the picture, the label centred;
//   clear   fully transparent.
engine::Image paintPicture(const PictureEntry& entry);

// Where the figure and face styles put the head, so that a face matches
// its body: centre and radius in pixels, origin bottom-left.
struct HeadGeometry {
    float x;
    float y;
    float radius;
};
HeadGeometry headGeometry(int width, int height);

} // namespace contentgen
