#pragma once
// Symbols painted on square button pictures (32 x 32, the button's face and rim): shapes given as a
// test of points, smoothed at their edges, in the light colour the symbols share.

#include <functional>

#include "sample_gen/targa_writer.h"

// The light colour of every symbol.
constexpr RGBA SYMBOL_COLOUR{225, 235, 255, 255};

// A square button's face: dark blue, lighter towards the top, with a light rim.
ImageRGBA Symbol_Face();

// Covers the points of a shape, given in the frame of a symbol pointing right (x right, y down,
// centre (16, 16)); `turns` quarter turns counterclockwise on the screen point it up (1), left (2)
// or down (3), and `mirror` flips it left for right instead. Edges are smoothed by 4 x 4 samples.
void Paint_Symbol(ImageRGBA& img, int turns, const std::function<bool(float, float)>& inside, bool mirror = false,
                  RGBA colour = SYMBOL_COLOUR);

bool Inside_Triangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy);
