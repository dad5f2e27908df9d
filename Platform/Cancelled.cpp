#include "Platform/Cancelled.hpp"
