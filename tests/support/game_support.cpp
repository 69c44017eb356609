#include "tests/support/game_support.h"

#include <filesystem>

#include "tests/support/caller_terminal.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;

void CopyDisplayFiles(const ScratchDir& h) {
  for (const char* name : {"ZELKVON.ANS", "ZELKVON.ASC", "INST.ANS", "INST.ASC"}) {
    fs::copy_file(fs::path(ZELKVON_SOURCE_DIR) / "demo" / "door" / name, h.Path(name),
                  fs::copy_options::overwrite_existing);
  }
}

Screen PaintCallerScreen(std::string_view bytes, CallerSet set) {
  CallerTerminal terminal(set);
  terminal.ClearOnFormFeed();
  terminal.Feed(bytes);
  return terminal.AsScreen();
}

std::string TextAt(const Screen& screen, int row, int col, int length) {
  std::string text;
  for (int c = col; c < col + length; ++c) text.push_back(static_cast<char>(screen.At(row, c).ch));
  return text;
}

Prompt LastPrompt(const std::string& sent) {
  struct Mark {
    const char* text;
    Prompt prompt;
  };
  static const Mark kMarks[] = {{"uit Game: ", Prompt::kMenu},
                                {"Amount of Wager:", Prompt::kWager},
                                {"Would you like to see the Top Ten List?", Prompt::kTopTenOffer},
                                {"to Continue", Prompt::kPressEnter}};
  Prompt last = Prompt::kOther;
  size_t at = 0;
  bool found = false;
  for (const Mark& mark : kMarks) {
    const size_t pos = sent.rfind(mark.text);
    if (pos != std::string::npos && (!found || pos > at)) {
      at = pos;
      last = mark.prompt;
      found = true;
    }
  }
  return last;
}

namespace {

// One wait of the door: the answer is typed, and the responder puts itself
// back for the next wait. With nothing to type the clock moves on a second,
// so an unknown wait still reaches the door's own time-outs.
struct Responder {
  DoorHarness* h;
  std::function<std::string(Prompt)> answer;
  void operator()() const {
    const std::string bytes = answer(LastPrompt(h->port.sent));
    if (bytes.empty()) {
      h->Advance(1);
    } else {
      h->port.Type(bytes);
    }
    h->Then(*this);
  }
};

}  // namespace

void Answer(DoorHarness& h, std::function<std::string(Prompt)> answer) {
  h.Then(Responder{&h, std::move(answer)});
}

std::string PlayAHandAndQuit(PtyDoor& run) {
  struct Step {
    const char* type;  // sent once the step before it showed
    int row;
    const char* shows;
  };
  static const Step kSteps[] = {
      {"", 22, "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:"},
      {"b", 20, "Amount of Wager:"},
      {"10", 18, "Hands Played: 1"},
      {"", 22, "(Q)uit Game:"},
      {"q", 11, "Would you like to see the Top Ten List? [Y/n] >"},
  };
  size_t menus = 0;
  for (const Step& step : kSteps) {
    run.Send(step.type);
    // The menu of the next hand comes after the outcome's pause: the
    // second one sent, not the first still on the screen.
    const size_t menusWanted = std::string_view(step.shows) == "(Q)uit Game:" ? 2 : 0;
    const bool shown = run.WaitUntil(
        [&] {
          menus = Occurrences(run.received(), "uit Game: ");
          return menus >= menusWanted &&
                 PaintCallerScreen(run.received()).RowText(step.row).find(step.shows) !=
                     std::string::npos;
        },
        20);
    if (!shown) {
      std::string screen;
      const Screen painted = PaintCallerScreen(run.received());
      for (int row = 1; row <= 23; ++row) screen += painted.RowText(row) + "\n";
      return "never saw \"" + std::string(step.shows) + "\" on row " + std::to_string(step.row) +
             "; the caller's screen:\n" + screen;
    }
  }
  run.Send("n");
  return "";
}
