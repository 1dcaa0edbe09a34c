#pragma once
// What page logic sees of a window: controls addressed by their numeric ids.
// The Qt windows implement it over widgets whose objectName is the id; tests
// implement it with a recording fake, so page logic runs without a display.
#include <string>

namespace tessaly::platform {

class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual void SetText(int controlId, const std::string& text) = 0;
  virtual std::string Text(int controlId) const = 0;
  virtual void SetProgress(int controlId, int percent) = 0;
  virtual void SetVisible(int controlId, bool visible) = 0;
  virtual void SetEnabled(int controlId, bool enabled) = 0;
  virtual void SetChecked(int controlId, bool checked) = 0;
  virtual bool IsChecked(int controlId) const = 0;
  // Why a control is as it is (empty: no tip). A view that shows no tips
  // may ignore it.
  virtual void SetToolTip(int /*controlId*/, const std::string& /*text*/) {}
};

}  // namespace tessaly::platform
