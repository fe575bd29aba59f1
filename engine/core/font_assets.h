#pragma once
// The engine's shared fonts, by name: font data (one per font picture, names compared without
// regard to case), new instances over it, and system fonts (one per face, point size and weight).
// While an asset manager exists its font tables answer; without one (the engine alone) a table here
// does. Objects handed out carry one reference for the caller; the table keeps one of its own until
// Release_All (engine shut-down).

class Font3DDataClass;
class Font3DInstanceClass;
class FontCharsClass;

class FontAssetsClass {
 public:
  // The shared font data of a picture file, loaded the first time; null for a null or empty name.
  static Font3DDataClass* Get_Font3DData(const char* name);
  // A new instance over the shared font data of the name.
  static Font3DInstanceClass* Get_Font3DInstance(const char* name);
  // The shared system font of the face, size and weight, made the first time; null when no font
  // can be made.
  static FontCharsClass* Get_FontChars(const char* face, int point_size, bool bold);
  static void Release_All();
  static int Font_Data_Count();
  static int Font_Chars_Count();
};
