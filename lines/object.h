// The plain root class of objects that may be attached to lines of a line list.
// A line list only refers to such objects; whoever attaches one releases it.
#pragma once

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};
