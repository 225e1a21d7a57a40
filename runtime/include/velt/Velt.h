// Everything a client of the runtime needs.
#pragma once

#include <velt/Call.h>
#include <velt/FlatBinding.h>
