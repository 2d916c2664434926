#include "app/ChapterPlayer.h"

#include "engine/core/TaskQueue.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <cstdio>

namespace {

// Runs `task` on the player at the start of the next frame, if it still exists.
void later(ChapterPlayer* player, std::function<void(ChapterPlayer&)> task) {
    std::weak_ptr<engine::Node> weak = player->shared_from_this();
    engine::TaskQueue::main().post([weak, task = std::move(task)] {
        if (auto node = weak.lock()) task(static_cast<ChapterPlayer&>(*node));
    });
}

} // namespace

std::shared_ptr<ChapterPlayer> ChapterPlayer::create(const Chapter& chapter) {
    return std::make_shared<ChapterPlayer>(chapter);
}

ChapterPlayer::ChapterPlayer(const Chapter& chapter) : chapter_(chapter) {}

ChapterPlayer::~ChapterPlayer() {
    game_.reset(); // before its stage goes
}

void ChapterPlayer::onEnter() {
    engine::Node::onEnter();
    scheduleUpdate();
    if (ticket_ == 0 && !finished_) startTicket(chapter_.firstTicket);
}

void ChapterPlayer::startTicket(int ticket) {
    switching_ = false;
    game_.reset();
    if (stage_) stage_->removeFromParent();
    ticket_ = ticket;
    GlobalData& global = *GlobalData::getGlobalData();
    global.setTitleId(chapter_.titleId);
    global.setChapterId(chapter_.chapterId);
    global.setTicketNo(ticket);

    // Every ticket gets a fresh stage, so nothing of the last one stays on screen.
    stage_ = engine::Node::create();
    addChild(stage_);
    game_ = std::make_unique<AdvGame>();
    game_->sceneChanger = [this](int) {
        // The my page and the story maps are not part of this program yet.
        if (!switching_) {
            switching_ = true;
            later(this, [](ChapterPlayer& player) { player.finish(); });
        }
    };
    const std::string cache = PlatformUtil::getCachePath();
    char title[16];
    std::snprintf(title, sizeof title, "c%03d/", chapter_.titleId);
    game_->setImgListFile(cache + title + "text/bglist.txt", cache + title + "text/chlist.txt");
    game_->setSndListFile(cache + "text/bgmlist.txt", cache + "text/selist.txt");
    game_->prepare(stage_.get(), AdvGame::KIND_CHAPTER);
    if (onTicket) onTicket(ticket);
}

void ChapterPlayer::finish() {
    game_.reset();
    if (stage_) stage_->removeFromParent();
    stage_.reset();
    ticket_ = 0;
    finished_ = true;
    AudioHelper::getInstance()->stopBGM();
    unscheduleUpdate();
    if (onTicket) onTicket(0);
}

void ChapterPlayer::update(float dt) {
    AudioHelper::getInstance()->update();
    if (!game_ || switching_) return;
    game_->update(dt);
    const int phase = game_->gamePhase;
    if (phase != AdvGame::PHASE_END && phase != AdvGame::PHASE_SAVE && phase != AdvGame::PHASE_ENDING) return;
    // The stage is replaced between frames, never in the middle of its own update.
    switching_ = true;
    const int next = ticket_ + 1;
    const bool last = next >= chapter_.firstTicket + chapter_.ticketCount;
    later(this, [next, last](ChapterPlayer& player) {
        if (last) {
            player.finish();
        } else {
            player.startTicket(next);
        }
    });
}
