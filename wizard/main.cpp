/*
 * Generates the program's entry point, which creates and runs the wxWidgets application object.
 */
#include "wizard/wizard_app.h"

wxIMPLEMENT_APP(sx::wizard::WizardApp);
