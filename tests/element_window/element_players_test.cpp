// The players of an element's sound and video components, on players whose position the
// test moves: opening on display, one file in one player, extracts, continuous play,
// autoplay, blocked players and a script waiting for the end of a sound.
#include "element_window/element_players.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/element_scripts.h"
#include "element_window/media_extract.h"
#include "element_window/player_links.h"
#include "element_window/player_panels.h"
#include "element_window/element_window_fixture.h"
#include "element_window/media_paste.h"
#include "foundation/reporting.h"
#include "element_window/script_interpreter.h"
#include "registries/member_files.h"

namespace qv::test {
namespace {

class TFakePlayer final : public TMediaPlayer {
 public:
  TFakePlayer(std::vector<std::string>& log, const std::string& refused) : log_(log), refused_(refused) {}
  bool Open(const std::string& path) override {
    if (!refused_.empty() && path == refused_) return false;
    log_.push_back("open " + std::to_string(id));
    file_ = path;
    open_ = true;
    return true;
  }
  std::string FileName() const override { return file_; }
  void Close() override {
    if (open_) log_.push_back("close " + std::to_string(id));
    open_ = false;
    playing_ = false;
    file_.clear();
  }
  bool IsOpen() const override { return open_; }
  void Play(bool rewind) override {
    if (rewind) position_ = 0;
    log_.push_back("play " + std::to_string(id) + " at " + std::to_string(position_));
    playing_ = true;
  }
  void Pause() override { playing_ = !playing_; }
  void Stop() override {
    if (playing_) log_.push_back("stop " + std::to_string(id));
    playing_ = false;
  }
  bool IsPlaying() const override { return playing_; }
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t ms) override { position_ = ms; }
  std::int64_t Length() const override { return 1000; }
  void SetOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }
  void SetEndPosition(std::int64_t ms) override { end = ms; }
  // The play reaches its end (the extract's end when one is set).
  void Reach() {
    position_ = end > 0 ? end : Length();
    playing_ = false;
    if (onEnd_) onEnd_();
  }

  int id = 0;
  std::int64_t end = 0;

 private:
  std::vector<std::string>& log_;
  const std::string& refused_;
  std::string file_;
  bool open_ = false;
  bool playing_ = false;
  std::int64_t position_ = 0;
  std::function<void()> onEnd_;
};

class ElementPlayers : public ElementWindowTest {
 public:
  void SetUp() override {
    previous_ = SetMediaPlayerMaker([this](bool) {
      auto player = std::make_unique<TFakePlayer>(log, refusedFile);
      player->id = ++made_;
      return player;
    });
    ElementWindowTest::SetUp();
  }
  void TearDown() override {
    ElementWindowTest::TearDown();
    SetMediaPlayerMaker(previous_);
  }
  std::int32_t Sound(const std::string& name) {
    const std::string file = home.File(name);
    WriteBytes(file, "RIFF....WAVEfmt ");
    boxes.inputs.push_back(name);
    return ImportRegistryFile(db, *db.GetRegistry(rkSound), file, "", false, true, 0);
  }
  // An element of sound components (member, Play At mask) and, with `script`, a script
  // component after them.
  std::int32_t AddSounds(const std::vector<std::pair<std::int32_t, std::uint8_t>>& sounds, bool autoplay = true) {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    int k = 0;
    for (const auto& [member, playAt] : sounds) {
      data.NewComponent(++k, ctSound);
      data.SetSoundMember(k, member);
      data.SetPlayAt(k, playAt);
    }
    data.SetAutoPlay(autoplay);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  TFakePlayer& Player(int n) { return *static_cast<TFakePlayer*>(window->Players().GetPlayer(n)); }

  std::vector<std::string> log;
  // A file every player refuses to open.
  std::string refusedFile;

 private:
  TMediaPlayerMaker previous_;
  int made_ = 0;
};

TEST_F(ElementPlayers, DisplayOpensThePlayersAndOneFileStaysInOnePlayer) {
  const std::int32_t bell = Sound("bell.wav");
  const std::int32_t n = AddSounds({{bell, 0}, {bell, 0}, {Sound("gong.wav"), 0}}, false);
  window->GoToElement(n);
  TElementPlayers& players = window->Players();
  // Both components of the bell cannot hold it: the second open closed the first.
  EXPECT_EQ(log, (std::vector<std::string>{"open 1", "close 1", "open 2", "open 3"}));
  EXPECT_FALSE(players.HasOpenPlayer(1));
  log.clear();
  window->PlayComponent(1, true);
  EXPECT_EQ(log, (std::vector<std::string>{"close 2", "open 1", "play 1 at 0"}));
  EXPECT_TRUE(players.IsBusy(1));
  // Playing another stops the first.
  log.clear();
  window->PlayComponent(3, false);
  EXPECT_EQ(log, (std::vector<std::string>{"stop 1", "play 3 at 0"}));
  window->StopPlayers();
  EXPECT_FALSE(players.IsBusy(3));
}

// The rule holds across the program: a component that opens its file closes the player of
// another window (the registry window's, the template window's) that holds it, and such a
// window opening the file takes it from the component; a player of another file stays open.
TEST_F(ElementPlayers, OneFileStaysInOnePlayerOfTheWholeProgram) {
  const std::int32_t n = AddSounds({{Sound("bell.wav"), 0}, {Sound("gong.wav"), 0}}, false);
  window->GoToElement(n);
  TElementPlayers& players = window->Players();
  const std::string bell = Player(1).FileName(), gong = Player(2).FileName();
  players.ClosePlayers();
  // Two players of another window, made as every player of the program is.
  std::unique_ptr<TMediaPlayer> elsewhere = MakeMediaPlayer(false), other = MakeMediaPlayer(false);
  ASSERT_TRUE(elsewhere->Open(bell));
  ASSERT_TRUE(other->Open(gong));
  window->PlayComponent(1, true);
  EXPECT_TRUE(players.IsBusy(1));
  EXPECT_FALSE(elsewhere->IsOpen());
  EXPECT_TRUE(other->IsOpen());
  // The other window takes the file back the same way.
  CloseOtherPlayersOf(bell, elsewhere.get());
  ASSERT_TRUE(elsewhere->Open(bell));
  EXPECT_FALSE(players.HasOpenPlayer(1));
  EXPECT_TRUE(other->IsOpen());
}

TEST_F(ElementPlayers, AnExtractPlaysItsPartAndContinuousPlayRepeatsIt) {
  const std::int32_t n = AddSounds({{Sound("bell.wav"), 0}}, false);
  window->GoToElement(n);
  TElementPlayers& players = window->Players();
  // An end beyond the file's length is cut to it and stored.
  players.SetExtraction(1, 200, 5000);
  window->PlayComponent(1, true);
  std::int32_t start = 0, end = 0;
  players.GetExtraction(1, start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(200, 1000));
  EXPECT_EQ(log.back(), "play 1 at 200");

  players.SetExtraction(1, 100, 300);
  players.ToggleContinuous(1);
  log.clear();
  window->PlayComponent(1, true);
  EXPECT_EQ(Player(1).end, 300);
  EXPECT_TRUE(players.ContinuousPlay());
  Player(1).Reach();
  Player(1).Reach();
  EXPECT_EQ(log, (std::vector<std::string>{"play 1 at 100", "play 1 at 100", "play 1 at 100"}));
  // Stop ends the repetition.
  players.StopPlayer(1);
  EXPECT_FALSE(players.ContinuousPlay());
  Player(1).Reach();
  EXPECT_EQ(log.size(), 4u);  // "stop 1" and nothing more
  // Reset extract on Yes plays the whole file again.
  boxes.answers = {idYes};
  players.ResetExtract(1);
  players.GetExtraction(1, start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(0, 0));
  EXPECT_EQ(Player(1).end, 0);
}

TEST_F(ElementPlayers, AutoplayStartsTheFirstSoundShownUnlessOnePlaysAtItsState) {
  const std::int32_t a = Sound("a.wav"), b = Sound("b.wav");
  struct {
    std::uint8_t firstPlayAt;
    bool autoplay;
    bool repeat;
    std::size_t plays;  // by autoplay
    bool firstPlaying;
  } const cases[] = {
      {0, true, false, 1, true},
      {0, false, false, 0, false},  // AutoPlay off
      {0, false, true, 1, true},    // Repeat Autoplay ignores it
      {0xFF, true, false, 0, true},  // played by Play At when shown; autoplay adds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.firstPlayAt) * 10 + c.repeat);
    const std::int32_t n = AddSounds({{a, c.firstPlayAt}, {b, 0}}, c.autoplay);
    window->GoToElement(n);
    log.clear();
    window->Players().Autoplay(c.repeat);
    std::size_t plays = 0;
    for (const std::string& line : log) plays += line.rfind("play", 0) == 0;
    EXPECT_EQ(plays, c.plays);
    EXPECT_EQ(window->Players().IsBusy(1), c.firstPlaying);
    EXPECT_FALSE(window->Players().IsBusy(2));
    window->StopPlayers();
  }
}

TEST_F(ElementPlayers, PlayAtGivesTheSoundItsStateAgainWhetherOrNotTheMaskChanged) {
  const std::int32_t a = Sound("a.wav");
  const auto saved = ComponentCommandWindows();
  struct {
    std::uint8_t before;
    std::uint8_t answer;  // what the dialog gives back: OK with or without a change, or Cancel
    bool plays;
    bool modified;
  } const cases[] = {
      {0xFF, 0xFF, true, false},  // OK (or Cancel) on a mask that holds the shown state
      {0x03, 0xFF, true, true},   // the state added
      {0xFF, 0x03, false, true},  // the state taken away
      {0x03, 0x03, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.before) * 1000 + c.answer);
    const std::int32_t n = AddSounds({{a, c.before}}, false);
    window->GoToElement(n);
    window->SetComponentState(1, 2);
    window->StopPlayers();
    window->SaveElement();
    window->Components().SetCurrentComponent(1);
    log.clear();
    ComponentCommandWindows().askDisplayTime = [&](std::uint8_t mask, const std::string& caption) {
      EXPECT_EQ(mask, c.before);
      EXPECT_EQ(caption, "Play at");
      return c.answer;
    };
    MIPlayAtClick(*window);
    EXPECT_EQ(window->Players().IsBusy(1), c.plays);
    EXPECT_EQ(window->ComponentData().GetPlayAt(1), c.answer);
    // A changed mask is stored as the command returns.
    TComponentData stored(db);
    TDisposeOnExit dispose(stored);
    ASSERT_TRUE(stored.LoadElement(n));
    EXPECT_EQ(stored.GetPlayAt(1), c.answer);
    EXPECT_EQ(stored.GetPlayAt(1) != c.before, c.modified);
    EXPECT_EQ(window->ModifiedFlags(), 0);
    window->StopPlayers();
  }
  ComponentCommandWindows() = saved;
}

TEST_F(ElementPlayers, BlockedPlayersNeitherOpenNorPlay) {
  CollectionOptions().blockPlayers = true;
  const std::int32_t n = AddSounds({{Sound("a.wav"), 0xFF}});
  window->GoToElement(n);
  window->PlayComponent(1, true);
  window->Players().Autoplay(true);
  EXPECT_TRUE(log.empty());
  CollectionOptions().blockPlayers = false;
}

TEST_F(ElementPlayers, AScriptWaitsAtPlayUntilTheSoundEnds) {
  const std::int32_t n = AddSounds({{Sound("a.wav"), 0}}, false);
  window->GoToElement(n);
  TScriptInterpreter& script = window->Scripts().Interpreter();
  script.Load("PLAY 1\r\nSTOP\r\n", 0);
  script.Run();
  EXPECT_TRUE(script.WaitingForPlayer());
  window->HandleMessage(UM_STARTCOMPONENT, 1, n);
  EXPECT_TRUE(window->Players().IsBusy(1));
  Player(1).Reach();
  EXPECT_FALSE(script.WaitingForPlayer());
}

TEST_F(ElementPlayers, ExtractSectionHoldsTheFileAloneAndStoresWhatTheDialogGives) {
  const std::int32_t n = AddSounds({{Sound("bell.wav"), 0}}, false);
  window->GoToElement(n);
  TElementPlayers& players = window->Players();
  players.SetExtraction(1, 100, 300);
  struct {
    bool ok;
    std::pair<std::int32_t, std::int32_t> stored;
  } const cases[] = {{true, {250, 750}}, {false, {100, 300}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ok);
    const std::string playerFile = Player(1).FileName();
    std::string dialogFile;
    bool openWhileShown = true;
    std::pair<std::int32_t, std::int32_t> given;
    ExtractSection(*window, 1, [&](const std::string& file, bool video, std::int32_t& start, std::int32_t& end) {
      dialogFile = file;
      openWhileShown = players.HasOpenPlayer(1);
      EXPECT_TRUE(window->DeactivationLocked());
      EXPECT_FALSE(video);
      given = {start, end};
      start = 250;
      end = 750;
      return c.ok;
    });
    EXPECT_FALSE(dialogFile.empty());
    EXPECT_EQ(dialogFile, playerFile);
    EXPECT_FALSE(openWhileShown);  // the dialog's own player holds the file
    EXPECT_EQ(given, (std::pair<std::int32_t, std::int32_t>{100, 300}));
    EXPECT_TRUE(players.HasOpenPlayer(1));
    std::int32_t start = 0, end = 0;
    players.GetExtraction(1, start, end);
    EXPECT_EQ(std::pair(start, end), c.stored);
    EXPECT_EQ(Player(1).end, c.stored.second);  // applied to the next play
    players.SetExtraction(1, 100, 300);
  }
  // Without an open player nothing happens.
  players.ClosePlayers();
  bool shown = false;
  ExtractSection(*window, 1, [&](const std::string&, bool, std::int32_t&, std::int32_t&) { return shown = true; });
  EXPECT_FALSE(shown);
}

TEST_F(ElementPlayers, PanelsAreStoredPerComponentAndTheSliderStopRestsAtTheExtractStart) {
  const std::int32_t n = AddSounds({{Sound("bell.wav"), 0}}, false);
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.NewComponent(2, ctVideo);
    data.SetPanel(1, kPanelNone);
    data.SetPanel(2, kPanelNone);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  TComponentData& data = window->ComponentData();
  struct {
    int component;
    std::uint8_t panel;
    std::uint8_t stored;
  } const cases[] = {{1, kPanelRecorder, kPanelRecorder},
                     {1, kPanelSlider, kPanelSlider},
                     {2, kPanelRecorder, kPanelNone},  // a video has no recorder
                     {2, kPanelButtons, kPanelButtons}};
  for (const auto& c : cases) {
    SetPlayerPanel(*window, c.component, c.panel);
    EXPECT_EQ(data.GetPanel(c.component), c.stored) << c.component << " " << int(c.panel);
  }
  window->SaveElement();
  const std::uint8_t modified = window->ModifiedFlags();
  SetPlayerPanel(*window, 1, kPanelSlider);  // no change, no modification
  EXPECT_EQ(window->ModifiedFlags(), modified);

  window->Players().SetExtraction(1, 400, 900);
  PlayerPanelCommand(*window, 1, TPanelCommand::SliderPlay);
  EXPECT_TRUE(Player(1).IsPlaying());
  EXPECT_EQ(PlayerMode(*window, 1), pmPlaying);
  PlayerPanelCommand(*window, 1, TPanelCommand::SliderStop);
  EXPECT_FALSE(Player(1).IsPlaying());
  EXPECT_EQ(Player(1).Position(), 400);
  PlayerPanelCommand(*window, 1, TPanelCommand::Seek, 650);
  EXPECT_EQ(Player(1).Position(), 650);
  PlayerPanelCommand(*window, 1, TPanelCommand::Back);
  EXPECT_EQ(Player(1).Position(), 550);
}

TEST(PlayerPanels, RecorderButtonsFitTheWindow) {
  struct {
    int width, height, panelWidth;
    int count, buttonWidth, buttonHeight, left;
    bool original;
  } const cases[] = {
      {105, 60, 105, 4, 26, 26, 0, true},  // 4 x 26 = 104, one pixel left over
      {200, 60, 200, 4, 50, 26, 0, true},
      {79, 60, 79, 3, 26, 26, 0, false},
      {53, 60, 53, 2, 26, 26, 0, false},
      {52, 60, 40, 2, 20, 26, 6, false},  // too narrow: the panel is shared
      {120, 20, 120, 4, 30, 18, 0, true},  // a low window has lower buttons
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const TRecorderLayout r = RecorderLayout(c.width, c.height, c.panelWidth);
    EXPECT_EQ(r.Count(), c.count);
    EXPECT_EQ(r.buttonWidth, c.buttonWidth);
    EXPECT_EQ(r.buttonHeight, c.buttonHeight);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.originalPlay, c.original);
    EXPECT_EQ(r.panelHeight, c.buttonHeight + 1);
  }
}

TEST(PlayerPanels, ButtonsFollowTheDeviceAndTheSliderSpansTheExtract) {
  EXPECT_EQ(EnabledPlayerButtons(false, pmStopped), 0);
  EXPECT_EQ(EnabledPlayerButtons(true, pmNotReady), 0);
  EXPECT_EQ(EnabledPlayerButtons(true, pmPlaying), pbPause | pbStop | pbNext | pbPrevious | pbStep | pbBack);
  EXPECT_EQ(EnabledPlayerButtons(true, pmPaused), pbPlay | pbNext | pbPrevious | pbStep | pbBack | pbRecord);
  EXPECT_FALSE(SliderPlayEnabled(pmSeeking));
  EXPECT_TRUE(SliderPlayEnabled(pmStopped));
  const TSliderRange whole = SliderRange(0, 0, 9000);
  EXPECT_EQ(std::tuple(whole.minimum, whole.maximum, whole.tick), std::tuple(0, 9000, 1000));
  const TSliderRange part = SliderRange(100, 1000, 9000);
  EXPECT_EQ(std::tuple(part.minimum, part.maximum, part.tick), std::tuple(100, 1000, 100));
}

TEST(PlayerPanels, TheRecordingIsNamedByTheElementsLastFiveDigits) {
  const std::pair<std::int32_t, const char*> cases[] = {{1234567, "34567.wav"}, {12, "12.wav"}, {100001, "00001.wav"}};
  for (const auto& [element, name] : cases) EXPECT_EQ(UserRecordingName(element), name);
}

// The recorder's samples become a wave file: its header states the format and the size of
// whole frames, an odd size gets its pad byte.
TEST(PlayerPanels, RecordedSamplesBecomeAWaveFile) {
  const auto le = [](const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  struct {
    std::size_t samples;  // bytes recorded
    std::uint32_t rate;
    std::uint16_t channels, bits;
    bool floats;
    std::uint32_t data;  // bytes kept
  } const cases[] = {{4410, 22050, 1, 16, false, 4410}, {4411, 44100, 2, 16, false, 4408},
                     {3, 8000, 1, 8, false, 3},         {20, 48000, 2, 32, true, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    std::string pcm(c.samples, '\0');
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i * 7);
    const std::string wave = WaveFileBytes(pcm, c.rate, c.channels, c.bits, c.floats);
    const std::uint32_t pad = c.data & 1;
    ASSERT_EQ(wave.size(), 44 + c.data + pad);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(le(wave, 4, 4), 36 + c.data + pad);
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(wave, 16, 4), 16u);
    EXPECT_EQ(le(wave, 20, 2), c.floats ? 3u : 1u);
    EXPECT_EQ(le(wave, 22, 2), c.channels);
    EXPECT_EQ(le(wave, 24, 4), c.rate);
    EXPECT_EQ(le(wave, 28, 4), c.rate * c.channels * c.bits / 8);
    EXPECT_EQ(le(wave, 32, 2), c.channels * c.bits / 8u);
    EXPECT_EQ(le(wave, 34, 2), c.bits);
    EXPECT_EQ(wave.substr(36, 4), "data");
    EXPECT_EQ(le(wave, 40, 4), c.data);
    EXPECT_EQ(wave.substr(44, c.data), pcm.substr(0, c.data));
  }
}

TEST(ExtractDialog, PositionFieldsKeepWhatWasReadBeforeAWrongCharacter) {
  struct {
    const char* text;
    bool whole;
    std::int32_t value;
  } const cases[] = {{"1500", true, 1500}, {" 42", true, 42}, {"12x4", false, 12}, {"abc", false, 0},
                     {"", false, 0},       {"99999999999", false, 999999999}};
  for (const auto& c : cases) {
    std::int32_t value = -1;
    EXPECT_EQ(ReadPositionField(c.text, value), c.whole) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(ExtractTimeText(1500), "Time: 1.5 sec.");
  EXPECT_EQ(ExtractTimeText(0), "Time: 0 sec.");
  EXPECT_EQ(ExtractScrollMaximum(40000), 32000);
  EXPECT_EQ(ExtractScrollMaximum(5000), 5000);
}

TEST_F(ElementPlayers, PlayOnClickTakesOnlyComponentsThatPlayAndButtonsTakeTheirTexts) {
  const std::int32_t n = AddSounds({{Sound("bell.wav"), 0}}, false);
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.NewComponent(2, ctText);
    data.NewComponent(3, ctScript);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  TComponentData& data = window->ComponentData();
  window->StoreCurrentComponent(2);
  // A number above the count and a word are asked again; the sound is taken.
  boxes.inputs = {"9", "one", "1"};
  PlayOnClickClick(*window);
  EXPECT_EQ(data.GetClickPlay(2), 1);
  EXPECT_EQ(PlayOnClickCaption(data.GetClickPlay(2)), "P&lay 1 On Click");
  // The text now plays another component: it takes the rocket cursor at once.
  const auto cursor = [&] { return static_cast<TMemoryControl*>(window->Components().Control(2))->cursor; };
  EXPECT_EQ(cursor(), TComponentCursor::Rocket);
  // The text component itself cannot be played: refused, the setting stays.
  boxes.inputs = {"2"};
  PlayOnClickClick(*window);
  EXPECT_EQ(boxes.LastText(), "Component 2 cannot be played");
  EXPECT_EQ(data.GetClickPlay(2), 1);
  boxes.inputs = {"0"};
  PlayOnClickClick(*window);
  EXPECT_EQ(data.GetClickPlay(2), 0);
  EXPECT_EQ(cursor(), TComponentCursor::Arrow);
  EXPECT_EQ(PlayOnClickCaption(0), "P&lay None On Click");

  window->StoreCurrentComponent(3);
  boxes.inputs = {"Start the quiz now, please"};
  ButtonTextClick(*window, false);
  EXPECT_EQ(data.GetPlayButtonText(3), std::string("Start the quiz now, please").substr(0, 20));
  boxes.inputs = {"Halt"};
  ButtonTextClick(*window, true);
  EXPECT_EQ(data.GetStopButtonText(3), "Halt");
  EXPECT_EQ(window->Components().Control(3)->Text(), u"Halt");  // the running look at once
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(ElementPlayers, FramesSetHowFarStepAndBackMoveAVideo) {
  const std::string file = home.File("clip.avi");
  WriteBytes(file, "RIFF....AVI LIST");
  boxes.inputs.push_back("clip");
  const std::int32_t clip = ImportRegistryFile(db, *db.GetRegistry(rkVideo), file, "", false, true, 0);
  ASSERT_GT(clip, 0);
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctVideo);
    data.SetComponentMember(1, clip, rkVideo);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->GoToElement(n);
  ASSERT_TRUE(window->Players().HasOpenPlayer(1));
  // A tenth of the 1000 ms (25 frames) until set: 2 frames of 40 ms.
  EXPECT_EQ(window->Players().FramesPerStep(1), 2);
  PlayerPanelCommand(*window, 1, TPanelCommand::Step);
  EXPECT_EQ(Player(1).Position(), 80);
  // Out of 1 to 50 and no number are asked again; the first good answer holds.
  boxes.shown.clear();
  boxes.inputs = {"0", "51", "ten", "10"};
  FramesClick(*window, 1);
  EXPECT_EQ(boxes.Count("InputQuery"), 4);
  EXPECT_EQ(window->Players().FramesPerStep(1), 10);
  PlayerPanelCommand(*window, 1, TPanelCommand::Step);
  EXPECT_EQ(Player(1).Position(), 480);
  PlayerPanelCommand(*window, 1, TPanelCommand::Back);
  EXPECT_EQ(Player(1).Position(), 80);
  // Cancel leaves it.
  boxes.inputs = {"\x1b"};
  FramesClick(*window, 1);
  EXPECT_EQ(window->Players().FramesPerStep(1), 10);
}

// A sound or video whose player window cannot be loaded says which kind failed; a sound
// file goes into sound components alone.
TEST_F(ElementPlayers, SoundAndVideoFailuresSayWhatFailed) {
  struct TPanelRefused final : TMemoryControl {
    using TMemoryControl::TMemoryControl;
    void SetPlayerPanel(std::uint8_t) override { throw std::runtime_error("no panel"); }
  };
  struct TFactory final : TComponentControlFactory {
    std::unique_ptr<TComponentControl> CreateControl(std::uint8_t type, int n) override {
      if (type != ctSound && type != ctVideo) return TComponentControlFactory::CreateControl(type, n);
      return std::make_unique<TPanelRefused>(type);
    }
  } factory;
  const std::int32_t member = Sound("tone.wav");
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    const std::uint8_t types[] = {ctSound, ctVideo, ctText};
    for (int k = 1; k <= 3; ++k) data.NewComponent(k, types[k - 1]);
    data.SetSoundMember(1, member);
    data.SetModified();
    data.Save(n);
  }
  boxes.shown.clear();
  TComponentControlFactory* previous = InstallComponentControlFactory(&factory);
  window->GoToElement(n);
  InstallComponentControlFactory(previous);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error loading sound object at component #1\r\nno panel",
                                                     "Error reading from video component buffer\r\nno panel"}));
  // Importing a sound into the text is an internal error (shown with the debugging option).
  SetDebuggingOption(true);
  const std::string file = home.File("other.wav");
  WriteBytes(file, "RIFF....WAVEfmt ");
  EXPECT_EQ(ImportSoundFile(*window, 3, file, "other"), 0);
  SetDebuggingOption(false);
  EXPECT_NE(boxes.LastText().find("ImportSoundFile called on non-sound component"), std::string::npos)
      << boxes.LastText();
  std::int32_t found = 0;
  EXPECT_FALSE(db.GetRegistry(rkSound)->FindMember("other", found) && found != 0);
}

// The grade feedback's sound names the sound that cannot play: a member the registry has
// not, a member whose file is gone, a file the player cannot open.
TEST_F(ElementPlayers, AFeedbackSoundThatCannotPlaySaysItsNumber) {
  TRegistry& sounds = *db.GetRegistry(rkSound);
  const std::int32_t gone = Sound("gone.wav"), refused = Sound("refused.wav"), fine = Sound("fine.wav");
  std::string path;
  std::int32_t found = gone;
  ASSERT_EQ(GetMemberFile(db, sounds, found, fmSearch, path, false), mfsFound);
  std::remove(path.c_str());
  found = refused;
  ASSERT_EQ(GetMemberFile(db, sounds, found, fmSearch, path, false), mfsFound);
  refusedFile = path;
  const std::int32_t missing = sounds.GetMemberCount() + 5;
  for (const std::int32_t member : {missing, gone, refused}) {
    SCOPED_TRACE(member);
    boxes.shown.clear();
    EXPECT_FALSE(window->Players().PlaySoundMember(member));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot play sound #" + std::to_string(member)});
  }
  boxes.shown.clear();
  log.clear();
  EXPECT_TRUE(window->Players().PlaySoundMember(fine));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(log.back().rfind("play ", 0), 0u);
}

}  // namespace
}  // namespace qv::test
