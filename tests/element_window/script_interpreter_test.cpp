// The element script language: programs and their effects on a recording host, the
// timing of lines, jumps and waits, the argument checks with their messages, and hostile
// scripts that must end with a clear message while the program goes on.
#include "element_window/script_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registries/component_data.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

// Records every effect as a line of text; components 1..types.size() with their types
// and names.
class TRecordingHost final : public TScriptHost {
 public:
  std::vector<std::uint8_t> types{ctText, ctImage, ctSound, ctText, ctScript};
  std::vector<std::string> names{"Question", "Map", "Bell", "Answer", "Run"};
  std::vector<std::string> effects;
  std::vector<std::string> errors;
  int armed = -1;  // the timer's interval, -1 off
  bool answerOk = true;
  std::int64_t playerPosition = 0;

  int ComponentCount() override { return static_cast<int>(types.size()); }
  std::uint8_t ComponentType(int n) override { return types.at(static_cast<std::size_t>(n - 1)); }
  std::string RegisteredName(int n) override { return names.at(static_cast<std::size_t>(n - 1)); }
  std::int32_t ElementCount() override { return 50; }
  int current = 0;  // the element window's current component
  int CurrentComponent() override { return current; }
  void ArmTimer(int ms) override { armed = ms; }
  void DisarmTimer() override { armed = -1; }
  bool ScriptErrorBox(const std::string& text) override {
    const std::size_t at = text.find("Error: ");
    errors.push_back(text.substr(at + 7, text.find("\r\n", at) - at - 7));
    return answerOk;
  }
  void ReportFailure(const std::string& text) override { effects.push_back("failure " + text); }
  void Dismiss() override { effects.push_back("dismiss"); }
  bool DisplayImage(int n, const std::string& m) override {
    effects.push_back("display " + std::to_string(n) + " " + m);
    return m != "Missing";
  }
  void GoToElement(std::int32_t e) override { effects.push_back("element " + std::to_string(e)); }
  void HideComponent(int n) override { effects.push_back("hide " + std::to_string(n)); }
  void ShowComponent(int n) override { effects.push_back("show " + std::to_string(n)); }
  void ToggleComponent(int n) override { effects.push_back("toggle " + std::to_string(n)); }
  void MoveComponent(int n, int x, int y) override {
    effects.push_back("move " + std::to_string(n) + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void StartLearning() override { effects.push_back("learn"); }
  void SetLevel(int l) override { effects.push_back("level " + std::to_string(l)); }
  void SetAccessMode(int m) override { effects.push_back("mode " + std::to_string(m)); }
  void SendMail(const std::string& a, const std::string& s, const std::string& t, const std::string& n) override {
    effects.push_back("mail " + a + "|" + s + "|" + t + "|" + n);
  }
  void Message(const std::string& t) override { effects.push_back("message " + t); }
  void ShowNavigation(bool on) override { effects.push_back(on ? "navigation on" : "navigation off"); }
  void ShowStatusBar(bool on) override { effects.push_back(on ? "status on" : "status off"); }
  void StartComponent(int n) override { effects.push_back("start " + std::to_string(n)); }
  void StopPlayers() override { effects.push_back("stop"); }
  void TextOut(int n, const std::string& t) override { effects.push_back("textout " + std::to_string(n) + " " + t); }
  void ShowTips() override { effects.push_back("tips"); }
  void OpenAddress(const std::string& a) override { effects.push_back("url " + a); }
  bool PlayerOpen(int) override { return true; }
  std::int64_t PlayerPosition(int) override { return playerPosition; }
};

class ScriptInterpreterTest : public ::testing::Test {
 protected:
  // Runs a script to its end (or until it waits with the timer off), at most `ticks`
  // ticks.
  void RunScript(const std::string& text, int ticks = 100) {
    script_.Load(text, 5);
    script_.Run();
    for (int i = 0; i < ticks && script_.Running() && host_.armed >= 0; ++i) script_.Tick();
  }

  test::TRecordingBoxes boxes_;
  TRecordingHost host_;
  TExerciseState exercise_;
  TScriptInterpreter script_{host_, exercise_};
};

// A program of one command, its effects and its script errors.
struct TProgramCase {
  const char* script;
  std::vector<std::string> effects;
  std::vector<std::string> errors;
};

TEST_F(ScriptInterpreterTest, CommandsHaveTheirEffectsAndTheirMessages) {
  const std::vector<TProgramCase> cases = {
      {"HIDE 3", {"hide 3"}, {}},
      {"hide Map", {"hide 2"}, {}},
      {"HIDE map", {"hide 1"}, {"Wrong HIDE parameter: \"map\""}},
      {"HIDE 0", {"hide 1"}, {"Wrong component in HIDE: 0"}},
      {"HIDE 7", {"hide 5"}, {"Component index out of range in HIDE: 7"}},
      {"HIDE 3 ;why", {"hide 3"}, {}},
      {"HIDE 3 now", {"hide 3"}, {"Too many parameters in HIDE"}},
      {"SHOW 1\nTOGGLE 4", {"show 1", "toggle 4"}, {}},
      {"MOVE 2 100 1501", {"move 2 100 10"}, {"Coordinate out of range in MOVE: 1501"}},
      {"MOVE 2 x 5", {"move 2 1 5"}, {"Wrong MOVE parameter: \"x\""}},
      {"TEXTOUT 1 'It`s done'", {"textout 1 It's done"}, {}},
      {"TEXTOUT 2 'x'", {}, {"Cannot use TEXTOUT on a non-text component"}},
      {"DISPLAY 2 'Old map'", {"display 2 Old map"}, {}},
      {"DISPLAY 2 Missing", {"display 2 Missing"}, {"Displayed image not in registry: Missing"}},
      {"DISPLAY 1 Map", {}, {"Non-image component in DISPLAY"}},
      {"ELEMENT 12", {"element 12"}, {}},
      {"TOPIC 51", {}, {"Too high TOPIC parameter: \"51\""}},
      {"LEVEL middle", {"level 2"}, {}},
      {"LEVEL expert", {}, {"Wrong LEVEL parameter: expert"}},
      {"MODE learn", {"mode 1"}, {}},
      {"MODE Full", {"mode 2"}, {}},
      {"MODE foo", {}, {"Wrong MODE parameter: foo"}},
      {"STATUS on\nSTATUS ON", {"status off", "status on"}, {}},
      {"NAVIGATION on", {"navigation on"}, {}},
      {"MESSAGE Well  done!", {"message Well  done!"}, {}},
      {"MAILTO a@b.org Hi 'Dear you' Ann", {"mail a@b.org|Hi|Dear you|Ann"}, {}},
      {"URL https://example.org/x", {"url https://example.org/x"}, {}},
      {"URL file:///etc/passwd", {}, {"Wrong URL parameter: \"file:///etc/passwd\""}},
      {"URL www.example.org", {"url http://www.example.org"}, {}},
      {"START 3\nSTOP", {"start 3", "stop"}, {}},
      {"START 1", {}, {"Component cannot be played: 1"}},
      {"DRAGTEXTMODE sideways", {}, {"Wrong argument: sideways"}},
      {"LEARN\nDISMISS\nTIPS", {"learn", "dismiss", "tips"}, {}},
      {"; a comment\nHIDEPROGRAM x y\nLABEL Here", {}, {}},
      {"FLY 3", {}, {"Unknown command FLY"}},
  };
  for (const TProgramCase& c : cases) {
    host_.effects.clear();
    host_.errors.clear();
    RunScript(c.script);
    EXPECT_EQ(host_.effects, c.effects) << c.script;
    EXPECT_EQ(host_.errors, c.errors) << c.script;
    EXPECT_FALSE(script_.Running()) << c.script;
  }
}

TEST_F(ScriptInterpreterTest, OneLinePerTickAndTheWaitsSetTheTimer) {
  script_.Load("HIDE 1\nHIDE 2\nHIDE 3", 5);
  script_.Run();
  // The first line at once, then one per tick; the tick after the last ends the script.
  EXPECT_EQ(host_.effects, std::vector<std::string>{"hide 1"});
  EXPECT_EQ(host_.armed, 1);
  script_.Tick();
  script_.Tick();
  EXPECT_EQ(host_.effects.size(), 3u);
  EXPECT_TRUE(script_.Running());
  script_.Tick();
  EXPECT_FALSE(script_.Running());

  // WAIT arms its interval, out-of-range values fall back with their messages.
  struct {
    const char* line;
    int ms;
    const char* error;
  } const waits[] = {{"WAIT 60000", 60000, nullptr},
                     {"WAIT 0", 1000, "WAIT parameter out of range: \"0\""},
                     {"WAIT 60001", 1000, "WAIT parameter out of range: \"60001\""},
                     {"WAIT soon", 500, "Wrong WAIT parameter: \"soon\""},
                     {"WAIT 99999999999999999999", 500, "Wrong WAIT parameter: \"99999999999999999999\""}};
  for (const auto& w : waits) {
    host_.errors.clear();
    script_.Load(std::string(w.line) + "\nHIDE 1", 5);
    script_.Run();
    EXPECT_EQ(host_.armed, w.ms) << w.line;
    EXPECT_EQ(host_.errors, w.error ? std::vector<std::string>{w.error} : std::vector<std::string>{}) << w.line;
    script_.Stop();
  }
  // A further token is reported after the argument's own message.
  for (const char* line : {"WAIT abc extra", "WAITFRAME 3 abc extra"}) {
    host_.errors.clear();
    script_.Load(std::string(line) + "\nHIDE 1", 5);
    script_.Run();
    const std::string word = std::string(line).substr(0, std::string(line).find(' '));
    ASSERT_GE(host_.errors.size(), 2u) << line;
    EXPECT_EQ(host_.errors[0], "Wrong " + word + " parameter: \"abc\"") << line;
    EXPECT_EQ(host_.errors[1], "Too many parameters in " + word) << line;
    script_.Stop();
  }

  // PLAY leaves the timer off until the play ends; WAITGRADE until the grade is shown.
  host_.effects.clear();
  script_.Load("PLAY 3\nWAITGRADE\nHIDE 4", 5);
  script_.Run();
  EXPECT_EQ(host_.armed, -1);
  EXPECT_TRUE(script_.WaitingForPlayer());
  script_.PlayerEnded();
  script_.Tick();  // WAITGRADE
  EXPECT_EQ(host_.armed, -1);
  EXPECT_EQ(exercise_.waitGradeComponent, 5);
  script_.GradeShown();
  EXPECT_EQ(host_.armed, 1);
  script_.Tick();
  EXPECT_EQ(host_.effects, (std::vector<std::string>{"start 3", "hide 4"}));
}

// WAITGRADE marks the wait with the script's component; a script started from a link has
// none and marks it with the current component (component 1 when there is none either),
// and the grade resumes it in every case.
TEST_F(ScriptInterpreterTest, WaitGradeFromALinkWaitsOnTheCurrentComponent) {
  struct {
    const char* line;
    int scriptComponent, current, marked;
    const char* error;  // the wait still runs after it
  } const cases[] = {{"WAITGRADE", 5, 3, 5, nullptr},
                     {"WAITGRADE", 0, 3, 3, nullptr},
                     {"WAITGRADE", 0, 0, 1, nullptr},
                     {"WAITGRADE ;graded", 5, 3, 5, nullptr},
                     {"WAITGRADE x", 5, 3, 5, "Too many parameters in WAITGRADE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.scriptComponent * 10 + c.current));
    host_.effects.clear();
    host_.errors.clear();
    host_.current = c.current;
    script_.Load(std::string(c.line) + "\nHIDE 4", c.scriptComponent);
    script_.Run();
    EXPECT_EQ(host_.armed, -1);
    EXPECT_EQ(exercise_.waitGradeComponent, c.marked);
    EXPECT_EQ(host_.errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    script_.GradeShown();
    EXPECT_EQ(exercise_.waitGradeComponent, 0);
    script_.Tick();
    EXPECT_EQ(host_.effects, std::vector<std::string>{"hide 4"});
    script_.Stop();
  }
}

TEST_F(ScriptInterpreterTest, GotoJumpsToLinesAndLabels) {
  struct {
    const char* script;
    std::vector<std::string> effects;
    std::vector<std::string> errors;
  } const cases[] = {
      {"GOTO 3\nHIDE 1\nHIDE 2", {"hide 2"}, {}},
      {"GOTO Start\nHIDE 1\nLABEL Start\nHIDE 2", {"hide 2"}, {}},
      {"GOTO start\nHIDE 1\nLABEL Start", {"hide 1"}, {"Wrong GOTO label: start"}},
      {"HIDE 1\nGOTO 99\nHIDE 2\nHIDE 3\nHIDE 4", {"hide 1", "hide 4"}, {"Wrong GOTO line: 99"}},
  };
  for (const auto& c : cases) {
    host_.effects.clear();
    host_.errors.clear();
    RunScript(c.script);
    EXPECT_EQ(host_.effects, c.effects) << c.script;
    EXPECT_EQ(host_.errors, c.errors) << c.script;
  }
  // GOTO 0 reports and goes to line 1: the script loops until it is stopped.
  host_.errors.clear();
  RunScript("GOTO 0", 10);
  EXPECT_TRUE(script_.Running());
  EXPECT_EQ(host_.errors.front(), "Wrong GOTO line: 0");
  script_.Stop();
  EXPECT_FALSE(script_.Running());
  EXPECT_EQ(script_.LineNo(), 1);
}

TEST_F(ScriptInterpreterTest, ExercisesAreSetUpByTheirCommands) {
  RunScript("HITTEST 2 [(0,0)(100,0)(0,100)]");
  EXPECT_EQ(exercise_.hitTestComponent, 2);
  ASSERT_EQ(exercise_.pointCount, 3);
  EXPECT_EQ(TestHitArea(exercise_, 10, 10), kExerciseGood);
  EXPECT_EQ(TestHitArea(exercise_, 50, 50), kExerciseGood);  // on the edge
  EXPECT_EQ(TestHitArea(exercise_, 80, 80), kExerciseFail);
  host_.errors.clear();
  RunScript("HITTEST 1 [(0,0)]");
  EXPECT_EQ(host_.errors, std::vector<std::string>{"Component 1 cannot be subject to hit test"});
  // Six points cannot be tested.
  exercise_.pointCount = 6;
  EXPECT_THROW(TestHitArea(exercise_, 1, 1), std::exception);

  // One picture, three labels and their rectangles.
  host_.types = {ctText, ctImage, ctText, ctText};
  host_.names = {"a", "b", "c", "d"};
  host_.errors.clear();
  RunScript("DRAGMATCH 2 [1, 3,4] [(0,0,50,20)(60,0,110,20)(0,30,50,50)]");
  EXPECT_TRUE(host_.errors.empty());
  ASSERT_EQ(exercise_.dragMatchMode, 1);
  EXPECT_EQ(exercise_.labelCount, 3);
  EXPECT_EQ(MatchLabelOnPicture(exercise_, 110, 210, 1, 100, 200), kExerciseNoGrade);
  EXPECT_EQ(MatchLabelOnPicture(exercise_, 170, 215, 3, 100, 200), kExerciseNoGrade);
  EXPECT_EQ(MatchLabelOnPicture(exercise_, 140, 250, 4, 100, 200), kExerciseGood);
  EXPECT_EQ(MatchLabelOnPicture(exercise_, 400, 400, 4, 100, 200), kExerciseFail);
  RunScript("DRAGMATCH 2 [1,3] [(0,0,50,20)]");
  EXPECT_EQ(host_.errors.back(), "Label-vs-Rectangle number mismatch: 1<>2");
  EXPECT_EQ(exercise_.dragMatchMode, 0);

  // Several pictures: a label dropped on another label's picture fails.
  RunScript("DRAGMATCH [1,3] [2,2]");
  ASSERT_EQ(exercise_.dragMatchMode, 2);
  EXPECT_EQ(MatchLabelOnPictures(exercise_, 1, [](int i) { return i == 0; }), kExerciseNoGrade);
  EXPECT_EQ(MatchLabelOnPictures(exercise_, 3, [](int i) { return i == 1; }), kExerciseGood);
  EXPECT_EQ(MatchLabelOnPictures(exercise_, 4, [](int) { return true; }), kExerciseFail);
  RunScript("DRAGTEXTMODE opaque");
  EXPECT_FALSE(exercise_.dragTextMode);
}

TEST_F(ScriptInterpreterTest, HostileScriptsEndWithAMessageAndTheInterpreterGoesOn) {
  // A loop without a wait runs one line per tick of the timer, so the program stays
  // responsive between its lines: it goes on until it is stopped.
  script_.Load("LABEL Top\nGOTO Top", 5);
  script_.Run();
  for (int i = 0; i < 200000; ++i) {
    ASSERT_EQ(host_.armed, 1) << "tick " << i;
    script_.Tick();
  }
  EXPECT_TRUE(script_.Running());
  EXPECT_TRUE(host_.effects.empty());
  script_.Stop();
  EXPECT_EQ(host_.armed, -1);
  // A loop that waits is an animation: it goes on.
  host_.effects.clear();
  script_.Load("LABEL Top\nWAIT 5\nGOTO Top", 5);
  script_.Run();
  for (int i = 0; i < 150000; ++i) script_.Tick();
  EXPECT_TRUE(script_.Running());
  EXPECT_TRUE(host_.effects.empty());
  script_.Stop();

  // Deeply nested and huge arguments are read as bad lists or numbers, never crash.
  host_.errors.clear();
  RunScript("HITTEST 2 " + std::string(100000, '[') + std::string(100000, '(') + "\nMOVE 2 " +
            std::string(5000, '9') + " 1e999\nHIDE -99999999999999999999999");
  EXPECT_EQ(exercise_.pointCount, 0);
  EXPECT_EQ(host_.errors.size(), 3u);
  // A script too long to search for a label: the GOTO fails and the script pauses.
  std::string longScript = "GOTO Nowhere\n";
  for (int i = 0; i < 300; ++i) longScript += "HIDE 1\n";
  boxes_.shown.clear();
  RunScript(longScript);
  EXPECT_TRUE(script_.Running());
  EXPECT_EQ(host_.armed, -1);
  EXPECT_EQ(boxes_.Count("MsgDialogError"), 1);
  EXPECT_NE(boxes_.LastText().find("Cannot execute: GOTO Nowhere"), std::string::npos);
  script_.Stop();
  // An empty line has no command: reported, the script pauses there.
  boxes_.shown.clear();
  RunScript("HIDE 1\n   \nHIDE 2");
  EXPECT_TRUE(script_.Running());
  EXPECT_NE(boxes_.LastText().find("Cannot execute: "), std::string::npos);
  script_.Stop();
  // Cancel in the error box stops the script.
  host_.answerOk = false;
  RunScript("FLY\nHIDE 1");
  EXPECT_FALSE(script_.Running());
  // After all of that the next script runs normally.
  host_.answerOk = true;
  host_.effects.clear();
  RunScript("SHOW 2");
  EXPECT_EQ(host_.effects, std::vector<std::string>{"show 2"});
}

}  // namespace
}  // namespace qv
