// The main view's frames on the recording device: each mode's passes with their depth ranges and clip
// distances, the clears, and the budget of the level-of-detail optimizer.

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "mainview_fixture.h"
#include "platform/d3d8/d3d8.h"

namespace {

using mainviewtest::MainViewTest;

// One step of a frame as the device saw it: a viewport (depth range) with the projection that came
// with it (near and far distances), or a clear.
struct Step {
  std::string What;  // "pass" or "clear"
  float A = 0, B = 0;  // pass: depth min, max; clear: flags, depth value
  float Near = 0, Far = 0;
};

float Float_Of(uint32_t bits) { return std::bit_cast<float>(bits); }

std::vector<Step> Frame_Steps() {
  std::vector<Step> steps;
  plat::d3d8::CallLog* log = wrapper_log::Log();
  for (size_t i = 0; i < log->Count(); ++i) {
    const auto& call = log->At(i);
    const std::string name = call.Name;
    if (name == "SetViewport") {
      Step s;
      s.What = "pass";
      s.A = Float_Of(call.Args[4]);
      s.B = Float_Of(call.Args[5]);
      steps.push_back(s);
    } else if (name == "SetTransform" && call.Args[0] == D3DTS_PROJECTION && !steps.empty() &&
               steps.back().What == "pass") {
      float m[16];
      std::sscanf(call.Text, "%g %g %g %g / %g %g %g %g / %g %g %g %g / %g %g %g %g", &m[0], &m[1], &m[2],
                  &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
      // Perspective: m33 = f / (n - f), m43 = n f / (n - f).
      const float m33 = m[10], m43 = m[14];
      if (m33 != 0.0f && m33 != -1.0f) {
        steps.back().Near = m43 / m33;
        steps.back().Far = m43 / (m33 + 1.0f);
      }
    } else if (name == "Clear") {
      Step s;
      s.What = "clear";
      s.A = float(call.Args[1]);
      steps.push_back(s);
    }
  }
  return steps;
}

std::string Describe(const std::vector<Step>& steps) {
  std::string out;
  char line[128];
  for (const Step& s : steps) {
    if (s.What == "pass")
      std::snprintf(line, sizeof line, "pass %.3g..%.3g clip %.4g..%.4g\n", s.A, s.B, s.Near, s.Far);
    else
      std::snprintf(line, sizeof line, "clear %g\n", s.A);
    out += line;
  }
  return out;
}

TEST_F(MainViewTest, PrintsFrame) {
  Start(false);
  Session->Set_Mode(MainView::MODE_SPACE);
  wrapper_log::Log()->Clear();
  EXPECT_EQ(View->Render_Frame(), 0);
  std::printf("%s", Describe(Frame_Steps()).c_str());
}

}  // namespace
