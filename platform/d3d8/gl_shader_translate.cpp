// Translation of vs.1.1 and ps.1.1 token streams into GLSL.

#include <string>

#include "platform/d3d8/gl_program.h"

namespace plat::d3d8 {

bool Translate_Vertex_Program(const ShaderRecord&, const ProgramKey&, std::string*, std::string* error) {
  *error = "vertex programs are not translated";
  return false;
}

bool Translate_Pixel_Program(const ShaderRecord&, const ProgramKey&, std::string*, std::string* error) {
  *error = "pixel programs are not translated";
  return false;
}

}  // namespace plat::d3d8
