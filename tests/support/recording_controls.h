#pragma once
// A control view that remembers what page logic showed: texts, progress,
// visibility, enabled and checked states and tool tips by control id.
#include <map>
#include <string>

#include "platform/control_view.h"

namespace tessaly::testing {

class RecordingControls final : public platform::ControlView {
 public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  std::string Text(int id) const override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetProgress(int id, int percent) override { progress[id] = percent; }
  void SetVisible(int id, bool visible) override { this->visible[id] = visible; }
  void SetEnabled(int id, bool enabled) override { this->enabled[id] = enabled; }
  void SetChecked(int id, bool checked) override { this->checked[id] = checked; }
  bool IsChecked(int id) const override {
    const auto it = checked.find(id);
    return it != checked.end() && it->second;
  }
  void SetToolTip(int id, const std::string& text) override { toolTips[id] = text; }
  bool IsVisible(int id) const {
    const auto it = visible.find(id);
    return it == visible.end() || it->second;
  }
  // A control never enabled or disabled counts as disabled.
  bool Enabled(int id) const {
    const auto it = enabled.find(id);
    return it != enabled.end() && it->second;
  }
  int Progress(int id) const {
    const auto it = progress.find(id);
    return it == progress.end() ? -1 : it->second;
  }

  std::map<int, std::string> texts;
  std::map<int, int> progress;
  std::map<int, bool> visible;
  std::map<int, bool> enabled;
  std::map<int, bool> checked;
  std::map<int, std::string> toolTips;
};

}  // namespace tessaly::testing
