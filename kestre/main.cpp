// kestre, the TI-99/4A disk manager.
#include "kestre/kestre_app.h"

wxIMPLEMENT_APP(sx::kestre::KestreApp);
