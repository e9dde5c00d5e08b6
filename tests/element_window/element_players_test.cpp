// The players of an element's sound and video components, on players whose position the
// test moves: opening on display, one file in one player, extracts, continuous play,
// autoplay, blocked players and a script waiting for the end of a sound.
#include "element_window/element_players.h"

#include <gtest/gtest.h>

#include <map>

#include "element_window/element_scripts.h"
#include "element_window/element_window_fixture.h"
#include "element_window/script_interpreter.h"
#include "registries/member_files.h"

namespace qv::test {
namespace {

class TFakePlayer final : public TMediaPlayer {
 public:
  explicit TFakePlayer(std::vector<std::string>& log) : log_(log) {}
  bool Open(const std::string& path) override {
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
      auto player = std::make_unique<TFakePlayer>(log);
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

}  // namespace
}  // namespace qv::test
