// The element script language (see script_interpreter.h).
#include "element_window/script_interpreter.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/regression.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

// ---- Exercises ---------------------------------------------------------------------------------

void TExerciseState::ClearForNewElement() {
  // Only the switches that turn an exercise on are reset here. The labels, pictures, points and
  // their counts keep their old values, which is why code using them has to look at the mode or
  // the component number first.
  dragMatchMode = 0;
  matched.fill(false);
  hitTestComponent = 0;
  // Zero also ends a pending WAITGRADE: GradeShown returns at once on 0 and no longer resumes the
  // script.
  waitGradeComponent = 0;
}

// A list that is too long throws instead of giving a grade, so a caller must be ready for the
// exception. The points array has room for 20, so a stored list can be longer than this test
// takes.
std::uint8_t TestHitArea(const TExerciseState& state, int x, int y) {
  if (state.pointCount > 5) throw std::runtime_error("A hit area has at most 5 points");
  return PointInPolygon(x, y, state.points, state.pointCount) ? kExerciseGood : kExerciseFail;
}

// Grades one drop and updates the progress in state.matched. With labels 7, 8, 7 and three
// rectangles, dropping 7 on the third rectangle marks entries 0 and 2 and returns 255, as entry 1
// is still open; dropping 8 on the second rectangle then returns 4. A drop outside the label's own
// rectangles returns 2.
std::uint8_t MatchLabelOnPicture(TExerciseState& state, int x, int y, int label, int pictureLeft, int pictureTop) {
  // The count is capped at the array size because it bounds the loops over labels and matched
  // below.
  const int entries = std::min<int>(state.labelCount, TExerciseState::kMaxLabels);
  // The label loses its earlier match before the new drop is tested, so dragging a correctly
  // placed label away undoes that match.
  for (int i = 0; i < entries; ++i)
    if (state.labels[i] == label) state.matched[i] = false;
  // Two points make one rectangle, and rectangle j belongs to label j. Six points with three
  // labels give three rectangles.
  const int rectangles = std::min<int>(state.pointCount / 2, entries);
  // Accepts the two bounds in either order, so a rectangle may be given by any pair of opposite
  // corners. Points on the edge count as inside.
  const auto between = [](int v, int a, int b) { return (a <= v && v <= b) || (b <= v && v <= a); };
  for (int j = 0; j < rectangles; ++j) {
    if (state.labels[j] != label) continue;
    const TPoint& p1 = state.points[2 * j];
    const TPoint& p2 = state.points[2 * j + 1];
    // Rectangles are stored relative to the picture. With pictureLeft 100 and corners at 10 and
    // 50, a drop matches horizontally from 110 to 150.
    if (between(x, pictureLeft + p1.x, pictureLeft + p2.x) && between(y, pictureTop + p1.y, pictureTop + p2.y)) {
      // A label may occur more than once in the list; one hit settles all its entries, so the
      // player need not drop it on each rectangle.
      for (int i = 0; i < entries; ++i)
        if (state.labels[i] == label) state.matched[i] = true;
      for (int i = 0; i < rectangles; ++i)
        if (!state.matched[i]) return kExerciseNoGrade;
      return kExerciseGood;
    }
  }
  return kExerciseFail;
}

// ---- Loading, running, stopping -------------------------------------------------------------------

void TScriptInterpreter::Load(const std::string& text, int component) {
  lines_ = SplitLines(text);
  // Line numbers count from 1, while lines_ is indexed from 0. Loading does not touch running_;
  // only Run starts the script.
  lineNo_ = 1;
  component_ = component;
}

void TScriptInterpreter::Run() {
  host_.ClearStatusHint();
  // Must be set before the first line runs, because both the timer and the step to the next line
  // depend on it. The line number is not reset here: Run starts wherever Load or Stop left it.
  running_ = true;
  ExecuteLine();
}

void TScriptInterpreter::Tick() {
  if (!running_) return;
  // Makes the timer one-shot. The command about to run decides whether it is armed again, so a
  // waiting command simply leaves it off.
  host_.DisarmTimer();
  ExecuteLine();
}

void TScriptInterpreter::Stop() {
  try {
    // Both flags go down before the host is called, so the script counts as stopped even if one of
    // those calls throws. A later Tick, PlayerEnded or GradeShown then does not continue it.
    running_ = false;
    waitForPlayer_ = false;
    host_.DisarmTimer();
    host_.SetButtonRunning(component_, false);
    lineNo_ = 1;
  } catch (const std::exception& e) {
    ReportException("Error stopping the script", &e);
  }
}

void TScriptInterpreter::PlayerEnded() {
  // Ignores the end of a player that the script is not waiting for, such as one begun with START.
  if (!waitForPlayer_) return;
  waitForPlayer_ = false;
  if (running_) Continue();
}

void TScriptInterpreter::GradeShown() {
  if (exercise_.waitGradeComponent == 0) return;
  // The mark is cleared even when the script has been stopped in the meantime; only the
  // continuation depends on running_.
  exercise_.waitGradeComponent = 0;
  if (running_) Continue();
}

void TScriptInterpreter::ExecuteLine() {
  try {
    // The block is checked before each line, so switching it on ends a running script at its next
    // step. Running past the last line is the normal end of a script.
    if (host_.PlayersBlocked() || lineNo_ > static_cast<int>(lines_.size())) {
      Stop();
      return;
    }
    ExecuteCommand(lines_[static_cast<std::size_t>(lineNo_ - 1)]);
    // The step comes after the command, which may already have armed the timer. ArmTimer must
    // therefore not run the next line from inside the call, or the same line would run again.
    // After a Stop the number stays as Stop set it.
    if (running_) ++lineNo_;
  } catch (const std::exception& e) {
    ReportException("Cannot execute script line", &e);
  }
}

// Shows the message and returns to the caller whether or not the player goes on. Cancel stops the
// script, but the command that called still finishes with its fallback value, so code that arms
// the timer afterwards has to test running_ again.
void TScriptInterpreter::Error(const std::string& message) {
  const std::string command = current_.empty() ? "(unknown)" : current_;
  // The text is built before a possible Stop, because ScriptComponent gives 0 and the line number
  // returns to 1 once the script is stopped.
  const std::string text = "Script error!\r\nCommand: " + command + "\r\nError: " + message +
                           "\r\nScript component: #" + IntToStr(ScriptComponent()) + "\r\nScript line: #" +
                           IntToStr(lineNo_);
  if (!host_.ScriptErrorBox(text)) Stop();
}

// ---- Arguments ---------------------------------------------------------------------------------------

int TScriptInterpreter::ComponentArg(const std::string& command, const std::string& token) {
  try {
    const int count = host_.ComponentCount();
    // A whole number is taken as an index before names are compared, so a component whose name is
    // a number cannot be reached by that name.
    if (const std::optional<std::int32_t> number = WholeNumberOf(token)) {
      if (*number < 1) {
        Error("Wrong component in " + command + ": " + IntToStr(*number));
        return count > 0 ? 1 : 0;
      }
      if (*number > count) {
        Error("Component index out of range in " + command + ": " + IntToStr(*number));
        return count;
      }
      return *number;
    }
    // The comparison is exact, capitals included, and the lowest component number wins when a name
    // occurs twice.
    for (int n = 1; n <= count; ++n)
      if (!token.empty() && host_.RegisteredName(n) == token) return n;
    Error("Wrong " + command + " parameter: \"" + token + "\"");
    return count > 0 ? 1 : 0;
  } catch (const std::exception&) {
    ReportError("Error determining component number\n   " + command + "\n   " + token);
    // Reached when a host call throws. The 0 makes the command skip its effect instead of acting
    // on a guessed component.
    return 0;
  }
}

// Accepts 0 to 1500. The fallbacks lie inside that range, 1 for a token that is no number and 10
// for one out of range, so MOVE can still be carried out after the message.
int TScriptInterpreter::CoordinateArg(const std::string& command, const std::string& token) {
  const std::optional<std::int32_t> number = WholeNumberOf(token);
  if (!number) {
    Error("Wrong " + command + " parameter: \"" + token + "\"");
    return 1;
  }
  if (*number < 0 || *number > 1500) {
    Error("Coordinate out of range in " + command + ": " + IntToStr(*number));
    return 10;
  }
  return *number;
}

std::int32_t TScriptInterpreter::ElementArg(const std::string& command, const std::string& token) {
  const std::optional<std::int32_t> number = WholeNumberOf(token);
  if (!number) {
    Error("Wrong " + command + " parameter: \"" + token + "\"");
    // Zero tells ELEMENT and TOPIC not to move, as they act only on a number above 0.
    return 0;
  }
  if (*number > host_.ElementCount()) {
    Error("Too high " + command + " parameter: \"" + token + "\"");
    return 0;
  }
  return *number;
}

void TScriptInterpreter::CheckNoMore(const std::string& command, std::string& rest) {
  // Only the first remaining token is looked at: "; note" passes, while "x ; note" is reported.
  // The token is taken out of rest, so the check can be made once per command.
  const std::string more = ExtractToken(rest, ' ');
  if (!more.empty() && more[0] != ';') Error("Too many parameters in " + command);
}

bool TScriptInterpreter::Playable(int n) {
  const std::uint8_t type = host_.ComponentType(n);
  return type == ctSound || type == ctVideo || type == ctScript || type == ctBinary;
}

// ---- Commands ----------------------------------------------------------------------------------------

void TScriptInterpreter::ExecuteCommand(const std::string& line) {
  current_ = line;
  std::string rest = line;
  // The command word is matched without regard to capitals. Each branch takes its arguments from
  // the front of rest, so the order of the ExtractToken calls is the order of the parameters.
  const std::string command = UpperCase(ExtractToken(rest, ' '));
  const bool waits = command == "PLAY" || command == "UPLAY" || command == "WAIT" || command == "WAITGRADE";
  // Commands that wait leave the timer alone, and something else must continue the script: the
  // WAIT timer, PlayerEnded or GradeShown. WAITFRAME is not among them because it polls, running
  // again at each tick.
  rearm_ = !waits;
  try {
    if (command.empty()) throw std::runtime_error("The line holds no command");
    if (command[0] == ';') {
      // A comment.
    } else if (command == "DISMISS") {
      host_.Dismiss();
    } else if (command == "DISPLAY") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      const std::string member = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      if (n > 0) {
        if (host_.ComponentType(n) != ctImage)
          Error("Non-image component in DISPLAY");
        else if (!host_.DisplayImage(n, member))
          Error("Displayed image not in registry: " + member);
      }
    } else if (command == "DRAGMATCH") {
      DragMatch(rest);
    } else if (command == "DRAGTEXTMODE") {
      // The keyword is compared in capitals; a wrong one is shown as written.
      const std::string word = ExtractToken(rest, ' ');
      const std::string key = UpperCase(word);
      CheckNoMore(command, rest);
      if (key == "TRANSPARENT") exercise_.dragTextMode = true;
      else if (key == "OPAQUE") exercise_.dragTextMode = false;
      else Error("Wrong argument: " + word);
    } else if (command == "ELEMENT" || command == "TOPIC") {
      const std::string token = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      const std::int32_t element = ElementArg(command, token);
      if (element > 0) {
        // The script is stopped before the element changes. Stop clears running_, so neither the
        // rearming below nor the step in ExecuteLine takes place for the old script.
        Stop();
        host_.GoToElement(element);
      }
    } else if (command == "FONT") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      const std::string member = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      if (n > 0) {
        const std::uint8_t type = host_.ComponentType(n);
        if (type != ctText && type != ctSpell && type != ctSound)
          Error("Non-text component in FONT");
        else if (!host_.ShowFont(n, member))
          Error("Font not in registry in FONT");
      }
    } else if (command == "FRAME") {
      const std::string target = ExtractToken(rest, ' ');
      int n = 0;
      // The background keeps n at 0, which is the number DrawFrame takes for it.
      if (UpperCase(target) != "BACKGROUND") n = ComponentArg(command, target);
      const std::string member = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      if (n > 0 && host_.ComponentType(n) != ctImage && host_.ComponentType(n) != ctVideo) {
        Error("Component not of display type in FRAME");
      } else if (n > 0 || UpperCase(target) == "BACKGROUND") {
        const std::string failure = host_.DrawFrame(n, member);
        if (!failure.empty()) Error(failure);
      }
    } else if (command == "GOTO") {
      GoTo(ExtractToken(rest, ' '));
    } else if (command == "HIDE" || command == "SHOW" || command == "TOGGLE" || command == "TRANSLATE" ||
               command == "UPLAY") {
      const std::string token = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      const int n = ComponentArg(command, token);
      if (n > 0) {
        if (command == "HIDE") host_.HideComponent(n);
        else if (command == "SHOW") host_.ShowComponent(n);
        else if (command == "TOGGLE") host_.ToggleComponent(n);
        else if (command == "TRANSLATE") {
          const std::uint8_t type = host_.ComponentType(n);
          if (type != ctText && type != ctSpell && type != ctSound)
            Error("Component does not contain text to translate");
          else
            host_.Translate(n);
        }
      }
    } else if (command == "HIDEPROGRAM" || command == "SHOWPROGRAM" || command == "LABEL") {
      // Accepted; a label only marks a target of GOTO.
    } else if (command == "HITTEST") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      const std::string points = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      if (n > 0) {
        if (host_.ComponentType(n) != ctImage) {
          Error("Component " + IntToStr(n) + " cannot be subject to hit test");
        } else {
          // Stored only after the type check, so a refused HITTEST leaves the earlier hit test in
          // place.
          exercise_.hitTestComponent = static_cast<std::uint8_t>(n);
          exercise_.pointCount = TextToPointArray(points, exercise_.points);
        }
      }
    } else if (command == "LEARN") {
      CheckNoMore(command, rest);
      host_.StartLearning();
    } else if (command == "LEVEL") {
      // The keyword is compared in capitals; a wrong one is shown as written.
      const std::string word = ExtractToken(rest, ' ');
      const std::string key = UpperCase(word);
      CheckNoMore(command, rest);
      static const char* const kLevels[] = {"BEGINNER", "BASIC", "MIDDLE", "PROFESSIONAL"};
      int level = -1;
      for (int i = 0; i < 4; ++i)
        if (key == kLevels[i]) level = i;
      if (level < 0) Error("Wrong LEVEL parameter: " + word);
      else host_.SetLevel(level);
    } else if (command == "MAILTO") {
      const std::string address = ExtractToken(rest, ' ');
      const std::string subject = ExtractToken(rest, ' ');
      const std::string text = ExtractToken(rest, ' ');
      const std::string name = ExtractToken(rest, ' ');
      // Missing arguments go to the host as empty strings. An empty fourth token means the line
      // has already ended, so there is nothing further to check.
      if (!name.empty()) CheckNoMore(command, rest);
      host_.SendMail(address, subject, text, name);
    } else if (command == "MESSAGE") {
      // Everything after the blank that follows the command word.
      std::string text = line;
      // The text is cut from the raw line, not from tokens, so repeated blanks and semicolons
      // survive. For "MESSAGE Hello  you" the blank is at index 7 and the message starts at index
      // 8.
      const std::size_t word = text.find_first_not_of(' ');
      const std::size_t blank = word == std::string::npos ? std::string::npos : text.find(' ', word);
      text = blank == std::string::npos ? std::string() : text.substr(blank + 1);
      host_.Message(text);
    } else if (command == "MODE") {
      const std::string word = ExtractToken(rest, ' ');
      const std::string key = UpperCase(word);
      CheckNoMore(command, rest);
      if (key == "READ") host_.SetAccessMode(0);
      else if (key == "LEARN") host_.SetAccessMode(1);
      else if (key == "FULL") host_.SetAccessMode(2);
      else Error("Wrong MODE parameter: " + word);
    } else if (command == "MOVE") {
      // The arguments are read in separate statements because C++ does not fix the order in which
      // the arguments of one call are evaluated, and each ExtractToken shortens rest.
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      const int x = CoordinateArg(command, ExtractToken(rest, ' '));
      const int y = CoordinateArg(command, ExtractToken(rest, ' '));
      CheckNoMore(command, rest);
      if (n > 0) host_.MoveComponent(n, x, y);
    } else if (command == "NAVIGATION") {
      const std::string word = UpperCase(ExtractToken(rest, ' '));
      CheckNoMore(command, rest);
      host_.ShowNavigation(word == "ON");
    } else if (command == "PLAY" || command == "START") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      if (n > 0) {
        if (!Playable(n)) {
          Error("Component cannot be played: " + IntToStr(n));
        } else {
          // Set before the start, so that an end reported during StartComponent already finds the
          // script waiting. START clears the flag and the script goes on while the player runs.
          waitForPlayer_ = command == "PLAY";
          host_.StartComponent(n);
        }
      }
    } else if (command == "STATUS") {
      const std::string word = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      host_.ShowStatusBar(word == "ON");
    } else if (command == "STOP") {
      CheckNoMore(command, rest);
      host_.StopPlayers();
    } else if (command == "TEXTOUT") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      std::string text = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      // A backquote in the script stands for an apostrophe: it`s is shown as it's.
      for (char& c : text)
        if (c == '`') c = '\'';
      if (n > 0) {
        const std::uint8_t type = host_.ComponentType(n);
        if (type != ctText && type != ctSound && type != ctRTF && type != ctHTML)
          Error("Cannot use TEXTOUT on a non-text component");
        else
          host_.TextOut(n, text);
      }
    } else if (command == "TIPS") {
      CheckNoMore(command, rest);
      host_.ShowTips();
    } else if (command == "URL") {
      const std::string address = ExtractToken(rest, ' ');
      CheckNoMore(command, rest);
      // Only web and mail addresses: a script never opens a file or starts a program. A
      // web address may leave out its "http://" ("www.example.com").
      const std::string upper = UpperCase(address);
      // Calling rfind with position 0 tests for a prefix only. The capitals serve the comparison;
      // the host gets the address as written.
      if (upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 || upper.rfind("MAILTO:", 0) == 0)
        host_.OpenAddress(address);
      else if (upper.rfind("WWW.", 0) == 0 && upper.size() > 4)
        host_.OpenAddress("http://" + address);
      else
        Error("Wrong URL parameter: \"" + address + "\"");
    } else if (command == "WAIT") {
      const std::string token = ExtractToken(rest, ' ');
      int ms = 0;
      const std::optional<std::int32_t> number = WholeNumberOf(token);
      if (!number) {
        // After a wrong argument the script still pauses for a moment, 500 ms here and 1000 ms
        // when out of range, provided the player chose to go on.
        Error("Wrong WAIT parameter: \"" + token + "\"");
        ms = 500;
      } else if (*number < 1 || *number > 60000) {
        Error("WAIT parameter out of range: \"" + token + "\"");
        ms = 1000;
      } else {
        ms = *number;
      }
      // Further tokens are reported after the argument's own message.
      CheckNoMore(command, rest);
      // The messages above may have stopped the script. Arming the timer then would undo Stop's
      // disarming, and Tick returns before it disarms when nothing is running.
      if (running_) host_.ArmTimer(ms);
    } else if (command == "WAITFRAME") {
      const int n = ComponentArg(command, ExtractToken(rest, ' '));
      const std::string token = ExtractToken(rest, ' ');
      std::int64_t frame = 1;
      if (const std::optional<std::int32_t> number = WholeNumberOf(token)) frame = *number;
      else Error("Wrong WAITFRAME parameter: \"" + token + "\"");
      CheckNoMore(command, rest);
      if (n > 0) {
        if (!host_.PlayerOpen(n)) {
          Error("Device is closed");
        } else if (host_.PlayerPosition(n) < frame) {
          --lineNo_;  // the same line again at the next tick
        }
      }
    } else if (command == "WAITGRADE") {
      CheckNoMore(command, rest);
      // The script's own component, or the current one for a script started from a link;
      // with neither, component 1 still marks the wait, so that the grade resumes it.
      int waiting = component_ > 0 ? component_ : host_.CurrentComponent();
      // The field is one byte and 0 means no wait. A number such as 256 would be stored as 0, and
      // GradeShown would then never resume the script.
      if (waiting <= 0 || waiting > 255) waiting = 1;
      exercise_.waitGradeComponent = static_cast<std::uint8_t>(waiting);
    } else {
      Error("Unknown command " + command);
    }
    // Stop may have run inside the command, through ELEMENT or a cancelled error box, so running_
    // is tested before the next line is scheduled.
    if (rearm_ && running_) Continue();
  } catch (const std::exception& e) {
    // The script stays paused until it is stopped.
    ReportException("Cannot execute: " + line, &e);
  }
}

void TScriptInterpreter::GoTo(const std::string& token) {
  const std::string argument = token.substr(0, 20);
  const int count = static_cast<int>(lines_.size());
  int target = 0;
  if (const std::optional<std::int32_t> number = WholeNumberOf(argument)) {
    target = *number;
  } else {
    // The limit applies to labels only; a numeric target works in a script of any length. The
    // exception ends in ExecuteCommand's handler, which does not arm the timer.
    if (count > kLabelSearchLines) throw std::runtime_error("The script is too long to search for a label");
    // The search starts at the top of the script and ends at the first match, so of two equal
    // labels the upper one is the target.
    for (int i = 0; i < count && target == 0; ++i) {
      const std::string& text = lines_[static_cast<std::size_t>(i)];
      // Skips six characters, the length of "LABEL" and one blank. A label is therefore found only
      // if the command starts in the first column with a single blank after it. The name is
      // compared with capitals as written.
      std::string after = text.size() > 6 ? text.substr(6) : std::string();
      if (ExtractToken(after, ' ') == argument) target = i + 1;
    }
    if (target == 0) {
      Error("Wrong GOTO label: " + argument);
      return;
    }
  }
  if (target < 1) {
    Error("Wrong GOTO line: " + argument);
    target = 1;
  } else if (target > count) {
    Error("Wrong GOTO line: " + argument);
    target = count;
  }
  lineNo_ = target - 1;
}

void TScriptInterpreter::DragMatch(std::string& rest) {
  const std::string command = "DRAGMATCH";
  std::string first = ExtractToken(rest, ' ');
  // Progress from an earlier exercise is dropped first, even if the new command turns out to be
  // wrong.
  exercise_.matched.fill(false);
  // An opening bracket selects the form with several pictures, where label i belongs to picture i.
  // Otherwise the first argument is the one picture whose rectangles follow.
  if (!first.empty() && first[0] == '[') {
    const std::string pictures = ExtractToken(rest, ' ');
    exercise_.labels.fill(0);
    exercise_.pictures.fill(0);
    const int labels = TextToIntArray(first, exercise_.labels);
    TextToIntArray(pictures, exercise_.pictures);
    // The count must fit the ten entries of the arrays before it is stored, since the grading
    // loops run up to it.
    if (labels < 1 || labels > TExerciseState::kMaxLabels) throw std::runtime_error("Wrong number of labels");
    exercise_.labelCount = static_cast<std::uint8_t>(labels);
    exercise_.dragMatchMode = 2;
  } else {
    const int picture = ComponentArg(command, first);
    if (picture <= 0) return;
    exercise_.pictures.fill(0);
    exercise_.pictures[0] = picture;
    exercise_.dragMatchMode = 1;
    if (host_.ComponentType(picture) != ctImage) {
      Error("Component " + IntToStr(picture) + " cannot be subject to drag-and-match test");
      // Mode 1 was set above, so it is taken back here to leave no exercise active on a component
      // that is not an image.
      exercise_.dragMatchMode = 0;
      return;
    }
    // The label list runs to the next "]".
    const std::size_t start = rest.find_first_not_of(' ');
    rest.erase(0, start == std::string::npos ? rest.size() : start);
    // Searching for the bracket instead of taking a token allows blanks inside the list. In "[3 5]
    // ..." the bracket is at index 4, so five characters form the list and the rest begins after
    // them. Without a bracket the whole remainder is read as labels and no rectangles are left.
    const std::size_t close = rest.find(']');
    const std::string labelText = close == std::string::npos ? rest : rest.substr(0, close + 1);
    rest.erase(0, close == std::string::npos ? rest.size() : close + 1);
    exercise_.labels.fill(0);
    const int labels = TextToIntArray(labelText, exercise_.labels);
    if (labels < 1 || labels > TExerciseState::kMaxLabels) {
      exercise_.dragMatchMode = 0;
      throw std::runtime_error("Wrong number of labels");
    }
    exercise_.labelCount = static_cast<std::uint8_t>(labels);
    exercise_.pointCount = TextToRectArray(ExtractToken(rest, ' '), exercise_.points);
    const int rectangles = exercise_.pointCount / 2;
    // MatchLabelOnPicture pairs labels and rectangles by position, so the numbers must agree:
    // three labels need six points. A mismatch turns the exercise off.
    if (rectangles != labels) {
      Error("Label-vs-Rectangle number mismatch: " + IntToStr(rectangles) + "<>" + IntToStr(labels));
      exercise_.dragMatchMode = 0;
    }
  }
  const std::string more = ExtractToken(rest, ' ');
  if (!more.empty() && more[0] != ';') Error("Too many parameters in " + command);
}

}  // namespace qv
