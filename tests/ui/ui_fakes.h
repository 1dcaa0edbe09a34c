#pragma once
// Stand-ins for the window tests: prompts and dialogs answered in place, a
// help viewer that remembers what it was asked to open, an empty interface
// list.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/prompt_service.h"
#include "shell/ui/help_viewer.h"
#include "status/net_interfaces.h"

namespace tessaly::ui::testing {

class RecordingPrompts final : public PromptService {
 public:
  void ShowMessage(QWidget*, const std::string& text, PromptIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
  }
  bool AskOkCancel(QWidget*, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  std::vector<std::string> messages;
  std::vector<PromptIcon> icons;
  std::vector<std::string> questions;
  bool answer = true;  // OK
};

// Plays the user: `script` acts on the open dialog (fills fields, clicks
// buttons). The dialog's result is what the script left it with.
class ScriptedRunner final : public DialogRunner {
 public:
  explicit ScriptedRunner(std::function<void(QDialog&)> script) : script_(std::move(script)) {}
  int Run(QDialog& dialog) override {
    ++runs;
    dialog.setResult(-1);  // "still open" until the script closes it
    script_(dialog);
    return dialog.result();
  }
  int runs = 0;

 private:
  std::function<void(QDialog&)> script_;
};

class RecordingHelpViewer final : public HelpViewer {
 public:
  bool Open(const std::filesystem::path& document) override {
    opened.push_back(document);
    return answer;
  }
  bool answer = true;
  std::vector<std::filesystem::path> opened;
};

class NoInterfaces final : public status::NetInterfaceSource {
 public:
  std::vector<status::NetInterface> List() override { return {}; }
};

// The control named `id` under `root`, as a given widget type.
template <typename Widget>
Widget* Control(const QWidget& root, int id) {
  return root.findChild<Widget*>(QString::number(id));
}

}  // namespace tessaly::ui::testing
