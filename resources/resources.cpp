// The program's resources: menu, accelerators, icons and the dialog templates
// of each area. The help document kelvane.hlp is built into the help viewer.

#include "platform/resource.h"

// XPM pictures, 32 x 32.
#include "methane.xpm"
#include "omega.xpm"
#include "x.xpm"
#include "y.xpm"
#include "z.xpm"

void RegisterMoleculeMenu();
void RegisterOptionDialogs();
void RegisterVibrationDialogs();

void RegisterProgramResources() {
    RegisterMoleculeMenu();
    RegisterIcon("METHANE", methane_xpm);
    RegisterIcon("X", x_xpm);
    RegisterIcon("Y", y_xpm);
    RegisterIcon("Z", z_xpm);
    RegisterIcon("OMEGA", omega_xpm);
    RegisterOptionDialogs();
    RegisterVibrationDialogs();
}
