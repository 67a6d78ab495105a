#include "platform/ZQException.h"
