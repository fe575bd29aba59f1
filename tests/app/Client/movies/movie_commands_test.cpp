// The movie commands against a recording stage: parameters and their reports, objects, lights,
// cameras, sounds, ship looks and effects on proxy objects with timed stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/movies/movie_script.h"
#include "recording_movie_stage.h"
#include "tests/support/report_capture.h"

namespace {

// Stage must stay declared before Movie: members are built in that order and destroyed in reverse,
// so the stage exists for as long as the movie refers to it.
struct CommandBench {
  RecordingMovieStage Stage;
  ScriptedMovieClass Movie{Stage};

  // Runs one command text as the script would store it.
  bool Run(const char* text) {
    // The command goes straight to Execute_Command, with no frame number and no clock. The result
    // tells whether the command succeeded, and its effects are read from Stage.Calls.
    ScriptCommandClass command;
    command.Set_Text(text);
    return Movie.Execute_Command(command);
  }
};

}  // namespace

TEST(MovieCommands, MissingOrWrongParametersFailWithTheirUserErrors) {
  struct Case {
    const char* text;
    const char* report;
  };
  // Each report is searched for as part of a captured text, so a row may hold the whole failed
  // condition or just the message. Commands that share a handler report under one name:
  // LOAD_ANIMATION fails as Play_Animation and UNHIDE_OBJECT as Hide_Object. Light slots run from
  // 0 to 3, hence the separate texts for -1 and 4.
  const Case cases[] = {
      {"CREATE_OBJECT", "(param == NULL) && \"User error: Create_Object: Need slot number\""},
      {"CREATE_OBJECT, 1", "User error: Create_Object: Need mesh name"},
      {"CREATE_OBJECT 1, MODEL", "User error: Create_Object: Need mesh name"},  // the 1 before the comma is lost
      {"CREATE_SHIP_OBJECT, 1", "User error: Create_Object: Need mesh name"},
      {"DESTROY_OBJECT", "User error: Destroy_Object: Need slot number"},
      {"PLAY_ANIMATION, 1", "User error: Play_Animation: Need animation name"},
      {"LOAD_ANIMATION", "User error: Play_Animation: Need slot number"},
      {"HIDE_OBJECT", "User error: Hide_Object: Need slot number"},
      {"UNHIDE_OBJECT", "User error: Hide_Object: Need slot number"},
      {"ATTACH_TO_BONE, 1", "User error: Attach_To_Bone: Need host slot"},
      {"ATTACH_CAMERA, 1", "User error: Attach_Camera: Need bone name"},
      {"ADD_CAMERA, 1, BONE, 30", "User error: Add_Camera: Need Y view plane"},
      {"SET_CAMERA_VIEW_PLANE, 30", "User error: Set_Camera_View_Plane: Need y view plane value"},
      {"SET_CLIP_PLANE", "User error: Set_Clip_Plane: Need near plane"},
      {"SHAKE_CAMERA, 1", "User error: Shake_Camera: Need time"},
      {"CREATE_POINT_LIGHT", "User error: Create_Light: Need light slot"},
      {"CREATE_POINT_LIGHT, -1", "(lightslot < 0) && \"User error: Create_Light: Invalid light slot\""},
      {"CREATE_POINT_LIGHT, 4",
       "(lightslot >= MAX_LIGHTS_PER_SCENE) && \"User error: Create_Light: Exceeding 4 lights per scene\""},
      {"CREATE_DIRECTIONAL_LIGHT, 0, 1", "User error: Create_Directional_Light: Need Y direction"},
      {"SET_LIGHT_INTENSITY", "(param == NULL) && \"User error: Need light slot\""},
      {"SET_LIGHT_AMBIENT_COLOR", "User error: Set_Light_Ambient_Color: Need light slot"},
      {"SET_LIGHT_SPECULAR_COLOR, 7", "User error: Set_Light_Specular_Color: Exceeding 4 lights per scene"},
      {"SET_LIGHT_FAR_ATTENUATION, -2", "User error: Set_Light_Far_Attenuation: Invalid light slot"},
      {"SET_LIGHT_DIFFUSE_COLOR, 2",
       "(Lights[lightslot] == NULL) && \"User error: Set_Light_Diffuse_Color: Can't change diffuse color if light "
       "doesn't exist\""},
      {"ATTACH_LIGHT_TO_BONE, 0, 1", "User error: Attach_Light_To_Bone: Need bone name"},
      {"ATTACH_LIGHT_TO_BONE, 4, 1, B", "objectslot < MAX_LIGHTS_PER_SCENE"},
      {"ATTACH_LIGHT_TO_BONE, 1, 1, B", "Lights[objectslot]"},
      {"SET_AMBIENT_LIGHT, 1, 1", "User error: Set_Ambient_Light: Need blue"},
      {"TURN_ON_FOG, 1, 1, 1, 10", "User error: Set_Fog: Need end"},
      {"CREATE_ORBITAL", "User error: Create_Orbital: Need asset id"},
      {"SET_SCREEN_FADE_COLOR, 1, 0, 0", "User error: Set_Screen_Fade_Color: Need time"},
      {"SET_SCREEN_FADE_OPACITY, 1", "User error: Set_Screen_Fade_Opacity: Need time"},
      {"DISABLE_LETTERBOX", "User error: Enable_Letterbox: Need time"},
      {"PLAY_AUDIO", "(audio_name == NULL) && \"User error: Play_Audio: Need audio name\""},
      {"STOP_AUDIO", "(audio_name == NULL) && \"User error: Stop_Audio: Need audio name\""},
      {"TURN_OFF_ENGINE_TRAILS", "User error: Toggle_Engine_Trails: Need slot number"},
      {"TURN_ON_DAMAGE_PARTICLES, 1", "User error: Turn_On_Damage_Particles: Need damage"},
      {"TURN_ON_DAMAGE_PARTICLES, 1, 5",
       "((damage_amount < DAMAGE_PARTICLES_NO_CHANGE) || (damage_amount > DAMAGE_PARTICLES_3)) && \"User error: "
       "Turn_On_Damage_Particles: Damage_Amount is incorrect\""},
      {"CHANGE_SHIP_COLOR, 1, 1, 1, 1, 0, 0", "User error: Change_Ship_Color: Need blue"},
      {"ADD_NAME_DECAL, 1", "(name == NULL) && \"User error: Add_Name_Decal: Need a name\""},
      {"ADD_DECAL, 1", "User error: Add_Decal_To_Ship: Need decal number"},
      {"CREATE_SFX_ON_OBJECT, 1", "(param == NULL) && \"User error: Need special effect id\""},
      {"CREATE_SFX_BETWEEN_BONES, 1, B, 2",
       "User error: Create_Special_Effect_Between_Bones: Need target bone name"},
      {"CREATE_SFX_ON_BONE, 1", "User error: Create_Special_Effect_On_Bone: Need bone name for source"},
  };
  for (const Case& c : cases) {
    // A new bench for each row keeps objects and lights of one command from changing the outcome
    // of the next.
    CommandBench bench;
    // Slot 1 is filled first so that rows naming it fail on the parameter under test and not on a
    // missing object. The capture starts after this, leaving only the reports of the tested
    // command.
    ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, HOST"));
    ReportCapture reports;
    EXPECT_FALSE(bench.Run(c.text)) << c.text;
    // The first captured text is added to the failure message only if there is one, since indexing
    // an empty list would be out of range.
    EXPECT_TRUE(reports.Contains(c.report)) << c.text << " -> " << (reports.Count() ? reports.Texts()[0] : "");
  }
}

TEST(MovieCommands, ObjectsAreFoundByTheFirstOfTheirSlotAndAnimate) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, FIRST"));
  ASSERT_TRUE(bench.Run("CREATE_SHIP_OBJECT, 1, SECOND"));
  // Both objects sit in slot 1, and the lookup gives the stage handle of the one created first.
  EXPECT_EQ(bench.Movie.Find_Model(1), 1u);
  // The 1 after the name turns cycling on and 5 is the start frame; the end frame is not given and
  // arrives as -1.
  ASSERT_TRUE(bench.Run("PLAY_ANIMATION, 1, WAVE, 1, 5"));
  ASSERT_TRUE(bench.Run("LOAD_ANIMATION, 1, DOCK, 1, 5, 9"));  // extra parameters are not read
  ASSERT_TRUE(bench.Run("DESTROY_OBJECT, 1"));
  // Destroying removed only the first object, so the same slot number now leads to handle 2.
  EXPECT_EQ(bench.Movie.Find_Model(1), 2u);
  ASSERT_TRUE(bench.Run("HIDE_OBJECT, 1"));
  ASSERT_TRUE(bench.Run("UNHIDE_OBJECT, 1"));
  ASSERT_TRUE(bench.Run("DESTROY_OBJECT, 1"));
  // Slot 1 is empty by now, so the command fails and adds no call to the list below.
  EXPECT_FALSE(bench.Run("DESTROY_OBJECT, 1"));
  // LOAD_ANIMATION arrives as a held animation from frame 0 without cycling, whatever follows its
  // name. Hiding the ship also switches its engine trails off, and showing it switches them back
  // on, each after the change of visibility.
  EXPECT_EQ(bench.Stage.Calls, (std::vector<std::string>{
                                   "Create_Model FIRST model -> 1",
                                   "Create_Model SECOND ship -> 2",
                                   "Play_Animation 1 WAVE cycle=1 5..-1 hold=0",
                                   "Play_Animation 1 DOCK cycle=0 0..-1 hold=1",
                                   "Destroy_Model 1",
                                   "Set_Model_Hidden 2 1",
                                   "Set_Engine_Trails 2 0",
                                   "Set_Model_Hidden 2 0",
                                   "Set_Engine_Trails 2 1",
                                   "Destroy_Model 2",
                               }));
}

// ATTACH_TO_BONE, slot, host slot, bone: the object leaves the scene before the bone is looked at.
TEST(MovieCommands, AttachToBoneTakesObjectSlotHostSlotAndBone) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, RIDER"));
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 2, HOST"));
  EXPECT_TRUE(bench.Run("ATTACH_TO_BONE, 1, 2, SADDLE"));
  // The bone is looked for only once the object has left the scene, so this failure leaves RIDER
  // taken out of it.
  EXPECT_FALSE(bench.Run("ATTACH_TO_BONE, 1, 2, NO_BONE"));
  EXPECT_FALSE(bench.Run("ATTACH_TO_BONE, 1, 3, SADDLE"));  // no host
  ReportCapture reports;
  EXPECT_FALSE(bench.Run("ATTACH_TO_BONE, 1, 2"));
  EXPECT_TRUE(reports.Contains("User error: Attach_To_Bone: Need bone name"));
  // Three of the four commands take RIDER out of the scene: the good one, the one with an unknown
  // bone and the one without a bone. The command with the empty host slot 3 fails before that
  // step.
  EXPECT_EQ(bench.Stage.Calls_Of("Remove_Model_From_Scene"),
            (std::vector<std::string>(3, "Remove_Model_From_Scene 1")));
  // The command without a bone name stops between the removal and the attachment, so only two
  // attachments reach the stage.
  EXPECT_EQ(bench.Stage.Calls_Of("Attach_Model_To_Bone"),
            (std::vector<std::string>{"Attach_Model_To_Bone 1 2 SADDLE", "Attach_Model_To_Bone 1 2 NO_BONE"}));
}

TEST(MovieCommands, FourLightSlotsReplacedInPlaceAndSetByTheirSetters) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, HOST"));
  EXPECT_TRUE(bench.Run("CREATE_POINT_LIGHT, 3"));
  // Valid slots are 0 to 3. This fails before a light is made, so no handle is used up and the
  // next light gets 2.
  EXPECT_FALSE(bench.Run("CREATE_POINT_LIGHT, 4"));
  EXPECT_TRUE(bench.Run("CREATE_POINT_LIGHT, 0, 1, LAMP"));
  EXPECT_TRUE(bench.Run("CREATE_POINT_LIGHT, 0"));  // replaces the first light of slot 0
  // Get_Light returns the stage handle and not the slot. Handle 1 went to slot 3, handle 2 was the
  // first light of slot 0, and its replacement is 3.
  EXPECT_EQ(bench.Movie.Get_Light(0), 3u);
  // The light is created before its host is looked up, so the command fails while slot 2 already
  // holds handle 4.
  EXPECT_FALSE(bench.Run("CREATE_POINT_LIGHT, 2, 9, LAMP"));  // no host: the light stays made
  EXPECT_EQ(bench.Movie.Get_Light(2), 4u);
  // With no direction given the light points along 0 0 1, as the expected calls show.
  EXPECT_TRUE(bench.Run("CREATE_DIRECTIONAL_LIGHT, 1"));
  // Command names are accepted in lower case too. Slot 1 is taken, so light 5 is removed before
  // light 6 is made.
  EXPECT_TRUE(bench.Run("create_directional_light, 1, 0.5, -1, 2"));
  // The direction 0 1 0 in the expected calls comes from the bone, as the command carries no
  // numbers for it. Slot 2 still held light 4 from the failed command above, which is why that one
  // is removed here.
  EXPECT_TRUE(bench.Run("CREATE_DIRECTIONAL_LIGHT_FROM_BONE, 2, 1, SUN"));
  EXPECT_TRUE(bench.Run("SET_LIGHT_INTENSITY, 0, 1.5"));
  // A single distance serves as both start and end, so the stage receives 50 50. The next command
  // gives both and sends 50 80.
  EXPECT_TRUE(bench.Run("SET_LIGHT_ATTENUATION, 0, 50"));
  EXPECT_TRUE(bench.Run("SET_LIGHT_FAR_ATTENUATION, 0, 50, 80"));
  EXPECT_TRUE(bench.Run("SET_LIGHT_SPECULAR_COLOR, 0, 1, 0.5, 0"));
  EXPECT_TRUE(bench.Run("ATTACH_LIGHT_TO_BONE, 0, 1, MAST"));
  ReportCapture reports;
  // The light in slot 0 exists but slot 5 has no object, so the failure is reported before
  // anything reaches the stage.
  EXPECT_FALSE(bench.Run("ATTACH_LIGHT_TO_BONE, 0, 5, MAST"));
  EXPECT_TRUE(reports.Has("parent"));
  // The first call is skipped because it is the creation of HOST. The rest must match in order,
  // which also proves that an old light is removed before its replacement is made.
  EXPECT_EQ(std::vector<std::string>(bench.Stage.Calls.begin() + 1, bench.Stage.Calls.end()),
            (std::vector<std::string>{
                "Create_Light point -> 1",
                "Create_Light point -> 2",
                "Attach_Light_To_Bone 2 1 LAMP",
                "Remove_Light 2",
                "Create_Light point -> 3",
                "Create_Light point -> 4",
                "Create_Light directional -> 5",
                "Set_Light_Direction 5 0 0 1",
                "Remove_Light 5",
                "Create_Light directional -> 6",
                "Set_Light_Direction 6 0.5 -1 2",
                "Remove_Light 4",
                "Create_Light directional -> 7",
                "Set_Light_Direction 7 0 1 0",
                "Set_Light_Intensity 3 1.5",
                "Set_Light_Far_Attenuation 3 50 50",
                "Set_Light_Far_Attenuation 3 50 80",
                "Set_Light_Color 3 1 1 0.5 0",
                "Attach_Light_To_Bone 3 1 MAST",
            }));
}

TEST(MovieCommands, ScreenSceneAndTimesBelowTheSmallestAreAtOnce) {
  CommandBench bench;
  EXPECT_TRUE(bench.Run("SET_AMBIENT_LIGHT, 0.2, 0.4, 0.6, 2"));
  // A missing time means at once and is passed on as 0. The 0.00001 in the next command is below
  // the smallest time and gives the same 0.
  EXPECT_TRUE(bench.Run("SET_AMBIENT_LIGHT, 1, 1, 1"));
  EXPECT_TRUE(bench.Run("SET_AMBIENT_LIGHT, 1, 1, 1, 0.00001"));
  EXPECT_TRUE(bench.Run("TURN_ON_FOG, 0.5, 0.5, 0.5, 10, 500"));
  EXPECT_TRUE(bench.Run("SET_SCREEN_FADE_COLOR, 2, 0.5, 0, 1"));
  EXPECT_TRUE(bench.Run("SET_SCREEN_FADE_OPACITY, 1, 0"));
  EXPECT_TRUE(bench.Run("ENABLE_LETTERBOX, 0.5"));
  // The skybox command has no parameters, yet the stage is handed 309; likewise the stars get a
  // second value of 1000 that the script does not give.
  EXPECT_TRUE(bench.Run("CREATE_SKYBOX"));
  EXPECT_TRUE(bench.Run("CREATE_STARS, 12"));
  EXPECT_TRUE(bench.Run("CREATE_ORBITAL, 7"));
  // View planes are written in degrees and passed on in radians: 90 becomes 1.570796 and 45
  // becomes 0.785398.
  EXPECT_TRUE(bench.Run("SET_CAMERA_VIEW_PLANE, 90, 45"));
  EXPECT_EQ(bench.Stage.Calls, (std::vector<std::string>{
                                   "Set_Ambient_Light 0.2 0.4 0.6 2",
                                   "Set_Ambient_Light 1 1 1 0",
                                   "Set_Ambient_Light 1 1 1 0",
                                   "Turn_On_Fog 0.5 0.5 0.5 10 500 0",
                                   "Fade_Color 2 0.5 0 1",
                                   "Fade_Opacity 1 0",
                                   "Letterbox 1 0.5",
                                   "Create_Skybox 309",
                                   "Create_Stars 12 1000",
                                   "Create_Orbitals 7",
                                   "Set_Camera_View_Plane 1.570796 0.785398",
                               }));
  // From here on the stage plays a failed setup: without a scene the ambient light and fog
  // commands fail with a report, and without its file the orbital does. The call list was compared
  // before this, so these runs cannot disturb it.
  bench.Stage.HasScene = false;
  bench.Stage.OrbitalFileFound = false;
  ReportCapture reports;
  EXPECT_FALSE(bench.Run("SET_AMBIENT_LIGHT, 1, 1, 1"));
  EXPECT_FALSE(bench.Run("TURN_OFF_FOG"));
  EXPECT_TRUE(reports.Has("ScriptedScene == NULL"));
  EXPECT_FALSE(bench.Run("CREATE_ORBITAL, 8"));
  EXPECT_TRUE(reports.Contains("(!ini.Is_Loaded()) && \"User error: Create_Orbital: Can't load ini file.\""));
}

TEST(MovieCommands, CamerasCycleInTheOrderAddedAndFlagsFollowTheirCommands) {
  CommandBench bench;
  bench.Movie.Next_Camera();  // an empty list does nothing
  EXPECT_TRUE(bench.Stage.Calls.empty());
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, A"));
  ASSERT_TRUE(bench.Run("ADD_CAMERA, 1, CAM"));
  ASSERT_TRUE(bench.Run("ADD_CAMERA, 1, CAMERA2, 90, 45"));
  ASSERT_TRUE(bench.Run("ADD_CAMERA, 1, C"));
  // Slot 2 is empty, so this camera is refused and the list keeps three entries.
  EXPECT_FALSE(bench.Run("ADD_CAMERA, 2, C"));
  // Four steps over three cameras show the wrap: the fourth is the first one again.
  for (int i = 0; i < 4; ++i) bench.Movie.Next_Camera();
  // The bone indices in these calls equal the length of the bone names: 3 for CAM, 7 for CAMERA2,
  // 1 for C. A camera added without view planes carries 0 for both, while 90 and 45 degrees arrive
  // as 1.5708 and 0.7854 radians.
  EXPECT_EQ(bench.Stage.Calls_Of("Attach_Camera_To_Bone_Index"),
            (std::vector<std::string>{"Attach_Camera_To_Bone_Index 1 3 0.0000 0.0000",
                                      "Attach_Camera_To_Bone_Index 1 7 1.5708 0.7854",
                                      "Attach_Camera_To_Bone_Index 1 1 0.0000 0.0000",
                                      "Attach_Camera_To_Bone_Index 1 3 0.0000 0.0000"}));
  // Attaching names a slot and bone directly and does not go through the list of added cameras; it
  // still fails when the slot is empty.
  EXPECT_TRUE(bench.Run("ATTACH_CAMERA, 1, CAM"));
  EXPECT_FALSE(bench.Run("ATTACH_CAMERA, 4, CAM"));

  // The flag is already set although no command so far asked for it by name.
  EXPECT_TRUE(bench.Movie.Is_Max_Camera());
  EXPECT_TRUE(bench.Run("TURN_OFF_MAX_CAMERA"));
  EXPECT_FALSE(bench.Movie.Is_Max_Camera());
  EXPECT_TRUE(bench.Run("TURN_ON_MOUSE_MOVEMENT_OF_CAMERA"));
  EXPECT_TRUE(bench.Movie.Is_Mouse_Camera());
  // Without a parameter the range is 1 as it stands, with no conversion. A given range is read as
  // degrees, so the 90 below becomes about 1.5708 radians.
  EXPECT_FLOAT_EQ(bench.Movie.Get_Mouse_Range(), 1.0f);
  EXPECT_TRUE(bench.Run("turn_on_mouse_movement_of_camera, 90"));
  EXPECT_FLOAT_EQ(bench.Movie.Get_Mouse_Range(), 90.0f * 0.017453292f);
  EXPECT_TRUE(bench.Run("TURN_OFF_MOUSE_MOVEMENT_OF_CAMERA"));
  EXPECT_FALSE(bench.Movie.Is_Mouse_Camera());
  EXPECT_TRUE(bench.Run("SKIP_FRAMES, 300"));
  EXPECT_TRUE(bench.Run("SHOW_CURRENT_FRAME"));
  EXPECT_TRUE(bench.Run("DEBUG_MODE"));
  // The two commands set separate flags; clearing the frame display below is checked on its own.
  EXPECT_TRUE(bench.Movie.Is_Debug_Mode() && bench.Movie.Is_Showing_Current_Frame());
  EXPECT_TRUE(bench.Run("DONT_SHOW_CURRENT_FRAME"));
  EXPECT_FALSE(bench.Movie.Is_Showing_Current_Frame());
  EXPECT_FALSE(bench.Movie.Is_Ended());
  EXPECT_TRUE(bench.Run("end_movie"));
  EXPECT_TRUE(bench.Movie.Is_Ended());
}

TEST(MovieCommands, SoundsPlayInTwoDimensionsOrAtABoneAndOnlyBoneSoundsStop) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, A"));
  // The quotes keep the comma inside the name instead of ending the parameter there. The name
  // reaches the stage in upper case.
  EXPECT_TRUE(bench.Run("PLAY_AUDIO, \"hello, pilot\""));
  // Slot and bone together make it a sound on the model. The 1 after the bone turns looping on,
  // and 0.5 is passed through as the last value, which is 1 when left out.
  EXPECT_TRUE(bench.Run("PLAY_AUDIO, HUM, 1, ENGINE, 1, 0.5"));
  EXPECT_TRUE(bench.Run("PLAY_AUDIO, WIND, 1"));             // a slot without a bone: 2D
  // The command succeeds even with slot 9 empty, and the stage is handed model 0 in place of a
  // handle.
  EXPECT_TRUE(bench.Run("PLAY_AUDIO, ECHO, 9, MAST, 0"));    // no object: kept silent
  EXPECT_TRUE(bench.Run("STOP_AUDIO, HUM"));
  // WIND was played in 2D, so it is not among the sounds on models. The stop request still goes to
  // the stage and appears below, but it finds nothing and the command fails.
  EXPECT_FALSE(bench.Run("STOP_AUDIO, WIND"));
  EXPECT_EQ(std::vector<std::string>(bench.Stage.Calls.begin() + 1, bench.Stage.Calls.end()),
            (std::vector<std::string>{
                "Play_Sound_2D HELLO, PILOT loop=0 1",
                "Add_Mesh_Sound HUM ENGINE 1 loop=1 0.5",
                "Play_Sound_2D WIND loop=0 1",
                "Add_Mesh_Sound ECHO MAST 0 loop=0 1",
                "Stop_Mesh_Sound HUM",
                "Stop_Mesh_Sound WIND",
            }));
}

TEST(MovieCommands, ShipLooks) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_SHIP_OBJECT, 1, SHIP"));
  EXPECT_TRUE(bench.Run("TURN_ON_ENGINE_TRAILS, 1"));
  // Damage 3 is for zone 2 alone, so the stage gets four values with only the third set: 0 0 3 0.
  // Without a zone, as in the next command, the amount goes to each of the four.
  EXPECT_TRUE(bench.Run("TURN_ON_DAMAGE_PARTICLES, 1, 3, 2"));
  EXPECT_TRUE(bench.Run("TURN_ON_DAMAGE_PARTICLES, 1, 4"));
  EXPECT_TRUE(bench.Run("TURN_ON_DAMAGE_PARTICLES, 1, 1, 7"));  // a zone outside 0..3 is every zone
  // An amount below the smallest level is refused before the stage is called, so the list below
  // has no entry for it.
  EXPECT_FALSE(bench.Run("TURN_ON_DAMAGE_PARTICLES, 1, -1"));
  // The six numbers are two colors, 1 0 0 and 0 0 1. The same pair is sent for each of the four
  // materials.
  EXPECT_TRUE(bench.Run("CHANGE_SHIP_COLOR, 1, 1, 0, 0, 0, 0, 1"));
  EXPECT_TRUE(bench.Run("MAKE_SHIP_BRONZE, 1"));
  EXPECT_TRUE(bench.Run("ADD_NAME_DECAL, 1, \"vex, the bold\", 1, 0.5, 0"));
  EXPECT_TRUE(bench.Run("ADD_DECAL, 1, 12"));
  // No object is in slot 2, so nothing is recorded for this command.
  EXPECT_FALSE(bench.Run("MAKE_SHIP_CHROME, 2"));
  // Without a decal manager the request is still recorded by the stage and then fails, which is
  // why the list below ends with two equal decal calls.
  bench.Stage.HasDecalManager = false;
  EXPECT_FALSE(bench.Run("ADD_DECAL, 1, 12"));
  const std::string red = "[-1 1 0 0 / -1 0 0 1]";
  const std::string bronze = "[1 0.9 0.9 0.9 / 1 0.9 0.9 0.9]";
  EXPECT_EQ(std::vector<std::string>(bench.Stage.Calls.begin() + 1, bench.Stage.Calls.end()),
            (std::vector<std::string>{
                "Set_Engine_Trails 1 1",
                "Set_Damage_Particles 1 0 0 3 0",
                "Set_Damage_Particles 1 4 4 4 4",
                "Set_Damage_Particles 1 1 1 1 1",
                "Apply_Ship_Materials 1 " + red + " " + red + " " + red + " " + red,
                "Apply_Ship_Materials 1 " + bronze + " " + bronze + " " + bronze + " " + bronze,
                "Set_Ship_Name 1 VEX, THE BOLD 1 0.5 0",
                "Apply_Ship_Decal 1 12",
                "Apply_Ship_Decal 1 12",
            }));
}

TEST(MovieCommands, EffectsRunOnProxiesMadeOnceAndStopWhenTheirTimeIsUp) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, A"));
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 2, B"));
  // Drops the two model creations so that the lists below hold effect calls only.
  bench.Stage.Calls.clear();
  // The 1.5 after the effect id is a time in seconds and arrives as 1500 milliseconds; the
  // remaining numbers are passed on in order.
  EXPECT_TRUE(bench.Run("CREATE_SFX_ON_OBJECT, 1, 17, 1.5, 2, 0.25, 0, 0"));
  // The second effect on the same object finds proxy -2 already made and uses it as its source.
  // With no time given it gets 0, which sets up no timed stop.
  EXPECT_TRUE(bench.Run("CREATE_SFX_ON_OBJECT, 1, 17"));
  // Effects and proxies draw their ids from one falling sequence: effect -1, proxy -2, effect -3.
  // Making one proxy more or less shifts the ids expected further down.
  EXPECT_EQ(bench.Stage.Calls, (std::vector<std::string>{
                                   "Create_Effect 17 id=-1 1500 2 0.25 0 0",
                                   "Create_Proxy -2 1 -1",
                                   "Set_Effect_Source -1 -2",
                                   "Add_Effect -1",
                                   "Create_Effect 17 id=-3 0 1 0 0 0",
                                   "Set_Effect_Source -3 -2",
                                   "Add_Effect -3",
                               }));
  EXPECT_EQ(bench.Movie.Get_Timed_Stop_Count(), 1u);
  bench.Stage.Calls.clear();
  // One millisecond short of the 1500 the effect was given, so nothing may stop yet. The following
  // update of 1 completes the time.
  bench.Movie.Process_Commands(1499);
  EXPECT_TRUE(bench.Stage.Calls.empty());
  bench.Movie.Process_Commands(1);
  EXPECT_EQ(bench.Stage.Calls, (std::vector<std::string>{"Stop_Effect -1"}));
  EXPECT_EQ(bench.Movie.Get_Timed_Stop_Count(), 0u);

  // Bone proxies are kept by model and bone.
  bench.Stage.EffectKind = MovieEffectKind::BINARY;
  bench.Stage.Calls.clear();
  // Effect -4 needs two new proxies, -5 for GUN on model 1 and -6 for HULL on model 2.
  EXPECT_TRUE(bench.Run("CREATE_SFX_BETWEEN_BONES, 1, GUN, 2, HULL, 18"));
  // Effect -7 creates none: its source is proxy -2, made for the whole of object 1 earlier, and
  // its target is -6 from the command before.
  EXPECT_TRUE(bench.Run("CREATE_SFX_BETWEEN_OBJECT_AND_BONE, 1, 2, HULL, 18"));
  EXPECT_EQ(bench.Stage.Calls_Of("Create_Proxy"),
            (std::vector<std::string>{"Create_Proxy -5 1 3", "Create_Proxy -6 2 4"}));
  EXPECT_EQ(bench.Stage.Calls_Of("Set_Effect_Target"),
            (std::vector<std::string>{"Set_Effect_Target -4 -6", "Set_Effect_Target -7 -6"}));
  EXPECT_EQ(bench.Stage.Calls_Of("Set_Effect_Source"),
            (std::vector<std::string>{"Set_Effect_Source -4 -5", "Set_Effect_Source -7 -2"}));

  // Taking the models off the stage takes their proxies with them.
  bench.Stage.Calls.clear();
  bench.Movie.Release_Stage_Objects();
  // The proxy of object 1 goes before its model, while the bone proxies go after both models.
  // Releasing sends no Stop_Effect for the effects still running.
  EXPECT_EQ(bench.Stage.Calls, (std::vector<std::string>{"Remove_Proxy -2", "Destroy_Model 1", "Destroy_Model 2",
                                                         "Remove_Proxy -5", "Remove_Proxy -6"}));
}

TEST(MovieCommands, EffectFailures) {
  CommandBench bench;
  ASSERT_TRUE(bench.Run("CREATE_OBJECT, 1, A"));
  ReportCapture reports;
  // The stage now hands out effects that take a source and a target, so the two-ended commands get
  // past the check of the effect's kind and fail on their ends.
  bench.Stage.EffectKind = MovieEffectKind::BINARY;
  // A missing target still shows the effect from the source, then fails.
  EXPECT_FALSE(bench.Run("CREATE_SFX_BETWEEN_OBJECTS, 1, 2, 18"));
  EXPECT_TRUE(reports.Has("!sourceset || !targetset"));
  EXPECT_EQ(bench.Stage.Calls_Of("Add_Effect"), (std::vector<std::string>{"Add_Effect -1"}));
  // The source bone does not exist. Unlike the missing target object above, this stops the effect
  // without showing it.
  EXPECT_FALSE(bench.Run("CREATE_SFX_BETWEEN_BONES, 1, NO_BONE, 1, HULL, 18"));
  EXPECT_TRUE(reports.Contains("User error: Create_Special_Effect_Between_Bones: Can't find source and/or target"));
  EXPECT_FALSE(bench.Run("CREATE_SFX_ON_OBJECT, 1, 18"));  // a binary effect where a unary one is needed
  EXPECT_TRUE(reports.Has("unary_effect == NULL"));
  bench.Stage.EffectKind = MovieEffectKind::UNARY;
  EXPECT_FALSE(bench.Run("CREATE_SFX_ON_BONE, 3, HULL, 18"));  // no object in slot 3
  // The stage now makes no effect for the id, so this command fails with nothing to stop.
  bench.Stage.EffectKind = MovieEffectKind::NONE;
  EXPECT_FALSE(bench.Run("CREATE_SFX_ON_OBJECT, 1, 99"));
  EXPECT_TRUE(reports.Has("effect"));
  // Every effect that failed before it was added was stopped, so none is left over.
  EXPECT_EQ(bench.Stage.Calls_Of("Add_Effect").size(), 1u);
  // The three stops belong to the unknown bone, the binary effect on one object and the empty slot
  // 3. The first command added its effect, and the last one had none.
  EXPECT_EQ(bench.Stage.Calls_Of("Stop_Effect").size(), 3u);
}

TEST(MovieCommands, AnEffectDueInTheFirstUpdateRunsAfterItsPreload) {
  RecordingMovieStage stage;
  ScriptedMovieClass movie(stage);
  // The number in front of each command is its frame. The effect is deliberately listed ahead of
  // the object it sits on, and both are due at frame 0.
  const std::string script =
      "0 CREATE_SFX_ON_OBJECT, 1, 17, 2\n0 CREATE_OBJECT, 1, A\n0 SOUNDTRACK, THEME\n1 CREATE_SFX_ON_OBJECT, 1, 17\n";
  movie.Load_Script_Text(script.data(), script.size());
  // Loading creates each effect of the script once and stops it straight away. No object exists
  // yet, so no proxy is made and no effect is added to the scene, but the ids -1 and -2 are used
  // up.
  EXPECT_EQ(stage.Calls, (std::vector<std::string>{"Create_Effect 17 id=-1 2000 1 0 0 0", "Stop_Effect -1",
                                                   "Create_Effect 17 id=-2 0 1 0 0 0", "Stop_Effect -2"}));
  stage.Calls.clear();
  // An update of 0 milliseconds is enough for what is due at frame 0.
  movie.Process_Commands(0);  // the first update
  EXPECT_FALSE(movie.Is_Ended());
  EXPECT_TRUE(stage.ErrorBoxes.empty());
  // The model is created before the effect although the script lists them the other way round, so
  // the effect finds slot 1 filled. SOUNDTRACK leaves no entry among these calls.
  EXPECT_EQ(stage.Calls, (std::vector<std::string>{"Create_Model A model -> 1", "Create_Effect 17 id=-3 2000 1 0 0 0",
                                                   "Create_Proxy -4 1 -1", "Set_Effect_Source -3 -4",
                                                   "Add_Effect -3"}));
  // After 33 milliseconds the command of frame 1 has run as well, and with it the script is used
  // up: the count of waiting commands drops to 0.
  movie.Process_Commands(33);
  EXPECT_EQ(stage.Calls_Of("Add_Effect").size(), 2u);
  EXPECT_EQ(movie.Get_Command_Count(), 0u);
  // Together with the 33 already passed this makes exactly 2000, the time given to effect -3 at
  // the first update. The timed stop still works with no commands left.
  movie.Process_Commands(2000 - 33);
  EXPECT_EQ(stage.Calls.back(), "Stop_Effect -3");
}
