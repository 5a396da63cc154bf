#include "platform_base/Exceptions.h"

// The exception classes are defined inline; this unit anchors the library.
