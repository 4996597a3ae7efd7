// TProgramInstance registration.
#include "settings/ProgramInstance.h"

// Must precede the first SingleInstanceManager call, which creates the manager once.
void UseProgramInstance() { UseSingleInstanceClass<TProgramInstance>(); }
