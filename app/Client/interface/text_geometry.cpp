// The build step of a text object: the text texture becomes quads in layout units around the anchor,
// justified, clipped to the clip rectangle and the text window, coloured, with the optional shadow
// copy and underline. It runs only when the built flag is clear or the quad count changes.

#include <algorithm>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/font_sys.h"

namespace {

uint32_t Pack_Color(const float* rgb, float alpha) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (byte(alpha) << 24) | (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
}

// Steps x towards v by at most d without passing it, so a repeated call settles exactly on v. The
// step d must not be negative.
void Move_Toward(float& x, float v, float d) {
  if (x > v)
    x = std::max(v, x - d);
  else if (x < v)
    x = std::min(v, x + d);
}

}  // namespace

void FontSys::Build_Geometry(const Vector3& anchor) {
  const int w = TextWidth, h = TextHeight, e = TextTexture.Get_Side();
  if (e <= 0) return;
  // Rounds up so that a partial last piece counts: a text 300 wide on a texture of side 128 needs
  // 2 + 1 = 3 pieces. The side test above also protects this division.
  const int pieces = w / e + (w % e != 0 ? 1 : 0);
  int quads_per_piece = DoubleDraw ? 2 : 1;
  if (UnderlineOn && !Blank) quads_per_piece *= 2;
  // This is an upper bound, since clipped pieces are skipped below. Three pieces with shadow and
  // underline give 4 * 3 * 2 = 24 triangles, or 12 quads.
  const int triangles = quads_per_piece * pieces * 2;
  // A new anchor, colour or clip rectangle alone does not get past this test; whoever changes one
  // must clear BuiltFlag.
  if (BuiltFlag && triangles == TriangleCount) return;
  if (Capacity < triangles) Capacity = triangles;
  BuiltFlag = true;
  TriangleCount = triangles;
  Quads.clear();
  Quads.reserve(static_cast<size_t>(Capacity / 2));
  DepthSort = false;

  // A step of 1 spans the whole 0..1 channel range, so such colours reach the target in one build.
  // Alpha, the fourth entry, is not moved here.
  for (int c = 0; c < 3; ++c) Move_Toward(Current[c], Target[c], 1.0f);

  const float s = FontScale;
  const float W = float(DisplayWidth), H = float(DisplayHeight);
  const float kx = W / 640.0f, ky = H / 480.0f;
  // Justify holds the vertical choice first and the horizontal one second; any other value
  // centres. A centred text 300 wide has jx = 150, so its first piece starts at -150.
  const int jx = Entry.Justify[1] == JUSTIFY_LEFT ? 0 : Entry.Justify[1] == JUSTIFY_RIGHT ? w : w / 2;
  const int jy = Entry.Justify[0] == JUSTIFY_TOP ? 0 : Entry.Justify[0] == JUSTIFY_BOTTOM ? h : h / 2;
  const float alpha = std::min(Current[3], AlphaFactor);
  // Layout units for one texel. At a display width of 1280 with both scales 1, bx is 0.5.
  float bx = 640.0f / W * GlyphScale * s, by = 480.0f / H * GlyphScale * s;
  if (DivisorX > 1.0f) bx /= DivisorX;
  if (DivisorY > 1.0f) by /= DivisorY;
  const float fe = float(e);
  const int ce = UnderlineTexture.Get_Side();
  const bool underline = UnderlineOn && !Blank && ce > 0 && UnderlineTexture.Peek_Texture() != nullptr;

  // The shadow pass runs first, so its quads come before those of the text in the list.
  for (int pass = DoubleDraw ? 1 : 0; pass >= 0; --pass) {
    const uint32_t color = Pack_Color(pass == 1 ? Alternate : Current, alpha);
    for (int i = 0; i < pieces; ++i) {
      const int r = i * e;
      const int pw = std::min(e, w - r);
      // The pieces lie under one another in the texture, each h rows high. With h = 20 and side
      // 128, piece 2 starts at v = 40 / 128.
      const float vs = float(i * h) / fe;
      const int xs = pass == 0 ? r - jx : r - (jx - ShadowX);
      const int ya = pass == 0 ? jy : jy - ShadowY;
      const int ax = static_cast<int>(kx * anchor.x + float(xs) * s);
      const int ay = static_cast<int>(ky * anchor.y + s * float(ya));
      // Brings the clip edge into texels counted from the start of the whole text, not of this
      // piece. With all scales 1, left justification, anchor x 100 and ClipLeft 110, it yields 10
      // for each piece: the first 10 columns go, unless WindowLeft cuts more.
      const int L = static_cast<int>(std::max(int(float(WindowLeft) * s), int(float(r) * s) - ax + int(kx * float(ClipLeft))) / s);
      int R = static_cast<int>(std::min(int(float(WindowRight) * s), int(float(r) * s) - ax + int(kx * float(ClipRight))) / s);
      const int T = static_cast<int>(std::max(int(float(WindowTop) * s), ay - int(ky * float(ClipTop))) / s);
      const int B = static_cast<int>(std::min(int(float(WindowBottom) * s), ay - int(ky * float(ClipBottom))) / s);
      // Keeps at least one column, so that vw below cannot become negative. A piece that only
      // touches the range passes the next test with vw = 0 and gets the minimum width.
      if (R <= L) R = L + 1;
      if (!(R >= r && r + pw >= L)) continue;
      const int from = std::max(r, L), to = std::min(r + pw, R);
      const int vw = to - from;
      const float lu = float(from - r) / fe, ru = float(to - r) / fe;
      const float left_edge = float(xs + (from - r));
      const int vh = std::max(0, B - T);
      float vt = vs + (float(h) / fe) * std::min(1.0f, float(T) / float(std::max(h, 1)));
      float vb = vt + float(vh) / fe;
      const float left = bx * left_edge;
      const float width = std::max(0.1f / DivisorX, bx * float(vw));
      const float top = by * float(ya - T);
      const float qh = std::max(0.1f / DivisorY, by * float(vh));
      // Squash folds the quad about its middle: -1 leaves full height, 0 makes it flat, and above
      // 0 the edges cross. With qh = 20 and Squash 0.5, d is 15, so upper lies 15 below the top
      // and lower only 5. The swap then restores the order and mirrors the text vertically.
      const float d = qh * (Squash + 1.0f) / 2.0f;
      float upper = top - d, lower = top - qh + d;
      if (lower > upper) {
        std::swap(upper, lower);
        std::swap(vt, vb);
      }
      // Quads sit relative to the anchor: x grows right, y up; the text runs down from its top.
      TextQuadClass quad;
      quad.Texture = TextTexture.Peek_Texture();
      quad.Vertex[0] = {left, lower, 0.0f, lu, vb, color};
      quad.Vertex[1] = {left + width, lower, 0.0f, ru, vb, color};
      quad.Vertex[2] = {left, upper, 0.0f, lu, vt, color};
      quad.Vertex[3] = {left + width, upper, 0.0f, ru, vt, color};
      Quads.push_back(quad);
      if (underline) {
        // The underline stretches the middle 60% of the '_' cell over the piece, leaving out the
        // cell's sides so that neighbouring pieces join. It has the text quad's height and sits a
        // twelfth of the text height lower.
        const float uw = float(Font ? Font->Get_Char_Width('_') : 0) / float(ce);
        const float uh = float(Font ? Font->Get_Char_Height() : 0) / float(ce);
        const float drop = by * float(h) / 12.0f;
        TextQuadClass line;
        line.Texture = UnderlineTexture.Peek_Texture();
        line.Vertex[0] = {left, lower - drop, 0.0f, 0.2f * uw, uh, color};
        line.Vertex[1] = {left + width, lower - drop, 0.0f, 0.8f * uw, uh, color};
        line.Vertex[2] = {left, upper - drop, 0.0f, 0.2f * uw, 0.0f, color};
        line.Vertex[3] = {left + width, upper - drop, 0.0f, 0.8f * uw, 0.0f, color};
        Quads.push_back(line);
      }
    }
  }
}
