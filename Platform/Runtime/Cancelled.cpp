#include "Platform/Runtime/Cancelled.hpp"
