#pragma once

class GadgetClass;
class GadgetListManager;

// Where a drag is dropped: the first enabled gadget under the mouse. A drag holds the mouse (the
// pressed gadget's capture), and while a gadget holds it the input pass marks none topmost: the
// topmost one is taken when there is one, else the first of the others. Null without a manager.
GadgetClass* Get_Drop_Target_Under_Mouse(GadgetListManager* manager);
