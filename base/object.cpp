#include "iniedit/object.h"

namespace iniedit {

TObject::~TObject() = default;

}  // namespace iniedit
