// The page reaching inside the engine past its face.
#include "matching/gramIndex.h"
