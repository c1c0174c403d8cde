#include "fx_fixture.h"
