#include "VelmoranKit/Engine/Faithful.hpp"

// The mending passes will live here; the edit distance is a template in the header.
namespace velmoran::Faithful {}
