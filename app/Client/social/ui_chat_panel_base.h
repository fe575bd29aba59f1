#pragma once
// The base of the small in-game dialog windows (private channels, member lists, options, light editors,
// control keys, slash commands, group options, the ignore list, the popup browser, guild, friends and
// petition windows). Each is one interface model whose named sub-objects are its buttons, check boxes,
// slider parts and text anchors, plus one screen-text INI that places its texts on the model. The base owns
// the model and the INI use, builds each kind of gadget in one call, can hang the model on a bone of another
// model, and tells its owner through PendingClose that it has closed itself: the owner releases it on its
// next update, so a dialog never deletes itself.

#include <string>

#include "app/Client/interface/interface_view.h"
#include "engine/math/vector3.h"

class GadgetSlider;
class RenderObjClass;
class SubObjectButtonClass;
class ToggleButtonClass;

class ChatPanelBaseClass : public InterfaceClass {
 public:
  // The owner is the game client object every derived window reaches the session through.
  explicit ChatPanelBaseClass(void* owner);

  // The model from the asset manager and, when named, the screen-text INI with the model's texts; false
  // (reported) when the asset manager has no such model. A second call replaces the first model.
  bool Load_Mesh(const char* asset_name, const char* ini_name);
  // A button on the named sub-object, sending the command; null (reported) for no name or no such part.
  SubObjectButtonClass* Add_Button(uint32_t command, const char* name, const char* label_key);
  // The same button with its tooltip from the tooltip file's section under the key, or under the
  // sub-object's name when no key is given (no tooltip for no section).
  SubObjectButtonClass* Add_Button(uint32_t command, const char* name, const char* label_key, const char* tip_section,
                                   const char* tip_key = nullptr);
  // A check box on the named sub-object; null (reported) likewise.
  ToggleButtonClass* Add_Toggle(uint32_t command, const char* name, const char* label_key);
  // A slider without a model; the caller binds it to the model afterwards.
  GadgetSlider* Add_Slider(uint32_t command);
  // The background over the model behind every other gadget: with drag, a handle that moves the window.
  GadgetClass* Add_Background(bool drag, const Vector3& offset);

  virtual void Attach_To_Bone(RenderObjClass* host, const char* bone_name);
  virtual void Detach_From_Bone(RenderObjClass* host);
  // The group options window answers itself; every other dialog null.
  virtual ChatPanelBaseClass* As_Group_Option() { return nullptr; }
  virtual void Close_Request() {}

  void Activate() override;

  RenderObjClass* Peek_Mesh() const { return InterfaceMesh; }
  const std::string& Get_Layout_Ini_Name() const { return LayoutIniName; }
  int Get_Pending_Close() const { return PendingClose; }

 protected:
  ~ChatPanelBaseClass() override;
  // How a dialog closes itself: it deactivates and leaves the release to its owner.
  void Close_Self();

  RenderObjClass* InterfaceMesh = nullptr;
  std::string LayoutIniName;
  int PendingClose = 0;

 private:
  void Drop_Mesh();
  RenderObjClass* Find_Part(const char* name);
  void Attach_Label(class RenderObjGadgetClass* gadget, const char* label_key);
};

// The owner's side of the close: when the dialog has closed itself, it leaves its view and the owner's
// reference is dropped (the pointer cleared). True when it was released.
bool Release_If_Closed(ChatPanelBaseClass*& dialog);
