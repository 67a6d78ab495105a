#include "model/ZQFnModelData.h"
