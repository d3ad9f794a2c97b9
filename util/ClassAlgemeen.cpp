#include "util/ClassAlgemeen.h"
