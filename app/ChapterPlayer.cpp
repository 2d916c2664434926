#include "app/ChapterPlayer.h"

#include "engine/core/TaskQueue.h"
#include "src/data/GlobalData.h"
#include "src/scenes/VelmontScene.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <algorithm>

namespace {

// Runs `task` on the player at the start of the next frame, if it still
// exists: the story scene is never removed inside its own update.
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

ChapterPlayer::~ChapterPlayer() = default;

AdvGame* ChapterPlayer::game() const {
    // Between two tickets the last stage waits under the cover: not on stage.
    return scene_ && scene_->state() == VelmontScene::STATE_PLAYING ? scene_->game() : nullptr;
}

void ChapterPlayer::onEnter() {
    engine::Node::onEnter();
    if (ticket_ == 0 && !finished_ && !scene_) startTicket(chapter_.firstTicket);
}

// The chapter as the story scene reads it from the global state: a route of
// ticket ids 1 .. last (the script of ticket n is chapter_CC_nn), left in
// progress at `ticket`, so play starts there.
void ChapterPlayer::startTicket(int ticket) {
    if (scene_) scene_->removeFromParent();
    scene_.reset();
    finished_ = false;
    const int last = std::clamp(chapter_.firstTicket + chapter_.ticketCount - 1, 1,
                                static_cast<int>(::Chapter::kTicketSlots) - 1);
    ticket = std::clamp(ticket, 1, last);
    GlobalData& global = *GlobalData::getGlobalData();
    global.setTitleId(chapter_.titleId);
    global.setChapterId(chapter_.chapterId);
    global.setBranchNo(1);
    global.setEventId(0);
    ::Chapter record;
    record.chapter_id = chapter_.chapterId;
    record.title_id = chapter_.titleId;
    for (int i = 0; i < last; ++i)
        record.route[0][static_cast<size_t>(i)] = i + 1;
    global.chapterMap[::Chapter::mapKey(chapter_.chapterId)] = record;
    ChapterInfo progress;
    progress.user_id = global.userInfo.user_id;
    progress.chapter_id = chapter_.chapterId;
    progress.status = ticket;
    const int index = global.getChapterInfoIndex(chapter_.chapterId, 0);
    if (index < 0) {
        global.chapterInfoList.push_back(progress);
    } else {
        global.chapterInfoList[static_cast<size_t>(index)] = progress;
    }

    VelmontScene::LocalPlay hooks;
    hooks.onTicket = [this](int number) {
        ticket_ = number;
        if (onTicket) onTicket(number);
    };
    hooks.onOver = [this] { later(this, [](ChapterPlayer& player) { player.finish(); }); };
    scene_ = VelmontScene::createLocal(std::move(hooks));
    addChild(scene_);
}

void ChapterPlayer::finish() {
    if (finished_) return;
    if (scene_) scene_->removeFromParent();
    scene_.reset();
    ticket_ = 0;
    finished_ = true;
    AudioHelper::getInstance()->stopBGM();
    if (onTicket) onTicket(0);
}
