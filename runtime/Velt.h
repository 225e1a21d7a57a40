// Everything a client of the runtime needs.
#pragma once

#include "Call.h"
#include "FlatBinding.h"
