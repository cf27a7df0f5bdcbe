// The plain root class of objects that may be attached to lines of a line list.
// A line list only refers to such objects; whoever attaches one releases it.
#pragma once

namespace iniedit {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

}  // namespace iniedit
