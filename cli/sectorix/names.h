// The names of formats and layouts, which sectorix shares with
// sectorix-drive (cli/names.h).
#pragma once

#include "cli/names.h"
