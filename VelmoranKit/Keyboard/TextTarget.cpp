#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

void TextTarget::compose(const HangulComposer::Edit& edit) { edit.write(*this); }

}  // namespace velmoran
