#include "ReferenceLists.h"
