/*
 * Draws the maps' thin lines and scroll bars. A line with a non-zero sort level joins the static
 * sort list of that level while those lists are enabled, and otherwise draws at once. A scroll bar
 * is such a line placed in two steps: Set_Edge only stores the edge, and the next Set_Range turns
 * the visible share of the whole into end points on it.
 */
#include "app/Client/hud/starmap_pip_support.h"

#include <algorithm>
#include <cmath>

#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

SortedLine3DClass::SortedLine3DClass(const Vector3& start, const Vector3& end, float width, float r, float g, float b, float opacity)
    : Line3DObjClass(start, end, width, r, g, b, opacity) {}

SortedLine3DClass::SortedLine3DClass(const SortedLine3DClass& src) : Line3DObjClass(src), SortLevel(src.SortLevel) {}

void SortedLine3DClass::Render(RenderContextClass& context) {
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel != 0) {
    QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(SortLevel));
    return;
  }
  Line3DObjClass::Render(context);
}

MapScrollBarClass::MapScrollBarClass()
    : SortedLine3DClass(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), WIDTH, GREY, GREY, GREY, OPACITY) {}

MapScrollBarClass::~MapScrollBarClass() {
  // Its scene would keep a pointer to it.
  if (Report_If(Peek_Scene() != nullptr, "!Peek_Scene()", TESS_SOURCE_NAME, __LINE__)) Remove();
}

void MapScrollBarClass::Set_Edge(float origin_x, float origin_y, float length) {
  OriginX = origin_x;
  OriginY = origin_y;
  Length = length;
}

bool MapScrollBarClass::Set_Range(float total_range, float visible_range, float position, bool horizontal) {
  if (Report_If(total_range == 0.0f, "!total_range", TESS_SOURCE_NAME, __LINE__)) return false;
  if (REPORT_IF(!std::isfinite(total_range) || !std::isfinite(visible_range) || !std::isfinite(position))) return false;
  // Shares of the whole become lengths on the edge: a total of 200 with 50 visible from 100 gives
  // e 0.25 and p 0.5, so on an edge of 80 the bar starts 40 along and is 20 long.
  const float e = std::min(visible_range / total_range, 1.0f);
  const float p = std::min(position / total_range, 1.0f);
  const float h = e * Length;
  const float g = p * Length;
  if (horizontal) {
    Start = Vector3(OriginX + g, OriginY - 1.0f, 0.0f);
    End = Vector3(OriginX + g + h, OriginY - 1.0f, 0.0f);
  } else {
    Start = Vector3(OriginX + 1.0f, OriginY - g, 0.0f);
    End = Vector3(OriginX + 1.0f, OriginY - g - h, 0.0f);
  }
  Reset(Start, End);
  return true;
}
