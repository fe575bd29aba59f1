#pragma once
// Environment maps that match the scene behind the models. Each base environment texture named in
// the settings ("PROCTEX-00", "PROCTEX-01", ... until one is missing, key "BaseTexture") is kept as
// an image; for a background ("BACK-<n>", key "Texture", else "BACK-DEFAULT") the reflection image is
// added into every base image and the result handed to the texture object of the base's name that
// the models already use, so their materials need no change. That texture keeps the composed picture
// as one made in memory (its file holds only the base), whatever invalidates textures, and its
// recoloured copies (app/Client/figures/client_assetmgr.h) take the picture recoloured.
//
// A base image measures 2W x 2H for a reflection of W x H. The composed texture is an atlas: the
// bottom-right quadrant (cell 3 of a 2 x 2 grid) holds the base plus the full reflection, and the 12
// cells of the 4 x 4 grid outside it the base plus the half-size reflection (metals use cells 0, 1, 2).
// Every sum is per colour byte and saturates at 255.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class INIClass;
class SurfaceClass;
class TextureClass;

class EnvironmentMapManagerClass {
 public:
  enum Axis : int { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };
  static constexpr int MAX_BASE_NAME = 255;
  static constexpr int MAX_REFLECTION_NAME = 253;

  EnvironmentMapManagerClass();
  ~EnvironmentMapManagerClass();
  EnvironmentMapManagerClass(const EnvironmentMapManagerClass&) = delete;
  EnvironmentMapManagerClass& operator=(const EnvironmentMapManagerClass&) = delete;

  // Loads the settings and the base images, once.
  void Init(const char* env_map_ini_filename);
  // Recomposes every base texture for the background; brighten doubles the reflection. After a change
  // of the texture detail the base images are read again at the new one, to match the reflection.
  void Get_Env_Map(int background, bool brighten);

  int Get_Axis() const { return CurrentAxis; }
  int Base_Count() const { return int(BaseGridTextures.size()); }
  const std::string& Base_Name(int index) const { return BaseGridTextures[size_t(index)].Name; }
  // How many base textures the last Get_Env_Map recomposed.
  int Last_Composed_Count() const { return LastComposed; }

  // The axis an "Axis" value selects: X or Y (either case) by its first character, else Z.
  static int Axis_From_Text(const char* text);

  // Adds the reflections into a 2W x 2H base image (three bytes a pixel, rows top first): the W x H
  // full image into the bottom-right quadrant and the W/2 x H/2 half image into each of the 12 tiles
  // of the 4 x 4 grid outside it, each byte min(255, base + k x reflection).
  static void Compose(uint8_t* base, int width, int height, const uint8_t* full, const uint8_t* half, int k);

 private:
  struct BaseEntry {
    std::string Name;
    SurfaceClass* Surface = nullptr;  // one reference
    // The texture the base image was read from (one reference), kept to read it again at another
    // texture detail; it is not the texture of the name that the models use.
    TextureClass* Source = nullptr;
    // The texture of the name last given the composed picture (one reference): it stays filed while
    // no model holds it, since the texture read again from the file would show the bare grid.
    TextureClass* Composed = nullptr;
  };
  // Reads the entry's base image from its texture at the texture detail of the moment; an entry that
  // gets none keeps the image it had.
  static bool Read_Base(BaseEntry& entry);

  std::unique_ptr<INIClass> Settings;
  std::vector<BaseEntry> BaseGridTextures;
  // The texture detail (the reduction level and the large-texture switch) the base images were read at:
  // a composition at another detail reads them again, as the reflection is read at the detail of then.
  unsigned BaseReduction = 0;
  bool BaseLargeReduction = false;
  int CurrentAxis = AXIS_Z;
  int LastComposed = 0;
};
