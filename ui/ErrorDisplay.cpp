#include "ErrorDisplay.h"
