// A header of the engine that includes the console: build.includes-caught
// expects the check to refuse it.
#include "report/runStatus.h"
